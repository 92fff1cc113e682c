#pragma once
// SHX big font: GB2312 glyphs stroked into polylines. Only big fonts load; the file is
// mapped read-only (a small one is read) and glyph definitions are interpreted in place
// through the index.
#include "model/polyline.h"
#include "readers/file_buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class CSHX {
public:
    enum Kind {
        KIND_NONE,
        KIND_SHAPES,
        KIND_UNIFONT,
        KIND_BIGFONT
    };

    CSHX() = default;
    CSHX(const CSHX&) = delete;
    CSHX& operator=(const CSHX&) = delete;
    ~CSHX();

    bool Load(const std::string& path);
    void Unload();
    bool IsLoaded() const { return data != nullptr; }
    static Kind DetectKind(const std::string& path);
    Kind GetKind() const { return kind; }
    const std::string& GetFileName() const { return fileName; }
    float GetFontScale() const { return fontScale; }

    // Empties out and fills it with one glyph; false when no font is loaded or no such glyph.
    bool StrokeGlyph(float x, float y, float height, uint16_t code, CPolylineArray& out) const;
    // Empties out and fills it with a byte string of ASCII and GB2312 characters.
    void StrokeText(float x, float y, const std::string& text, CPolylineArray& out, float height, float angle) const;
    // The same strokes appended to out after what it holds, as the readers add text to a drawing.
    void AppendText(float x, float y, const std::string& text, CPolylineArray& out, float height, float angle) const;

private:
    struct GlyphEntry {
        uint16_t length;
        uint32_t offset;
    };

    bool LoadBigFont(const std::string& path);
    // Appends the strokes of one glyph to out, its left edge at x; false when there is no such
    // glyph. stroke is room for the stroke being drawn.
    bool AppendGlyph(float x, float y, float height, uint16_t code, CPolylineArray& out, CPolyline& stroke) const;

    std::string fileName;
    Kind kind = KIND_NONE;
    vellum::FileBuffer file;
    const unsigned char* data = nullptr; // the file's bytes while a font is loaded
    size_t dataSize = 0;
    std::unordered_map<uint16_t, GlyphEntry> glyphIndex;
    float fontScale = 1.0f;
};

namespace vellum {

// The big font's glyph code of a printable ASCII byte: its full-width GB2312 form, as labels are
// drawn; 0 for a byte without one.
uint16_t FullWidthCode(unsigned char c);

// The glyph code of the character that starts at text[i]: a byte from 0xA1 up leads a two-byte
// GB2312 code (i moves onto its second byte), any other byte stands for its full-width form.
uint16_t GlyphCodeAt(const std::string& text, size_t& i);

// How far a character moves the text on, in heights: a blank (no glyph code, or the ideographic
// space) by kBlankAdvance, a drawn glyph by its width and kGlyphGap.
constexpr float kBlankAdvance = 0.7f;
constexpr float kGlyphGap = 0.125f;
inline bool IsBlankCode(uint16_t code) { return code == 0 || code == 0xA1A1; }

} // namespace vellum
