#include "ui/file_name_text.h"

#include <wx/strconv.h>

namespace vellum {
namespace {

// Valid UTF-8 decodes as usual; any other byte becomes a private-use character that encodes
// back to that byte.
wxMBConv& ByteKeepingConversion()
{
    static wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conversion;
}

// The private-use characters that stand for bytes that are no UTF-8.
constexpr wxUint32 kKeptByteFirst = 0x100000;
constexpr wxUint32 kKeptByteLast = kKeptByteFirst + 0xFF;

} // namespace

void KeepFileNameBytes() { wxConvFileName = &ByteKeepingConversion(); }

wxString ShownFileName(const std::string& bytes)
{
    const wxString kept(bytes.c_str(), ByteKeepingConversion());
    bool utf8 = true;
    for (const wxUniChar c : kept) utf8 = utf8 && !(c.GetValue() >= kKeptByteFirst && c.GetValue() <= kKeptByteLast);
    if (utf8) return kept;

    wxCSConv gb18030(wxASCII_STR("GB18030"));
    if (gb18030.IsOk()) {
        const wxString decoded(bytes.c_str(), gb18030);
        if (!decoded.empty()) return decoded;
    }
    wxString escaped;
    for (const wxUniChar c : kept) {
        if (c.GetValue() >= kKeptByteFirst && c.GetValue() <= kKeptByteLast)
            escaped += wxString::Format("\\x%02X", static_cast<unsigned>(c.GetValue() - kKeptByteFirst));
        else
            escaped += c;
    }
    return escaped;
}

wxString ShownFileName(const wxString& name)
{
    return ShownFileName(std::string(name.mb_str(ByteKeepingConversion())));
}

} // namespace vellum
