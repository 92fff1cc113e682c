/*
 * Groups a size's digits while walking them from the right; dates use one fixed format.
 */
#include "ui/listing_texts.h"

namespace vellum {

wxString FormatFileSize(wxULongLong bytes)
{
    const wxString digits = bytes.ToString();
    wxString text;
    int inGroup = 0;
    for (size_t i = digits.length(); i-- > 0;) {
        // The comma waits for a further digit, so 123 stays "123" and 1234 becomes "1,234".
        if (inGroup == 3) {
            text.Prepend(',');
            inGroup = 0;
        }
        text.Prepend(digits[i]);
        ++inGroup;
    }
    return text;
}

wxString FormatFileDate(const wxDateTime& time) { return time.Format("%Y-%m-%d"); }

} // namespace vellum
