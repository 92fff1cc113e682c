/*
 * Keeps a plot under way on disk as a single JSON object and works out from it what is left to
 * plot. A job reports to JournalingProgress, which moves the entry in memory on SetFileIndex,
 * writes through WriteJournal when SetBlockNumber brings a new block, and then hands each call to
 * the wrapped progress. The way back is ReadJournal, then ItemsToResume for the remaining items,
 * with SameFile comparing an entry's stored size and time with those its file has now.
 */
#include "station/plot_journal.h"

#include "station/json_text.h"
#include "station/plot_history.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {

// Times in nanoseconds do not fit a JSON number exactly; they go as decimal text.
JsonValue NsText(int64_t ns) { return JsonValue::String(std::to_string(ns)); }
// Text that does not begin with a number gives 0, as strtoll converts nothing.
int64_t NsOf(const JsonValue& v) { return std::strtoll(v.Text("0").c_str(), nullptr, 10); }

// Size -1 marks a file that stat cannot look at; no real file has that size, so SameFile can tell
// the two apart.
void StampOf(const std::string& path, int64_t& size, int64_t& modifiedNs)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        size = -1;
        modifiedNs = 0;
        return;
    }
    size = st.st_size;
    modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

// Compares size and modification time only, not the content. An entry stamped with size -1 matches
// nothing, not even a file that is still missing, because the size found now must be 0 or more.
bool PlotJournal::SameFile(size_t e) const
{
    if (e >= entries.size()) return false;
    int64_t size = 0, modifiedNs = 0;
    StampOf(entries[e].item.path, size, modifiedNs);
    return size >= 0 && size == entries[e].size && modifiedNs == entries[e].modifiedNs;
}

std::string DefaultJournalPath() { return UserDataFolder() + "/journal.json"; }

std::vector<PlotItem> ItemsToResume(const PlotJournal& journal)
{
    std::vector<PlotItem> items;
    for (size_t e = size_t(journal.entry); e < journal.entries.size(); ++e) items.push_back(journal.entries[e].item);
    // The journal's block counts from one and firstBlock from zero: block 5 of an item that starts
    // at firstBlock 0 resumes at firstBlock 4. Block 0, or a block outside the item's range,
    // leaves the first item whole. Later items always keep their own range.
    if (!items.empty() && journal.block > items[0].firstBlock && journal.block - 1 <= items[0].lastBlock)
        items[0].firstBlock = journal.block - 1;
    return items;
}

JournalEntry JournalEntryFor(const PlotItem& item)
{
    JournalEntry e;
    e.item = item;
    StampOf(item.path, e.size, e.modifiedNs);
    return e;
}

bool WriteJournal(const std::string& path, const PlotJournal& journal, std::string& error)
{
    JsonValue j = JsonValue::Object();
    j.Set("program", JsonValue::String(journal.program));
    j.Set("started", NsText(journal.startedNs));
    JsonValue list = JsonValue::Array();
    for (const JournalEntry& e : journal.entries) {
        JsonValue o = JsonValue::Object();
        o.Set("path", JsonValue::String(e.item.path));
        o.Set("first", JsonValue::Number(e.item.firstBlock));
        o.Set("last", JsonValue::Number(e.item.lastBlock));
        o.Set("rotate", JsonValue::Bool(e.item.rotate));
        o.Set("mirror", JsonValue::Bool(e.item.mirror));
        o.Set("size", JsonValue::Number(static_cast<double>(e.size)));
        o.Set("modified", NsText(e.modifiedNs));
        list.Push(std::move(o));
    }
    j.Set("entries", std::move(list));
    j.Set("entry", JsonValue::Number(journal.entry));
    j.Set("block", JsonValue::Number(journal.block));
    const std::string text = j.Dump() + "\n";

    // The temporary file lies in the same folder because rename cannot cross file systems:
    // "/a/journal.json" goes through "/a/.journal.json.new", and a bare "journal.json" through
    // ".journal.json.new".
    const size_t slash = path.rfind('/');
    const std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
                                  path.substr(slash == std::string::npos ? 0 : slash + 1) + ".new";
    // MakeFoldersFor sets errno when it fails, so the message below serves a missing folder and a
    // failed open alike.
    const int fd =
        MakeFoldersFor(path) ? ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (fd < 0) {
        error = temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Kept at once, since close may change errno before the message is made.
    const int writeError = errno;
    // The order matters: the file is closed in every case, and the rename is reached only when the
    // whole text was written and close succeeded. Any failure before it leaves the old journal in
    // place.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool ReadJournal(const std::string& path, PlotJournal& journal)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    JsonValue j;
    if (!in || !ParseJson(text.str(), j) || !j.IsObject()) return false;
    // Filled apart from the caller's journal, which stays untouched whenever this returns false.
    PlotJournal read;
    read.program = j["program"].Text();
    read.startedNs = NsOf(j["started"]);
    for (const JsonValue& o : j["entries"].Items()) {
        JournalEntry e;
        e.item.path = o["path"].Text();
        e.item.firstBlock = static_cast<int>(o["first"].Int());
        e.item.lastBlock = static_cast<int>(o["last"].Int());
        e.item.rotate = o["rotate"].Flag();
        e.item.mirror = o["mirror"].Flag();
        // A missing size becomes -1, so SameFile refuses the entry.
        e.size = o["size"].Int(-1);
        e.modifiedNs = NsOf(o["modified"]);
        read.entries.push_back(std::move(e));
    }
    read.entry = static_cast<int>(j["entry"].Int());
    read.block = static_cast<int>(j["block"].Int());
    // From here on entry is a valid index into a list that is not empty, which keeps the
    // conversion to size_t in ItemsToResume from wrapping.
    if (read.entries.empty() || read.entry < 0 || read.entry >= static_cast<int>(read.entries.size())) return false;
    journal = std::move(read);
    return true;
}

void RemoveJournal(const std::string& path) { ::unlink(path.c_str()); }

// firstEntry is read from the member journal, not from the moved parameter, so journal must stay
// declared before it. The write in the body puts a journal on disk before the first block is
// reported.
JournalingProgress::JournalingProgress(PlotProgress& p, PlotJournal j, std::string at,
                                       std::function<void(const std::string&)> tell)
    : inner(p), journal(std::move(j)), path(std::move(at)), cannotWrite(std::move(tell)), firstEntry(journal.entry)
{
    Write();
}

bool JournalingProgress::SetFileIndex(int index)
{
    // The index counts from one within this job: with firstEntry 2, index 1 is entry 2 and index 2
    // is entry 3. Staying on the same entry keeps its block, so a resumed job does not lose its
    // place. Nothing is written here; the new entry reaches the disk with its first block.
    if (index >= 1 && firstEntry + index - 1 != journal.entry) {
        journal.entry = firstEntry + index - 1;
        journal.block = 0;
    }
    return inner.SetFileIndex(index);
}

bool JournalingProgress::SetBlockNumber(int number)
{
    // A repeated number costs no write, and 0 does not wipe out the block already recorded.
    if (number > 0 && number != journal.block) {
        journal.block = number;
        Write();
    }
    return inner.SetBlockNumber(number);
}

void JournalingProgress::Write()
{
    std::string error;
    if (!WriteJournal(path, journal, error) && !told) {
        told = true;
        if (cannotWrite) cannotWrite(error);
    }
}

} // namespace vellum
