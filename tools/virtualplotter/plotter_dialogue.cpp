/*
 * Splits the bytes a sender puts on the line into plot data and queries, and queues the replies
 * until they may go out. Arrive cuts out escape sequences and ENQ, hands finished sequences to
 * Command and shows stored plot bytes to WatchData; replies are queued through Answer and released
 * by Due. Parsing state lives in members, so a sequence may be split over several Arrive calls.
 * The owner calls TakeDiscard before Due, so replies that wait for an empty buffer see the drop.
 */
#include "plotter_dialogue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The ESC. commands that take parameters up to a ':'.
bool TakesParameters(char c) { return std::strchr("@HIMN", c) != nullptr; }

} // namespace

const char* PlotterDialogue::Usage()
{
    return "                      [--no-xon] [--answer-late MS[,N]] [--answer-garbled N] [--answer-never]\n"
           "                      [--model NAME]\n";
}

bool PlotterDialogue::TakeOption(int argc, char** argv, int& i)
{
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--no-xon") {
        noXon = true;
    } else if (a == "--answer-never") {
        never = true;
    } else if (a == "--answer-late" && hasValue) {
        // MS, or MS,N for only the first N answers.
        const char* value = argv[++i];
        // atof stops at the comma, so "200,3" gives 0.2 seconds here and 3 late answers below.
        lateSeconds = std::atof(value) / 1000.0;
        const char* comma = std::strchr(value, ',');
        lateLeft = comma ? std::atol(comma + 1) : -1;
    } else if (a == "--answer-garbled" && hasValue) {
        garbleLeft = std::atoi(argv[++i]);
    } else if (a == "--model" && hasValue) {
        model = argv[++i];
    } else {
        return false;
    }
    return lateSeconds >= 0 && garbleLeft >= 0;
}

void PlotterDialogue::Answer(char kind, std::string text, double now)
{
    ++asked;
    if (never) return;
    // A count of -1 is never lowered, so every answer is late; a positive one runs down to 0,
    // after which answers are due at once.
    const bool late = lateLeft != 0;
    if (lateLeft > 0) --lateLeft;
    pending.push_back(Pending{late ? now + lateSeconds : now, std::move(text), kind});
}

void PlotterDialogue::Command(const std::string& sequence, double now)
{
    const char c = sequence.size() > 2 ? sequence[2] : 0;
    const std::string parameters = sequence.size() > 3 ? sequence.substr(3) : std::string();
    switch (c) {
    case 'B': Answer(0, std::to_string(freeNow) + "\r", now); break;
    case 'L': Answer('L', std::string(), now); break;
    case 'O': Answer('O', std::string(), now); break;
    case 'A': Answer(0, model + ",0\r", now); break;
    case 'E': Answer(0, overruns > 0 ? "6\r" : "0\r", now); break;
    case 'K':
        discard = true;
        // An ESC.B later in the same Arrive call then reports an empty buffer, though the owner
        // drops the data only after TakeDiscard.
        freeNow = bufferSize;
        break;
    case 'R':
        enq = 0x05;
        ack = "\x06";
        block = 80;
        break;
    case 'H': {
        // <block>;<enq>;<ack codes...>
        std::string field;
        int index = 0;
        std::string newAck;
        // Runs one step past the end so that a last field without ':' is still stored. "80;5;6:"
        // gives block 80, ENQ 5 and a one-byte ACK of 6; an empty field keeps its old value but
        // still advances the index.
        for (size_t k = 0; k <= parameters.size(); ++k) {
            if (k < parameters.size() && parameters[k] != ';' && parameters[k] != ':') {
                field += parameters[k];
                continue;
            }
            if (!field.empty()) {
                const long v = std::atol(field.c_str());
                if (index == 0)
                    block = v;
                else if (index == 1)
                    enq = static_cast<char>(v);
                else
                    newAck += static_cast<char>(v);
            }
            field.clear();
            ++index;
            if (k < parameters.size() && parameters[k] == ':') break;
        }
        if (!newAck.empty()) ack = newAck;
        break;
    }
    default: break;
    }
}

void PlotterDialogue::WatchData(char c, double now)
{
    recent += c;
    if (recent.size() > 3) recent.erase(0, recent.size() - 3);
    if (recent == "OI;") Answer(0, model + "\r", now);
    if (recent == "OS;") Answer(0, "24\r", now);
}

void PlotterDialogue::Arrive(const char* bytes, size_t n, double now, long& freeBytes, long size, std::string& data)
{
    freeNow = freeBytes;
    bufferSize = size;
    for (size_t k = 0; k < n; ++k) {
        const char c = bytes[k];
        if (!escape.empty()) {
            escape += c;
            // The third byte ends a command without parameters; others run to ':', or to 65 bytes
            // so that a missing ':' cannot swallow the stream.
            const bool done = escape.size() == 2   ? c != '.'
                              : escape.size() == 3 ? !TakesParameters(c)
                                                   : c == ':' || escape.size() > 64;
            if (escape.size() == 2 && c != '.') {
                escape.clear(); // a lone ESC: not ours
                continue;
            }
            if (done) {
                Command(escape, now);
                escape.clear();
            }
        } else if (c == 0x1b) {
            escape = "\x1b";
        } else if (c == enq) {
            // Tested before the room check, so a full buffer still answers.
            Answer('Q', std::string(), now);
        } else if (freeNow <= 0) {
            ++overruns; // the buffer is full: the byte is lost
        } else {
            --freeNow;
            data += c;
            WatchData(c, now);
        }
    }
    freeBytes = freeNow;
}

std::string PlotterDialogue::Due(double now, long freeBytes, long size)
{
    std::string out;
    // Only the front is looked at, so answers leave in the order asked: one that is late or
    // waiting for room holds back those behind it.
    while (!pending.empty() && pending.front().due <= now) {
        Pending& p = pending.front();
        std::string text = p.text;
        if (p.kind == 'L') {
            if (freeBytes < size) break; // answered once the buffer is empty
            text = std::to_string(size) + "\r";
        } else if (p.kind == 'O') {
            text = std::to_string(freeBytes == size ? 8 : 0) + "\r";
        } else if (p.kind == 'Q') {
            if (freeBytes < block) break; // acknowledged once a block fits
            text = ack;
        }
        // Counted only when an answer really leaves, not while it waits.
        if (garbleLeft > 0) {
            --garbleLeft;
            text = p.kind == 'Q' ? "?" : "1?x\r";
        }
        out += text;
        pending.pop_front();
    }
    return out;
}

bool PlotterDialogue::TakeDiscard()
{
    const bool wanted = discard;
    discard = false;
    return wanted;
}

std::string PlotterDialogue::Figures() const
{
    // Two 64-bit counts at full length need 57 bytes with the terminator.
    char line[64];
    std::snprintf(line, sizeof line, " overrun=%ld asked=%ld", overruns, asked);
    return line;
}
