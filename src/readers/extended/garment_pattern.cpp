#include "readers/extended/garment_pattern.h"

#include "readers/extended/garment_layers.h"
#include "readers/file_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace vellum {

namespace {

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

int ToInt(std::string_view v) { return std::atoi(std::string(v).c_str()); }

} // namespace

void GarmentPattern::StartEntity(std::string_view type)
{
    endedInsert = entity == "INSERT" ? currentInsert : -1;
    if (entity == "POINT" && GarmentRoleOfLayer(layer) == GarmentRole::DrillHole) ++drillHoles;
    entity.assign(type);
    layer.clear();
    sectionName = blockName = insertName = false;
    if (type == "SECTION") {
        sectionName = true;
    } else if (type == "ENDSEC") {
        section.clear();
    } else if (type == "BLOCK") {
        blockName = true;
    } else if (type == "ENDBLK") {
        block.clear();
    } else if (type == "INSERT") {
        inserts.emplace_back();
        currentInsert = attributesOf = static_cast<int>(inserts.size()) - 1;
        insertName = true;
    }
    // Attributes follow their insert, closed by a SEQEND.
    if (type != "INSERT" && type != "ATTRIB") attributesOf = -1;
}

void GarmentPattern::Feed(int code, std::string_view value)
{
    if (code == 0) {
        StartEntity(value);
        return;
    }
    if (code == 999) {
        if (IsHeaderText(value)) headerText = true;
        return;
    }
    if (code == 2 && sectionName) {
        section.assign(value);
        sectionName = false;
        return;
    }
    if (section == "HEADER") {
        if (code == 9)
            variable.assign(value);
        else if (code == 70 && variable == "$INSUNITS")
            insunits = ToInt(value);
        return;
    }
    if (code == 2 && blockName) {
        block.assign(value);
        blockName = false;
    } else if (code == 2 && insertName) {
        inserts[static_cast<size_t>(currentInsert)].block.assign(value);
        insertName = false;
    } else if (code == 8) {
        layer.assign(value);
        const bool drawing = (section == "ENTITIES" || section == "BLOCKS") && entity != "BLOCK" && entity != "ENDBLK";
        if (drawing && GarmentRoleOfLayer(value) == GarmentRole::Boundary) boundaryLayer = true;
    } else if (code == 1 && (entity == "TEXT" || entity == "MTEXT" || entity == "ATTRIB" || entity == "ATTDEF")) {
        NoteText(value);
    }
}

void GarmentPattern::NoteText(std::string_view text)
{
    if (IsHeaderText(text)) headerText = true;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = Trimmed(text.substr(0, colon));
    const std::string_view value = Trimmed(text.substr(colon + 1));
    const auto is = [&](std::string_view name) {
        return key.size() == name.size() && StartsWithIgnoringCase(key, name);
    };
    PieceText& piece = entity == "ATTRIB" && attributesOf >= 0 ? inserts[static_cast<size_t>(attributesOf)].text
                       : section == "BLOCKS" && !block.empty() ? blocks[block]
                                                               : model;
    if (is("piece name")) {
        pieceNamed = true;
        piece.name.assign(value);
    } else if (is("size")) {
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
    if (size.empty() || insert < 0 || insert >= static_cast<int>(inserts.size())) return true;
    const std::string& own = SizeOf(inserts[static_cast<size_t>(insert)]);
    return own.empty() || own == size;
}

std::vector<std::string> GarmentPattern::Sizes() const
{
    std::vector<std::string> sizes;
    const auto note = [&](const std::string& size) {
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
        if (p >= end) return false;
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = nl ? nl : end;
        line = Trimmed(std::string_view(p, static_cast<size_t>(stop - p)));
        p = nl ? nl + 1 : end;
        return true;
    };
    std::string_view code, value;
    while (nextLine(code) && nextLine(value)) pattern.Feed(ToInt(code), value);
    pattern.Feed(0, "EOF"); // completes the last entity
    return pattern;
}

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
