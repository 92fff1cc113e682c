#pragma once
// HP-GL/2 encoded polylines (PE) read back into moves: each number n sent as (n < 0 ? -2n + 1 :
// 2n) in base 64 (bytes 63-126 for the lower digits, 191-254 for the last) or, after the flag
// '7', base 32 (63-94, then 95-126), lowest digit first; the flags '<' (the pen up for the next
// move), '=' (the next move absolute), '>' (fractional bits) and ':' (a pen number) go before
// the numbers they concern. Bytes outside the digits are passed over, and a list that went
// through a conversion to UTF-8 (a text editor's doing) is taken back to its bytes. The
// encoder of the plot output writes the same form (output/output_encoding.h).
namespace vellum {

// One move of the list, in user units.
struct EncodedMove {
    double x = 0.0, y = 0.0;
    bool penUp = false;    // drawn with the pen up
    bool absolute = false; // to x, y rather than by them
};

class EncodedPolylineDecoder {
public:
    // The list from just after its mnemonic up to at most textEnd.
    EncodedPolylineDecoder(const char* text, const char* textEnd);

    // The next move; false where the list ends: after its ";", or before an escape or the end of
    // the text.
    bool Next(EncodedMove& move);
    // Where the list's reading stopped.
    const char* Position() const { return p; }

private:
    bool Number(long long& value);

    const char* p;
    const char* end;
    bool utf8 = false;
    bool sevenBit = false;
    int fractionBits = 0;
};

} // namespace vellum
