/*
 * Keeps the plot history as a file of JSON lines and gathers what goes into a line. DescribeFile
 * and StreamSettingsOf supply the file and settings parts, AppendHistory writes a record through
 * ToJson, and ReadHistory brings records back through FromJson. Times are nanoseconds since 1970
 * in memory and UTC text in the file, so IsoTimeUtc and ParseDateTime have to stay a matching
 * pair.
 */
#include "station/plot_history.h"

#include "model/plotter_dialect.h"

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {

bool MakeFolders(const std::string& folder)
{
    // Makes each parent before its child: a/b/c goes a, a/b, a/b/c. The search starts at 1 so that
    // a leading slash does not give an empty name, and the last round takes the whole path, as
    // substr up to npos does.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // A folder that already exists is no failure, which also covers another process making it
        // at the same moment.
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The hash as 64 lower-case hex digits, or an empty string when the file cannot be opened or read
// to its end.
std::string Sha256Of(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a named pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    char buf[1 << 16];
    for (ssize_t n; ok && (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            // A read broken off by a signal is tried again; another error clears ok, which ends
            // the loop and leaves the result empty.
            ok = errno == EINTR;
            continue;
        }
        ok = EVP_DigestUpdate(ctx, buf, static_cast<size_t>(n)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    ::close(fd);
    std::string hex;
    for (unsigned i = 0; ok && i < length; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string TimeText(int64_t whenNs, bool local, const char* format)
{
    const std::time_t seconds = static_cast<std::time_t>(whenNs / 1000000000);
    std::tm parts{};
    if (local)
        ::localtime_r(&seconds, &parts);
    else
        ::gmtime_r(&seconds, &parts);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &parts);
    return buf;
}

} // namespace

// A setting kept as a float, with the digits it holds rather than those of its double.
JsonValue FloatNumber(float f)
{
    // 0.1f widened to a double is 0.10000000149011612; going through seven digits stores 0.1.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(f));
    return JsonValue::Number(std::strtod(text, nullptr));
}

JsonValue StreamSettingsOf(const StationRecord& record, const PlotItem& item)
{
    const PlotterSettings& s = record.settings;
    JsonValue j = JsonValue::Object();
    const PlotterDialect* dialect = DialectOf(s.plotterLanguage);
    // A language without a known dialect is recorded by its number, as text, so the field is a
    // string either way.
    j.Set("language", JsonValue::String(dialect ? dialect->name : std::to_string(s.plotterLanguage)));
    j.Set("resolution", JsonValue::Number(s.resolution));
    j.Set("horzCompensation", FloatNumber(s.horzCompensation));
    j.Set("vertCompensation", FloatNumber(s.vertCompensation));
    j.Set("blockWidth", FloatNumber(s.blockWidth));
    j.Set("blockLength", FloatNumber(s.blockLength));
    j.Set("showBlock", JsonValue::Bool(s.showBlock));
    j.Set("encoding", JsonValue::String(EncodingChoice::Name(record.encoding.encoding)));
    // peBase is left out for other encodings, so its absence does not mean zero.
    if (record.encoding.encoding == OutputEncoding::kPolylineEncoded)
        j.Set("peBase", JsonValue::Number(record.encoding.peBase));
    j.Set("order", JsonValue::String(TravelOrderName(record.order)));
    j.Set("reading", JsonValue::String(ReadingName(record.reading)));
    // Blocks are counted from 0 in the item and from 1 in the history: first 0 and last 3 are
    // written 1-4.
    j.Set("blocks", JsonValue::String(std::to_string(item.firstBlock + 1) + "-" + std::to_string(item.lastBlock + 1)));
    j.Set("rotate", JsonValue::Bool(item.rotate));
    j.Set("mirror", JsonValue::Bool(item.mirror));
    return j;
}

// The field names here are those FromJson looks up, so a rename has to be made in both and leaves
// older lines without that field.
JsonValue HistoryRecord::ToJson() const
{
    JsonValue line = JsonValue::Object();
    line.Set("when", JsonValue::String(IsoTimeUtc(whenNs)));
    line.Set("station", JsonValue::String(station));
    line.Set("program", JsonValue::String(program));
    JsonValue f = JsonValue::Object();
    f.Set("path", JsonValue::String(file.path));
    f.Set("size", JsonValue::Number(static_cast<double>(file.size)));
    f.Set("modified", JsonValue::String(IsoTimeUtc(file.modifiedNs)));
    f.Set("sha256", JsonValue::String(file.sha256));
    line.Set("file", std::move(f));
    line.Set("settings", settings);
    line.Set("blocks", JsonValue::Number(blocks));
    line.Set("bytes", JsonValue::Number(static_cast<double>(bytes)));
    // Kept to the millisecond: 12.34567 is written as 12.346.
    line.Set("seconds", JsonValue::Number(std::round(seconds * 1000) / 1000));
    line.Set("outcome", JsonValue::String(outcome));
    line.Set("reason", JsonValue::String(reason));
    return line;
}

// Only an object with a readable time is required; other fields fall back to defaults, so a line
// lacking some of them still loads. On false the record is not to be used.
bool HistoryRecord::FromJson(const JsonValue& value, HistoryRecord& record)
{
    if (!value.IsObject() || !ParseDateTime(value["when"].Text(), record.whenNs)) return false;
    record.station = value["station"].Text();
    record.program = value["program"].Text();
    const JsonValue& f = value["file"];
    record.file.path = f["path"].Text();
    // -1 marks a size that was not recorded, apart from 0 for an empty file.
    record.file.size = f["size"].Int(-1);
    if (!ParseDateTime(f["modified"].Text(), record.file.modifiedNs)) record.file.modifiedNs = 0;
    record.file.sha256 = f["sha256"].Text();
    record.settings = value["settings"].IsObject() ? value["settings"] : JsonValue::Object();
    record.blocks = static_cast<int>(value["blocks"].Int());
    record.bytes = static_cast<uint64_t>(value["bytes"].Int());
    record.seconds = value["seconds"].Num();
    record.outcome = value["outcome"].Text();
    record.reason = value["reason"].Text();
    return true;
}

std::string UserDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An XDG folder that is not absolute is to be ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vellum";
    // Without a HOME, or with an empty one, the folder lies under the current directory.
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.local/share/vellum";
}

std::string DefaultHistoryPath() { return UserDataFolder() + "/history.jsonl"; }

bool MakeFoldersFor(const std::string& path) { return MakeFolders(FolderOf(path)); }

HistoryFile DescribeFile(const std::string& path)
{
    HistoryFile f;
    f.path = path;
    struct stat st {};
    // A file that cannot be examined still gives a description, holding its path and otherwise the
    // default values.
    if (::stat(path.c_str(), &st) != 0) return f;
    f.size = st.st_size;
    f.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    f.sha256 = Sha256Of(path);
    return f;
}

bool AppendHistory(const std::string& historyPath, const HistoryRecord& record, std::string& error)
{
    // Dump escapes line ends inside strings, so the one added here is the only one and a record
    // stays a single line.
    const std::string line = record.ToJson().Dump() + "\n";
    if (!MakeFoldersFor(historyPath)) {
        error = FolderOf(historyPath) + ": " + std::strerror(errno);
        return false;
    }
    const int fd = ::open(historyPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = historyPath + ": " + std::strerror(errno);
        return false;
    }
    // The whole line goes out in one write on a descriptor opened with O_APPEND, so each writer's
    // line starts at the current end of the file. Splitting it into several writes would let lines
    // of other processes fall in between. A short write is reported, not continued.
    const ssize_t n = ::write(fd, line.data(), line.size());
    // Saved before close, which may set errno itself.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (n != static_cast<ssize_t>(line.size()) || !closed) {
        error = historyPath + ": " + (n < 0 ? std::strerror(writeError) : "the line was not written whole");
        return false;
    }
    return true;
}

bool ReadHistory(const std::string& historyPath, int64_t sinceNs, std::vector<HistoryRecord>& records,
                 std::string& error)
{
    std::ifstream in(historyPath);
    if (!in) {
        // A missing file counts as an empty history: true, with nothing added to records.
        if (errno == ENOENT) return true; // no plot yet
        error = historyPath + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        JsonValue value;
        HistoryRecord record;
        // Lines that do not parse, such as one cut short, are passed over without an error. Those
        // at exactly sinceNs are included, and records come in file order after what the vector
        // already held.
        if (ParseJson(line, value) && HistoryRecord::FromJson(value, record) && record.whenNs >= sinceNs)
            records.push_back(std::move(record));
    }
    return true;
}

std::string IsoTimeUtc(int64_t whenNs)
{
    char fraction[16];
    // Nine digits with leading zeros keep every nanosecond: 1500000000 becomes
    // 1970-01-01T00:00:01.500000000Z.
    std::snprintf(fraction, sizeof fraction, ".%09lldZ", static_cast<long long>(whenNs % 1000000000));
    return TimeText(whenNs, false, "%Y-%m-%dT%H:%M:%S") + fraction;
}

std::string LocalTimeText(int64_t whenNs) { return TimeText(whenNs, true, "%Y-%m-%d %H:%M:%S"); }

// Takes a date, then optionally hours and minutes, seconds, a fraction and a final Z. What is left
// out counts as zero, so a bare date is its midnight. whenNs is written only on success.
bool ParseDateTime(const std::string& text, int64_t& whenNs)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n gives the characters consumed; asking for exactly 10 refuses short forms such as
    // 2024-1-5. The time parts are held to their widths in the same way.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 || used != 10) return false;
    size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        int more = 0;
        if (std::sscanf(text.c_str() + at + 1, "%2d:%2d%n", &h, &mi, &more) != 2 || more != 5) return false;
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (std::sscanf(text.c_str() + at + 1, "%2d%n", &s, &more) != 1 || more != 2) return false;
            at += 3;
        }
    }
    long long fractionNs = 0;
    if (at < text.size() && text[at] == '.') {
        // The first digit is worth 100000000 ns, so .5 gives 500000000. After nine digits scale is
        // 0 and further ones are read but add nothing.
        long long scale = 100000000;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
            fractionNs += (text[at] - '0') * scale;
    }
    const bool utc = at < text.size() && text[at] == 'Z';
    // Whatever remains unread, such as an offset like +02:00, makes the text invalid.
    if (at + (utc ? 1 : 0) != text.size()) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
    std::tm parts{};
    parts.tm_year = y - 1900;
    parts.tm_mon = mo - 1;
    parts.tm_mday = d;
    parts.tm_hour = h;
    parts.tm_min = mi;
    parts.tm_sec = s;
    // -1 has mktime work out whether summer time applied on that date.
    parts.tm_isdst = -1;
    // With Z the parts are UTC; without it they are local time, as LocalTimeText prints them.
    const std::time_t seconds = utc ? ::timegm(&parts) : std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    whenNs = int64_t(seconds) * 1000000000 + fractionNs;
    return true;
}

// This is wall-clock time, as the records need, so a difference of two readings also contains any
// change made to the clock between them.
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace vellum
