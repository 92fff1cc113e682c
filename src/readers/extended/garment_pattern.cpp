/*
 * Gathers from the group pairs of a DXF what marks it as a garment pattern: its standard's text,
 * piece names and sizes, units, boundary layer and drill holes. Pairs must come in file order,
 * because a group's meaning depends on the section and entity opened by earlier ones. Code 0
 * closes one entity and opens the next; the other codes fill in the open one, and "key: value"
 * texts are filed under an insert, a block or the model. Sizes, names and pieces are then worked
 * out from those records, an insert's own text going before its block's.
 */
#include "readers/extended/garment_pattern.h"

#include "readers/extended/garment_layers.h"
#include "readers/file_buffer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>

namespace vellum {

namespace {

// Folds ASCII letters only, whatever the locale, so the bytes of other scripts compare as they
// are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The first text of an ASTM D6673 or AAMA file names its standard.
bool IsHeaderText(std::string_view text)
{
    text = Trimmed(text);
    return StartsWithIgnoringCase(text, "ASTM/D6673") || StartsWithIgnoringCase(text, "ANSI/AAMA");
}

// std::from_chars takes no leading '+', so it is removed here. A value that is no number, or does
// not fit an int, leaves n at 0.
int ToInt(std::string_view v)
{
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    int n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}

} // namespace

void GarmentPattern::StartEntity(std::string_view type)
{
    // These two lines still speak of the entity that just ended, so they must run before entity
    // and the flags are set anew.
    endedInsert = entity == Kind::Insert ? currentInsert : -1;
    // A POINT's layer comes in a group after its code 0, so it can be counted only when the next
    // entity starts.
    if (entity == Kind::Point && onDrillLayer) ++drillHoles;
    onDrillLayer = sectionName = blockName = insertName = false;
    if (type == "TEXT" || type == "MTEXT" || type == "ATTDEF")
        entity = Kind::Text;
    else if (type == "ATTRIB")
        entity = Kind::Attrib;
    else if (type == "POINT")
        entity = Kind::Point;
    else if (type == "INSERT")
        entity = Kind::Insert;
    else if (type == "BLOCK")
        entity = Kind::Block;
    else if (type == "ENDBLK")
        entity = Kind::EndBlock;
    else if (type == "SECTION")
        entity = Kind::Section;
    else if (type == "ENDSEC")
        entity = Kind::EndSection;
    else
        entity = Kind::Other;
    // SECTION, BLOCK and INSERT only raise a flag here; their names follow in a group 2, which
    // Feed takes while the flag is up.
    switch (entity) {
    case Kind::Section: sectionName = true; break;
    case Kind::EndSection: section = Section::Other; break;
    case Kind::Block: blockName = true; break;
    case Kind::EndBlock: block.clear(); break;
    case Kind::Insert:
        inserts.emplace_back();
        currentInsert = static_cast<int>(inserts.size()) - 1;
        insertName = true;
        break;
    default: break;
    }
    // Attributes follow their insert, closed by a SEQEND.
    if (entity == Kind::Insert)
        attributesOf = currentInsert;
    else if (entity != Kind::Attrib)
        attributesOf = -1;
}

// What is kept from value is copied, so the view need only last for the call.
void GarmentPattern::Feed(int code, std::string_view value)
{
    if (code == 0) {
        StartEntity(value);
        return;
    }
    // Comments are looked at in every section, even before the first, as the standard may be named
    // there.
    if (code == 999) {
        if (IsHeaderText(value)) headerText = true;
        return;
    }
    if (code == 2 && sectionName) {
        section = value == "HEADER"     ? Section::Header
                  : value == "BLOCKS"   ? Section::Blocks
                  : value == "ENTITIES" ? Section::Entities
                                        : Section::Other;
        sectionName = false;
        return;
    }
    if (section == Section::Header) {
        // A group 9 names a header variable and the groups after it hold its value: 9 "$INSUNITS"
        // then 70 "4" sets insunits to 4.
        if (code == 9)
            unitsVariable = value == "$INSUNITS";
        else if (code == 70 && unitsVariable)
            insunits = ToInt(value);
        // Header values end here, so that their groups are not taken for block names, layers or
        // text.
        return;
    }
    if (code == 2 && blockName) {
        block.assign(value);
        blockName = false;
    } else if (code == 2 && insertName) {
        inserts[static_cast<size_t>(currentInsert)].block.assign(value);
        insertName = false;
    } else if (code == 8) {
        const GarmentRole role = GarmentRoleOfLayer(value);
        onDrillLayer = role == GarmentRole::DrillHole;
        // A layer counts only when an entity lies on it: the layer table falls under
        // Section::Other, and the BLOCK and ENDBLK records carry a layer but draw nothing.
        const bool drawing = section != Section::Other && entity != Kind::Block && entity != Kind::EndBlock;
        if (drawing && role == GarmentRole::Boundary) boundaryLayer = true;
    } else if (code == 1 && (entity == Kind::Text || entity == Kind::Attrib)) {
        NoteText(value);
    }
}

void GarmentPattern::NoteText(std::string_view text)
{
    if (IsHeaderText(text)) headerText = true;
    // Split at the first colon, so a value may hold more of them; "Size: M" gives the key "Size"
    // and the value "M".
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = Trimmed(text.substr(0, colon));
    const std::string_view value = Trimmed(text.substr(colon + 1));
    // Equal length and a matching prefix make a whole-key match without regard to case: "SIZE" is
    // a size, "Size range" is not.
    const auto is = [&](std::string_view name) {
        return key.size() == name.size() && StartsWithIgnoringCase(key, name);
    };
    // An attribute belongs to the insert it follows, text inside a named block to that block, and
    // the rest to the model. Inserts of one block can thus carry sizes of their own.
    PieceText& piece = entity == Kind::Attrib && attributesOf >= 0    ? inserts[static_cast<size_t>(attributesOf)].text
                       : section == Section::Blocks && !block.empty() ? blocks[block]
                                                                      : model;
    if (is("piece name")) {
        pieceNamed = true;
        piece.name.assign(value);
    } else if (is("size")) {
        // A later name or size replaces an earlier one in the same record, whereas the first units
        // text holds for the whole file.
        piece.size.assign(value);
    } else if (is("units") && !unitsSaid) {
        unitsSaid = true;
        annotatedInches = StartsWithIgnoringCase(value, "english");
    }
}

const std::string& GarmentPattern::SizeOf(const Insert& insert) const
{
    if (!insert.text.size.empty()) return insert.text.size;
    const auto found = blocks.find(insert.block);
    // The insert's own string, empty at this point, is returned so that the reference has a
    // lasting object behind it.
    return found != blocks.end() ? found->second.size : insert.text.size;
}

const std::string& GarmentPattern::NameOf(const Insert& insert) const
{
    if (!insert.text.name.empty()) return insert.text.name;
    const auto found = blocks.find(insert.block);
    return found != blocks.end() ? found->second.name : insert.text.name;
}

bool GarmentPattern::DrawsInsert(int insert, const std::string& size) const
{
    // No size asked for means no filter, and an index outside the list, such as -1 for no insert,
    // is drawn.
    if (size.empty() || insert < 0 || insert >= static_cast<int>(inserts.size())) return true;
    const std::string& own = SizeOf(inserts[static_cast<size_t>(insert)]);
    // A piece without a size is drawn for every size; otherwise the match is exact, so "m" does
    // not find "M".
    return own.empty() || own == size;
}

std::vector<std::string> GarmentPattern::Sizes() const
{
    std::vector<std::string> sizes;
    const auto note = [&](const std::string& size) {
        // The linear search keeps the sizes in the order the file first names them, which a sorted
        // set would lose.
        if (!size.empty() && std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
    };
    for (const Insert& insert : inserts) note(SizeOf(insert));
    note(model.size);
    return sizes;
}

int GarmentPattern::Pieces() const
{
    // A piece is known by its name; an unnamed one that names a size by its block.
    std::set<std::string> pieces;
    for (const Insert& insert : inserts) {
        // "Sleeve" inserted in sizes S and M counts once. The prefixes keep a piece name and a
        // block name of the same spelling apart.
        const std::string& name = NameOf(insert);
        if (!name.empty())
            pieces.insert("name:" + name);
        else if (!SizeOf(insert).empty())
            pieces.insert("block:" + insert.block);
    }
    if (!model.name.empty()) pieces.insert("name:" + model.name);
    return static_cast<int>(pieces.size());
}

GarmentPattern ScanGarmentPattern(const std::string& path)
{
    GarmentPattern pattern;
    FileBuffer file;
    if (!file.Read(path)) return pattern;
    const char* p = file.Data();
    const char* const end = p + file.Size();
    const auto nextLine = [&](std::string_view& line) {
        // A last line without a newline is still given; only the call after it returns false.
        if (p >= end) return false;
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = nl ? nl : end;
        line = Trimmed(std::string_view(p, static_cast<size_t>(stop - p)));
        p = nl ? nl + 1 : end;
        return true;
    };
    std::string_view code, value;
    const char* forgotten = p;
    // The code line is read before its value; a code left without a value line ends the scan and
    // is not fed.
    while (nextLine(code) && nextLine(value)) {
        pattern.Feed(ToInt(code), value);
        // The scan goes through the file once: it need not hold what it has read.
        if (p - forgotten > (16 << 20)) file.Forget(forgotten = p);
    }
    pattern.Feed(0, "EOF"); // completes the last entity
    return pattern;
}

// Without a header unit the piece text decides between inch and mm; a number not listed here is
// shown as it is, 3 as "unit3".
std::string GarmentUnitsName(const GarmentPattern& pattern)
{
    switch (pattern.HeaderUnits()) {
    case 0: return pattern.InInches() ? "inch" : "mm";
    case 1: return "inch";
    case 2: return "ft";
    case 4: return "mm";
    case 5: return "cm";
    case 6: return "m";
    default: return "unit" + std::to_string(pattern.HeaderUnits());
    }
}

} // namespace vellum
