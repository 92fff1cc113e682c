#include "station/json_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellum {

namespace {

// operator[] returns a reference to this one for a missing field, so lookups can be chained
// without checks.
const JsonValue kNullValue;

// The length of the UTF-8 sequence at s[i], 0 when the byte there does not begin a valid one.
size_t Utf8Length(const std::string& s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    // C0 and C1 could only begin overlong forms and bytes past F4 would exceed the Unicode range,
    // so they get 0, as a stray continuation byte does.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0) || (c == 0xF0 && b(i + 1) < 0x90) ||
        (c == 0xF4 && b(i + 1) >= 0x90))
        return 0;
    return n;
}

// The lead byte carries the top bits and each following byte six more: E9 becomes C3 A9, as E9 >>
// 6 is 3 and E9 & 3F is 29.
void AppendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void DumpString(const std::string& s, std::string& out)
{
    out += '"';
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = Utf8Length(s, i);
        char escape[8];
        if (n == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", c);
            out += escape;
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // Escaping control characters keeps line ends out of the output, which the
            // one-record-a-line files depend on.
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out.append(s, i, n);
        }
        i += n;
    }
    out += '"';
}

// One pass over a text that must outlive the parser, as it is held by reference. at is the next
// unread byte; a method that fails may leave it anywhere, so a failure ends the whole parse.
class Parser {
public:
    explicit Parser(const std::string& t) : text(t) {}

    bool Whole(JsonValue& value)
    {
        if (!Value(value, 0)) return false;
        Blank();
        // Anything but blanks after the value makes the text invalid, such as a second object on
        // the line.
        return at == text.size();
    }

private:
    // Bounds the recursion of Value, so deeply nested input is refused before it can use up the
    // stack. The outermost value has depth 0.
    static constexpr int kDeepest = 32;

    void Blank()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    // Blanks are skipped even when the character is not there; only a match is consumed.
    bool Take(char c)
    {
        Blank();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool Word(const char* word)
    {
        const std::string w(word);
        if (text.compare(at, w.size(), w) != 0) return false;
        at += w.size();
        return true;
    }

    bool Value(JsonValue& value, int depth)
    {
        if (depth > kDeepest) return false;
        Blank();
        if (at >= text.size()) return false;
        const char c = text[at];
        if (c == '{') return ObjectValue(value, depth);
        if (c == '[') return ArrayValue(value, depth);
        if (c == '"') {
            std::string s;
            if (!StringValue(s)) return false;
            value = JsonValue::String(std::move(s));
            return true;
        }
        if (Word("true") || Word("false")) {
            // Both words end in e and at now stands just past it, so the letter before tells them
            // apart: u in true, s in false.
            value = JsonValue::Bool(text[at - 1] == 'e' && text[at - 2] == 'u');
            return true;
        }
        if (Word("null")) {
            value = JsonValue();
            return true;
        }
        const char* begin = text.c_str() + at;
        char* end = nullptr;
        const double n = std::strtod(begin, &end);
        // Text that strtod cannot begin to read fails here, and so do nan, inf and a number too
        // large for a double, such as 1e999.
        if (end == begin || !std::isfinite(n)) return false;
        at += static_cast<size_t>(end - begin);
        value = JsonValue::Number(n);
        return true;
    }

    bool ObjectValue(JsonValue& value, int depth)
    {
        ++at;
        value = JsonValue::Object();
        // The empty object is settled first, so that a key is required after each comma and
        // {"a":1,} is refused.
        if (Take('}')) return true;
        do {
            std::string key;
            JsonValue field;
            Blank();
            if (!StringValue(key) || !Take(':') || !Value(field, depth + 1)) return false;
            // A repeated key replaces the earlier value but keeps its place: {"a":1,"b":2,"a":3}
            // ends as a 3, b 2.
            value.Set(key, std::move(field));
        } while (Take(','));
        return Take('}');
    }

    bool ArrayValue(JsonValue& value, int depth)
    {
        ++at;
        value = JsonValue::Array();
        // As for objects, only an empty array may close without an item, so [1,] is refused.
        if (Take(']')) return true;
        do {
            JsonValue item;
            if (!Value(item, depth + 1)) return false;
            value.Push(std::move(item));
        } while (Take(','));
        return Take(']');
    }

    bool Hex4(unsigned& code)
    {
        if (at + 4 > text.size()) return false;
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text[at++];
            const int d = h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : -1;
            if (d < 0) return false;
            code = code * 16 + unsigned(d);
        }
        return true;
    }

