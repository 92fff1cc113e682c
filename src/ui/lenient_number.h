#pragma once
// Numbers typed into dialogs are read leniently and never refused: leading white space is
// skipped, the longest prefix that reads as a decimal number is taken, and a text without
// one gives 0 ("1.5mm" is 1.5, "abc" is 0). Values beyond the type's range saturate.
#include <wx/string.h>

namespace vellum {

// An optional sign and digits.
int ParseLenientInt(const wxString& text);
// An optional sign, digits with an optional fraction, an optional exponent; no "inf", "nan"
// or hexadecimal forms, so the result is always finite.
float ParseLenientFloat(const wxString& text);

} // namespace vellum
