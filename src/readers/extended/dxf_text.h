#pragma once
// Text of a DXF file in the big font's bytes (ASCII and GB2312). Files from 2007 on hold UTF-8;
// older ones hold their code page: text of those that is UTF-8 is converted, other text (GB2312
// and GBK) is passed on as it is. \U+XXXX escapes are converted either way.
#include <cstdint>
#include <string>

namespace vellum {

class DxfTextDecoder {
public:
    // The file's $ACADVER, which says whether it holds UTF-8 (AC1021 and later).
    void SetVersion(const std::string& acadver);

    // TEXT and ATTRIB values: the %% control codes and \U+ escapes resolved.
    std::string Text(const std::string& text) const;
    // MTEXT: formatting codes removed, \P (and \X) as new lines, \~ as a blank, stacked fractions
    // as a/b, braces dropped.
    std::string MText(const std::string& text) const;

private:
    std::string CodePoint(uint32_t cp) const;
    std::string FromFile(const std::string& text) const;

    bool utf8File = false;
};

} // namespace vellum