    // Expects at on the opening quote and does not skip blanks itself. Bytes outside escapes are
    // copied as they are, with no check that they form UTF-8.
    bool StringValue(std::string& s)
    {
        if (at >= text.size() || text[at] != '"') return false;
        ++at;
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '"') return true;
            if (c != '\\') {
                s += c;
                continue;
            }
            if (at >= text.size()) return false;
            const char e = text[at++];
            switch (e) {
            case '"':
            case '\\':
            case '/': s += e; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                unsigned code = 0;
                if (!Hex4(code)) return false;
                if (code >= 0xDC80 && code <= 0xDCFF) {
                    s += static_cast<char>(code - 0xDC00); // a byte that was not UTF-8
                } else if (code >= 0xD800 && code <= 0xDBFF && text.compare(at, 2, "\\u") == 0) {
                    at += 2;
                    unsigned low = 0;
                    if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    AppendUtf8(s, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                } else {
                    AppendUtf8(s, code);
                }
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    const std::string& text;
    size_t at = 0;
};

} // namespace

JsonValue JsonValue::Bool(bool b)
{
    JsonValue v;
    v.kind = Kind::kBool;
    v.flag = b;
    return v;
}

JsonValue JsonValue::Number(double n)
{
    JsonValue v;
    v.kind = Kind::kNumber;
    v.number = n;
    return v;
}

JsonValue JsonValue::String(std::string s)
{
    JsonValue v;
    v.kind = Kind::kString;
    v.text = std::move(s);
    return v;
}

JsonValue JsonValue::Array()
{
    JsonValue v;
    v.kind = Kind::kArray;
    return v;
}

JsonValue JsonValue::Object()
{
    JsonValue v;
    v.kind = Kind::kObject;
    return v;
}

// In an object keys[i] names items[i]; an array has no keys, so each lookup in one gives the null
// value. The reference lasts only until the object is changed.
const JsonValue& JsonValue::operator[](const std::string& key) const
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return items[i];
    return kNullValue;
}

// Does not look at or change the kind, so start from Object(). The reference returned may be
// invalid after the next Set, as items can move when it grows.
JsonValue& JsonValue::Set(const std::string& key, JsonValue value)
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return items[i] = std::move(value);
    keys.push_back(key);
    items.push_back(std::move(value));
    return items.back();
}

JsonValue& JsonValue::Push(JsonValue value)
{
    items.push_back(std::move(value));
    return items.back();
}

// These getters do not convert: the string "5" asked for as a number gives the default.
std::string JsonValue::Text(const std::string& otherwise) const { return kind == Kind::kString ? text : otherwise; }
double JsonValue::Num(double otherwise) const { return kind == Kind::kNumber ? number : otherwise; }
int64_t JsonValue::Int(int64_t otherwise) const
{
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3.
    return kind == Kind::kNumber ? static_cast<int64_t>(std::llround(number)) : otherwise;
}
bool JsonValue::Flag(bool otherwise) const { return kind == Kind::kBool ? flag : otherwise; }

std::string JsonValue::Dump() const
{
    std::string out;
    switch (kind) {
    case Kind::kNull: return "null";
    case Kind::kBool: return flag ? "true" : "false";
    case Kind::kNumber: {
        // The limit below is 2^53, past which a double no longer holds every whole number. With 17
        // digits 0.1 prints as 0.10000000000000001 and reads back as the same double.
        char buf[32];
        // Whole numbers (sizes, times in nanoseconds) exactly; others with the digits a double keeps.
        if (std::fabs(number) < 9.007199254740992e15 && number == std::floor(number))
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(number));
        else
            std::snprintf(buf, sizeof buf, "%.17g", number);
        return buf;
    }
    case Kind::kString: DumpString(text, out); return out;
    case Kind::kArray:
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i].Dump();
        return out + ']';
    case Kind::kObject:
        out += '{';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += ',';
            DumpString(keys[i], out);
            out += ':' + items[i].Dump();
        }
        return out + '}';
    }
    return out;
}

bool ParseJson(const std::string& text, JsonValue& value)
{
    // Parsing goes into a value of its own, so on failure the caller's value keeps what it held.
    JsonValue parsed;
    if (!Parser(text).Whole(parsed)) return false;
    value = std::move(parsed);
    return true;
}

} // namespace vellum
