/*
 * Puts short questions to a plotter over a serial line and collects the replies as text.
 * IdentifyPlotter resolves and opens the port, then lends the line to AskIdentity for both writing
 * and reading. AskIdentity empties the input, writes one question and lets ReadAnswer gather one
 * line before the next goes out. Silence leaves a field empty and the round goes on; a write cut
 * short or a failed line ends it, keeping the answers so far.
 */
#include "output/plotter_identity.h"

#include "output/serial_channel.h"
#include "output/serial_port.h"

namespace vellum {
namespace {

// "1024" passes and "7475A" does not; empty text would pass too, but ReadAnswer tests only lines
// with something in them.
bool Number(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }
bool Anything(const std::string&) { return true; }

// The first line up to a CR or LF that fits the question, waited for at most ms; empty when none
// came. A line that does not fit is a late answer to an earlier question.
std::string ReadAnswer(const AnswerReader& read, Clock& clock, uint32_t ms, bool (*fits)(const std::string&))
{
    std::string text;
    const uint64_t deadline = clock.NowMs() + ms;
    // Each read gets only the time left, so bytes trickling in cannot stretch the wait.
    for (uint64_t now = clock.NowMs(); now < deadline; now = clock.NowMs()) {
        char c = 0;
        const long n = read(&c, 1, static_cast<uint32_t>(deadline - now));
        if (n < 0) return std::string();
        if (n == 0) continue;
        if (c != '\r' && c != '\n') {
            // Past 80 characters the rest of a line is read and dropped.
            if (text.size() < 80) text += (c >= 0x20 && c < 0x7f) ? c : '?';
            continue;
        }
        // After "1024\r\n" the LF may turn up in the next answer's wait; it ends an empty line,
        // which is skipped.
        if (!text.empty() && fits(text)) return text;
        text.clear();
    }
    // A line still without its CR or LF at the deadline counts as no answer.
    return std::string();
}

void DropWaiting(const AnswerReader& read)
{
    char drop[256];
    while (read(drop, sizeof drop, 0) > 0) {}
}

} // namespace

PlotterIdentity AskIdentity(Channel& line, const AnswerReader& read, Clock& clock, uint32_t answerMs)
{
    PlotterIdentity identity;
    const struct {
        const char* question;
        std::string PlotterIdentity::*answer;
        bool (*fits)(const std::string&);
    } kQuestions[] = {{"OI;", &PlotterIdentity::model, Anything},
                      {"\x1b.A", &PlotterIdentity::identification, Anything},
                      {"\x1b.L", &PlotterIdentity::bufferSize, Number},
                      {"OS;", &PlotterIdentity::status, Number}};
    for (const auto& q : kQuestions) {
        // What came after an earlier question's time is no answer to this one.
        DropWaiting(read);
        const std::string_view question = q.question;
        if (line.Write(question, answerMs).taken != question.size() || line.HasFailed()) break;
        identity.*q.answer = ReadAnswer(read, clock, answerMs, q.fits);
        if (line.HasFailed()) break;
    }
    return identity;
}

bool IdentifyPlotter(const PlotterSettings& s, const PlotterChannels& channels, PlotterIdentity& identity,
                     ChannelFailure& failure)
{
    failure = ChannelFailure{};
    Clock& clock = channels.clock ? *channels.clock : SystemClock();
    SerialPortDestination to;
    if (!ResolveSerialPort(s.portNumber, channels, to, failure)) return false;
    if (to.kind != SerialPortDestination::kSerialLine) {
        failure.detail = "only a serial line carries the plotter's answers";
        return false;
    }
    std::unique_ptr<SerialChannel> opened =
        OpenSerialLine(s.portNumber, to.where, LineSettings::Of(s, FlowControl::kNone), channels, failure);
    if (!opened) return false;
    SerialChannel& line = *opened;
    identity = AskIdentity(
        line, [&line](char* into, size_t most, uint32_t ms) { return line.Read(into, most, ms); }, clock,
        kIdentifyAnswerMs);
    // Answers gathered before the failure stay in identity although the result is false.
    if (line.HasFailed()) failure = line.Failure();
    line.Close();
    return !failure.Failed();
}

} // namespace vellum
