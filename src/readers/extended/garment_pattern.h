#pragma once
// Garment pattern files (AAMA and ASTM D6673 DXF): one block per piece (and size), placed by an
// INSERT, with the piece's text ("Piece Name:", "Size:", "Units: ENGLISH" ...) in the block or in
// the insert's attributes, and the layers numbered by what they hold (garment_layers.h).
//
// GarmentPattern is fed a DXF file's groups in order, by dxflib in the extended reading or by a
// plain scan of the file, and tells whether the file is such a pattern, its units, its pieces and
// sizes and which inserts belong to a size.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

class GarmentPattern {
public:
    // One group: its code and its value without the blanks around it.
    void Feed(int code, std::string_view value);

    // Piece annotations with entities on the boundary layer, or the ASTM or AAMA header text.
    bool Recognised() const { return headerText || (pieceNamed && boundaryLayer); }

    // $INSUNITS as the header sets it (0 when it does not).
    int HeaderUnits() const { return insunits; }
    // Millimetres per drawing unit in a recognised file whose header sets no unit: 25.4 when the
    // piece text says "Units: ENGLISH", else 1 ("Units: METRIC" or nothing said).
    double AnnotatedMillimetresPerUnit() const { return annotatedInches ? 25.4 : 1.0; }
    // A recognised file drawn in inches, by its header or by its piece text.
    bool InInches() const { return insunits == 1 || (insunits == 0 && annotatedInches); }

    // POINTs on the drill hole layer, as the file defines them.
    int DrillHoles() const { return drillHoles; }

    // The INSERT that the last group 0 ended, by its place among the file's inserts; -1 when that
    // group ended something else. dxflib completes an entity when it meets the next group 0.
    int EndedInsert() const { return endedInsert; }

    // Whether the insert (by its place, -1 for none) is drawn when only size is wanted: always when
    // size is empty or the piece names no size.
    bool DrawsInsert(int insert, const std::string& size) const;

    // The sizes of the placed pieces, in the order first met, and how many pieces there are
    // (pieces of one name in several sizes count once).
    std::vector<std::string> Sizes() const;
    int Pieces() const;

private:
    struct PieceText {
        std::string name;
        std::string size;
    };
    struct Insert {
        std::string block;
        PieceText text; // from its attributes
    };
    // What of the file's structure the groups are read for; the rest counts as Other.
    enum class Section : unsigned char {
        Other,
        Header,
        Blocks,
        Entities
    };
    enum class Kind : unsigned char {
        Other,
        Section,
        EndSection,
        Block,
        EndBlock,
        Insert,
        Attrib,
        Text,
        Point
    };

    void StartEntity(std::string_view type);
    void NoteText(std::string_view text);
    const std::string& SizeOf(const Insert& insert) const;
    const std::string& NameOf(const Insert& insert) const;

    Section section = Section::Other;
    Kind entity = Kind::Other;
    bool sectionName = false, blockName = false, insertName = false, unitsVariable = false;
    int insunits = 0;
    bool headerText = false, pieceNamed = false, boundaryLayer = false, annotatedInches = false;
    bool unitsSaid = false;
    int drillHoles = 0;
    bool onDrillLayer = false;
    std::string block;
    std::map<std::string, PieceText> blocks;
    PieceText model; // annotations outside any block
    std::vector<Insert> inserts;
    int currentInsert = -1, endedInsert = -1;
    int attributesOf = -1; // the insert whose ATTRIBs follow
};

// The pattern of the DXF file at path, by a plain scan of its groups (nothing is drawn); a file that
// cannot be read gives an empty pattern, not recognised.
GarmentPattern ScanGarmentPattern(const std::string& path);

// "mm", "inch" or the header's unit ("cm", "m", "ft" ...) of a recognised pattern.
std::string GarmentUnitsName(const GarmentPattern& pattern);

} // namespace vellum
