#include "readers/extended/dxf_extended.h"

#include "model/units.h"
#include "readers/extended/curves.h"
#include "readers/extended/garment_layers.h"
#include "readers/extended/garment_pattern.h"
#include "readers/extended/text_strokes.h"
#include "readers/shx.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

using vellum::Affine;
using vellum::Vec;

// Inserts nest at most this deep; deeper ones, and a block that inserts itself, are not drawn.
constexpr int kMaxDepth = 16;
// Points a drawing may grow to through inserts and arrays before the rest is left out.
constexpr long long kPointBudget = 200000000;
constexpr double kToleranceMm = 0.1;

// Millimetres per drawing unit of $INSUNITS; no unit (0) and unknown codes count as millimetres.
double MillimetresPerUnit(int insunits)
{
    switch (insunits) {
    case 1: return 25.4;
    case 2: return 304.8;
    case 3: return 1609344.0;
    case 5: return 10.0;
    case 6: return 1000.0;
    case 7: return 1000000.0;
    case 8: return 25.4e-6;
    case 9: return 0.0254;
    case 10: return 914.4;
    case 11: return 1e-7;
    case 12: return 1e-6;
    case 13: return 1e-3;
    case 14: return 100.0;
    case 15: return 10000.0;
    case 16: return 100000.0;
    case 17: return 1e12;
    case 18: return 1.495978707e14;
    case 19: return 9.4607304725808e18;
    case 20: return 3.0856776e19;
    default: return 1.0;
    }
}

// The arbitrary-axis rule: an entity's own (object) coordinates to world coordinates, seen from
// above. The usual extrusion (0, 0, 1) gives the identity, (0, 0, -1) mirrors X.
Affine ObjectToWorld(const DL_Extrusion* extrusion)
{
    Affine m;
    if (!extrusion) return m;
    const double* n = extrusion->getDirection();
    double nx = n[0], ny = n[1], nz = n[2];
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 1e-12) || (std::fabs(nx) < 1e-12 && std::fabs(ny) < 1e-12 && nz > 0.0)) return m;
    nx /= length;
    ny /= length;
    nz /= length;
    double ax, ay, az;
    if (std::fabs(nx) < 1.0 / 64.0 && std::fabs(ny) < 1.0 / 64.0) {
        // Wy x N
        ax = nz;
        ay = 0.0;
        az = -nx;
    } else {
        // Wz x N
        ax = -ny;
        ay = nx;
        az = 0.0;
    }
    const double al = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= al;
    ay /= al;
    az /= al;
    // Ay = N x Ax
    const double bx = ny * az - nz * ay, by = nz * ax - nx * az;
    const double elevation = extrusion->getElevation();
    m.a = ax;
    m.b = bx;
    m.c = ay;
    m.d = by;
    m.e = nx * elevation;
    m.f = ny * elevation;
    return m;
}

// Text of the file in the big font's bytes (ASCII and GB2312). Files from 2007 on hold UTF-8;
// older ones hold their code page: text of those that is UTF-8 is converted, other text (GB2312
// and GBK) is passed on as it is. \U+XXXX escapes are converted either way.
class FontEncoder {
public:
    static std::string FromUtf8(const std::string& text) { return vellum::Utf8ToFontCodes(text); }

    static std::string Utf8(uint32_t cp)
    {
        std::string s;
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        return s;
    }

    bool utf8File = false;

    // One character by its code point, in the file's own encoding (so that FromFile converts it).
    std::string CodePoint(uint32_t cp) const { return utf8File ? Utf8(cp) : FromUtf8(Utf8(cp)); }
    std::string FromFile(const std::string& text) const
    {
        return utf8File && vellum::IsUtf8(text) ? FromUtf8(text) : vellum::ToFontCodes(text);
    }
};

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// \U+XXXX at text[i]: the code point, and i on the last hex digit.
bool UnicodeEscape(const std::string& text, size_t& i, uint32_t& cp)
{
    if (i + 6 >= text.size() + 0 || text[i] != '\\' || (text[i + 1] | 0x20) != 'u' || text[i + 2] != '+') return false;
    size_t j = i + 3;
    uint32_t v = 0;
    int digits = 0;
    while (j < text.size() && digits < 5 && IsHex(text[j])) {
        v = v * 16 + static_cast<uint32_t>(std::stoi(std::string(1, text[j]), nullptr, 16));
        ++j;
        ++digits;
    }
    if (digits < 4) return false;
    cp = v;
    i = j - 1;
    return true;
}

// TEXT and ATTRIB values: the %% control codes and \U+ escapes resolved.
std::string PlainText(const std::string& text, const FontEncoder& encoder)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp;
        if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '%') {
            const char code = static_cast<char>(text[i + 2] | 0x20);
            i += 2;
            if (code == 'd')
                out += encoder.CodePoint(0x00B0);
            else if (code == 'p')
                out += encoder.CodePoint(0x00B1);
            else if (code == 'c')
                out += encoder.CodePoint(0x03A6); // the diameter sign's stand-in
            else if (code == '%')
                out.push_back('%');
            else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
                int n = 0, k = 0;
                while (i < text.size() && k < 3 && std::isdigit(static_cast<unsigned char>(text[i]))) {
                    n = n * 10 + (text[i++] - '0');
                    ++k;
                }
                --i;
                if (n > 0 && n < 256) out.push_back(static_cast<char>(n));
            }
            // u, o, k: underline, overline and strike-through switches draw nothing here
        } else if (UnicodeEscape(text, i, cp)) {
            out += encoder.CodePoint(cp);
        } else {
            out.push_back(text[i]);
        }
    }
    return encoder.FromFile(out);
}

// MTEXT: formatting codes removed, \P (and \X) as new lines, \~ as a blank, stacked fractions as
// a/b, braces dropped.
std::string PlainMText(const std::string& text, const FontEncoder& encoder)
{
    std::string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '{' || c == '}') continue;
        if (c != '\\' || i + 1 >= n) {
            out.push_back(c);
            continue;
        }
        uint32_t cp;
        if (UnicodeEscape(text, i, cp)) {
            out += encoder.CodePoint(cp);
            continue;
        }
        const char d = text[i + 1];
        switch (d) {
        case 'P':
        case 'X':
        case 'n':
            out.push_back('\n');
            ++i;
            break;
        case '~':
            out.push_back(' ');
            ++i;
            break;
        case '\\':
        case '{':
        case '}':
            out.push_back(d);
            ++i;
            break;
        case 'S': {
            // \Sa^b; \Sa/b; \Sa#b;
            i += 2;
            while (i < n && text[i] != ';') {
                out.push_back(text[i] == '^' || text[i] == '#' ? '/' : text[i]);
                ++i;
            }
            break;
        }
        case 'A':
        case 'a':
        case 'C':
        case 'c':
        case 'F':
        case 'f':
        case 'H':
        case 'h':
        case 'Q':
        case 'q':
        case 'T':
        case 't':
        case 'W':
        case 'w':
        case 'p':
            i += 2;
            while (i < n && text[i] != ';') ++i;
            break;
        default: ++i; break; // \L \l \O \o \K \k and unknown switches
        }
    }
    return encoder.FromFile(out);
}

struct Entity {
    enum Kind {
        Path,
        Arc,
        Ellipse,
        Spline,
        Text,
        MText,
        Insert,
        Dimension,
        Point // a garment pattern's notch or drill hole
    } kind = Path;
    Affine ocs;                                            // the entity's own coordinates to world coordinates
    vellum::GarmentRole role = vellum::GarmentRole::Other; // by its layer, in a garment pattern
    int insert = -1; // an insert and its attributes: the insert's place in the file's inserts

    std::vector<vellum::BulgeVertex> vertices; // Path
    bool closed = false;

    double cx = 0, cy = 0, radius = 0, start = 0, end = 0; // Arc (degrees), Ellipse (radians)
    double mx = 0, my = 0, ratio = 1, minorSign = 1;       // Ellipse

    int degree = 3; // Spline
    std::vector<double> knots;
    std::vector<Vec> control, fit;
    std::vector<double> weights;

    std::string text; // Text, MText: already in the font's bytes
    double x = 0, y = 0, ax = 0, ay = 0, height = 0, angle = 0, widthFactor = 1, oblique = 0;
    int hAlign = 0, vAlign = 0, generation = 0;
    double width = 0, lineSpacing = 1; // MText, with attachment in hAlign (1 to 9)

    std::string name; // Insert, Dimension
    double sx = 1, sy = 1;
    int cols = 1, rows = 1;
    double colSpacing = 0, rowSpacing = 0;
};

struct Block {
    double baseX = 0, baseY = 0;
    std::vector<Entity> entities;
};

// Collects what dxflib decodes: the header's units, the blocks and the model-space entities.
class Collector : public DL_CreationAdapter {
public:
    explicit Collector(FontEncoder& fontEncoder) : encoder(fontEncoder) {}

    void processCodeValuePair(unsigned int code, const std::string& value) override
    {
        garment.Feed(static_cast<int>(code), value);
        // dxflib hands over each group before it completes the entity before it, so the groups
        // it does not decode are kept for the entity that a group 0 ends.
        if (code == 0) {
            ended = std::move(now);
            now = Extra{};
            now.type = value;
            return;
        }
        if (code == 101) now.embedded = true; // groups after it belong to an embedded object
        if (now.embedded) return;
        if (code == 70)
            now.flags = std::atoi(value.c_str());
        else if (code == 51)
            now.oblique = std::atof(value.c_str());
        else if (code == 2)
            now.name = value;
        else if (code == 10)
            now.point[0] = std::atof(value.c_str());
        else if (code == 20)
            now.point[1] = std::atof(value.c_str());
        else if (code == 11)
            now.point[2] = std::atof(value.c_str());
        else if (code == 21)
            now.point[3] = std::atof(value.c_str());
        if (code == 40) {
            now.mtext[0] = std::atof(value.c_str());
            now.hasHeight = true;
        } else if (code == 41)
            now.mtext[1] = std::atof(value.c_str());
        else if (code == 44)
            now.mtext[2] = std::atof(value.c_str());
        else if (code == 71)
            now.mtext[3] = std::atof(value.c_str());
        else if (code == 50)
            now.mtext[4] = std::atof(value.c_str());
    }

    void setVariableInt(const std::string& key, int value, int) override
    {
        if (key == "$INSUNITS") insunits = value;
    }
    void setVariableString(const std::string& key, const std::string& value, int) override
    {
        if (key == "$ACADVER") encoder.utf8File = value.compare("AC1021") >= 0;
    }

    void addBlock(const DL_BlockData& data) override
    {
        // A block defined again drops its entities: nothing may still point into them.
        openPolyline = openSpline = openLeader = nullptr;
        Block& b = blocks[data.name];
        b.entities.clear();
        b.baseX = data.bpx;
        b.baseY = data.bpy;
        container = &b.entities;
        inBlock = true;
    }
    void endBlock() override
    {
        container = &model;
        inBlock = false;
    }

    void addLine(const DL_LineData& d) override
    {
        Entity e;
        e.vertices = {{d.x1, d.y1, 0.0}, {d.x2, d.y2, 0.0}};
        Store(std::move(e), false);
    }
    void addArc(const DL_ArcData& d) override
    {
        Entity e;
        e.kind = Entity::Arc;
        e.cx = d.cx;
        e.cy = d.cy;
        e.radius = d.radius;
        e.start = d.angle1;
        e.end = d.angle2;
        Store(std::move(e), true);
    }
    void addCircle(const DL_CircleData& d) override
    {
        Entity e;
        e.kind = Entity::Arc;
        e.cx = d.cx;
        e.cy = d.cy;
        e.radius = d.radius;
        e.start = 0.0;
        e.end = 360.0;
        Store(std::move(e), true);
    }
    void addEllipse(const DL_EllipseData& d) override
    {
        Entity e;
        e.kind = Entity::Ellipse;
        e.cx = d.cx;
        e.cy = d.cy;
        e.mx = d.mx;
        e.my = d.my;
        e.ratio = d.ratio;
        e.start = d.angle1;
        e.end = d.angle2;
        // Points are world coordinates; the extrusion only says which way the minor axis lies.
        const DL_Extrusion* x = getExtrusion();
        e.minorSign = x && x->getDirection()[2] < 0.0 ? -1.0 : 1.0;
        Store(std::move(e), false);
    }
    void addPolyline(const DL_PolylineData& d) override
    {
        Entity e;
        e.closed = (d.flags & 1) != 0;
        polylineFlags = d.flags;
        openPolyline = Store(std::move(e), true);
    }
    void addVertex(const DL_VertexData& d) override
    {
        if (!openPolyline) return;
        // Faces of a polyface mesh and frame points of a spline-fit polyline are not drawn.
        const int f = ended.type == "VERTEX" ? ended.flags : 0;
        if ((f & 128) && !(f & 64)) return;
        if ((polylineFlags & 4) && (f & 16)) return;
        openPolyline->vertices.push_back({d.x, d.y, d.bulge});
    }
    void endSequence() override { openPolyline = nullptr; }

    void addSpline(const DL_SplineData& d) override
    {
        Entity e;
        e.kind = Entity::Spline;
        e.degree = static_cast<int>(d.degree);
        e.closed = (d.flags & 1) != 0;
        openSpline = Store(std::move(e), false);
    }
    void addKnot(const DL_KnotData& d) override
    {
        if (openSpline) openSpline->knots.push_back(d.k);
    }
    void addControlPoint(const DL_ControlPointData& d) override
    {
        if (!openSpline) return;
        openSpline->control.push_back({d.x, d.y});
        openSpline->weights.push_back(d.w);
    }
    void addFitPoint(const DL_FitPointData& d) override
    {
        if (openSpline) openSpline->fit.push_back({d.x, d.y});
    }

    void addInsert(const DL_InsertData& d) override
    {
        Entity e;
        e.kind = Entity::Insert;
        e.insert = lastInsert = garment.EndedInsert();
        e.name = d.name;
        e.x = d.ipx;
        e.y = d.ipy;
        e.sx = d.sx;
        e.sy = d.sy;
        e.angle = d.angle;
        e.cols = std::max(1, d.cols);
        e.rows = std::max(1, d.rows);
        e.colSpacing = d.colSp;
        e.rowSpacing = d.rowSp;
        Store(std::move(e), true);
    }
    void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { AddDimension(); }
    void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { AddDimension(); }
    void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { AddDimension(); }
    void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override { AddDimension(); }
    void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override { AddDimension(); }
    void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override { AddDimension(); }
    void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override { AddDimension(); }

    void addText(const DL_TextData& d) override { AddText(d); }
    void addAttribute(const DL_AttributeData& d) override
    {
        // Bit 1 of group 70 hides an attribute.
        if (ended.flags & 1) return;
        if (Entity* text = AddText(d)) text->insert = lastInsert;
    }
    // Notch and drill hole points; other points are not drawn.
    void addPoint(const DL_PointData& d) override
    {
        const vellum::GarmentRole role = vellum::GarmentRoleOfLayer(getAttributes().getLayer());
        if (role != vellum::GarmentRole::DrillHole && !vellum::IsNotchRole(role)) return;
        Entity e;
        e.kind = Entity::Point;
        e.x = d.x;
        e.y = d.y;
        e.angle = ended.mtext[4];
        Store(std::move(e), false);
    }
    void addMTextChunk(const std::string& chunk) override { mtextChunks += chunk; }
    void addMText(const DL_MTextData& d) override
    {
        Entity e;
        e.kind = Entity::MText;
        e.text = PlainMText(mtextChunks + d.text, encoder);
        mtextChunks.clear();
        // Newer files follow the text with an embedded object whose groups reuse 10 to 73;
        // dxflib keeps the last of each, so the entity's own values are taken from before it.
        const bool own = !ended.embedded;
        const double dirx = own ? d.dirx : ended.point[2], diry = own ? d.diry : ended.point[3];
        e.x = own ? d.ipx : ended.point[0];
        e.y = own ? d.ipy : ended.point[1];
        e.height = own ? d.height : ended.mtext[0];
        e.width = own ? d.width : ended.mtext[1];
        e.hAlign = own ? d.attachmentPoint : static_cast<int>(ended.mtext[3]);
        const double spacing = own ? d.lineSpacingFactor : ended.mtext[2];
        e.lineSpacing = spacing > 0.0 && spacing <= 4.0 ? spacing : 1.0;
        // The direction vector, given in world coordinates, wins over the rotation in degrees.
        e.angle =
            (dirx != 0.0 || diry != 0.0) ? std::atan2(diry, dirx) * 180.0 / M_PI : (own ? d.angle : ended.mtext[4]);
        Store(std::move(e), false);
    }

    void addTrace(const DL_TraceData& d) override { AddQuad(d, true); }
    void addSolid(const DL_SolidData& d) override { AddQuad(d, true); }
    void add3dFace(const DL_3dFaceData& d) override { AddQuad(d, false); }
    void addLeader(const DL_LeaderData&) override { openLeader = Store(Entity{}, false); }
    void addLeaderVertex(const DL_LeaderVertexData& d) override
    {
        if (openLeader) openLeader->vertices.push_back({d.x, d.y, 0.0});
    }

    void endEntity() override {}

    int insunits = 0;
    vellum::GarmentPattern garment;
    std::vector<Entity> model;
    std::map<std::string, Block> blocks;

private:
    struct Extra {
        std::string type;
        int flags = 0;
        double oblique = 0.0;
        std::string name;
        bool embedded = false;
        bool hasHeight = false;                      // dxflib gives a text without group 40 its own default
        double point[4] = {};                        // 10, 20, 11, 21 before any embedded object
        double mtext[5] = {0.0, 0.0, 1.0, 1.0, 0.0}; // 40, 41, 44, 71, 50 likewise
    };

    // Keeps the entity in the block being defined or in model space; null for paper space,
    // which is not drawn.
    Entity* Store(Entity&& e, bool objectCoordinates)
    {
        openPolyline = openSpline = openLeader = nullptr;
        const DL_Attributes own = getAttributes();
        if (!inBlock && own.isInPaperSpace()) return nullptr;
        if (objectCoordinates) e.ocs = ObjectToWorld(getExtrusion());
        e.role = vellum::GarmentRoleOfLayer(own.getLayer());
        container->push_back(std::move(e));
        return &container->back();
    }

    Entity* AddText(const DL_TextData& d)
    {
        Entity e;
        e.kind = Entity::Text;
        std::string raw = d.text;
        // Blanks around the text take no room, as in the classic reading.
        const size_t first = raw.find_first_not_of(' ');
        raw = first == std::string::npos ? std::string() : raw.substr(first, raw.find_last_not_of(" \r\n") - first + 1);
        e.text = PlainText(raw, encoder);
        e.x = d.ipx;
        e.y = d.ipy;
        e.ax = d.apx;
        e.ay = d.apy;
        e.height = ended.hasHeight ? d.height : 0.0; // 0: the classic reading's 5 mm
        e.angle = d.angle * 180.0 / M_PI;
        e.widthFactor = d.xScaleFactor > 0.0 ? d.xScaleFactor : 1.0;
        e.oblique = ended.oblique;
        e.hAlign = d.hJustification;
        e.vAlign = d.vJustification;
        e.generation = d.textGenerationFlags;
        return Store(std::move(e), true);
    }

    void AddDimension()
    {
        if (ended.name.empty()) return;
        Entity e;
        e.kind = Entity::Dimension;
        e.name = ended.name;
        Store(std::move(e), false);
    }

    template <class Quad>
    void AddQuad(const Quad& d, bool objectCoordinates)
    {
        // SOLID and TRACE list their corners in a Z order: 1, 2, 4, 3 is the outline.
        Entity e;
        e.closed = true;
        const int order[4] = {0, 1, 3, 2};
        for (int i = 0; i < 4; ++i) {
            const int k = objectCoordinates ? order[i] : i;
            e.vertices.push_back({d.x[k], d.y[k], 0.0});
        }
        Store(std::move(e), objectCoordinates);
    }

    FontEncoder& encoder;
    std::vector<Entity>* container = &model;
    bool inBlock = false;
    Entity* openPolyline = nullptr;
    Entity* openSpline = nullptr;
    Entity* openLeader = nullptr;
    int polylineFlags = 0;
    int lastInsert = -1;
    std::string mtextChunks;
    Extra now, ended;
};

// Turns the collected drawing into polylines in drawing units.
class Emitter {
public:
    Emitter(const Collector& collected, const ReadContext& readContext, CPolylineArray& drawing)
        : data(collected), context(readContext), target(drawing),
          millimetres(collected.garment.Recognised() && collected.insunits == 0
                          ? collected.garment.AnnotatedMillimetresPerUnit()
                          : MillimetresPerUnit(collected.insunits))
    {}

    void Run()
    {
        for (const Entity& e : data.model) Draw(e, Affine{}, 0);
    }

private:
    // World coordinates of the file to drawing units, in single precision as the classic
    // reading converts millimetres.
    int32_t Units(double v) const
    {
        const float mm = static_cast<float>(v * millimetres);
        return vellum::RoundToUnit(static_cast<double>(mm * static_cast<float>(context.resolution) * 0.03937008f));
    }
    double UnitsPerFileUnit() const { return millimetres * context.resolution / 25.4; }

    void Add(CPolyline& line, const Affine& m, double x, double y)
    {
        const Vec w = m.Apply({x, y});
        line.AddPoint(Units(w.x), Units(w.y));
    }

    // Every entity gives its polyline, even one of fewer than two points, as in the classic
    // reading, so that drawings that reading understands read the same both ways.
    void Finish(CPolyline&& line)
    {
        budget -= std::max(1, line.GetCount());
        target.Add(std::move(line));
    }

    double Tolerance(const Affine& m) const
    {
        const double scale = std::max(1e-12, m.Scale() * millimetres);
        return kToleranceMm / scale;
    }

    void Draw(const Entity& e, const Affine& parent, int depth)
    {
        if (budget <= 0 || !Drawn(e)) return;
        const Affine m = parent.Then(e.ocs);
        switch (e.kind) {
        case Entity::Path: {
            CPolyline line;
            vellum::FlattenBulgePath(e.vertices, e.closed, Tolerance(m),
                                     [&](double x, double y) { Add(line, m, x, y); });
            Finish(std::move(line));
            break;
        }
        case Entity::Arc: {
            CPolyline line;
            double sweep = e.end - e.start;
            while (sweep <= 0.0) sweep += 360.0;
            if (e.end - e.start == 360.0) sweep = 360.0;
            vellum::FlattenArc(e.cx, e.cy, e.radius, e.start * M_PI / 180.0, sweep * M_PI / 180.0, Tolerance(m),
                               [&](double x, double y) { Add(line, m, x, y); });
            Finish(std::move(line));
            break;
        }
        case Entity::Ellipse: {
            CPolyline line;
            vellum::FlattenEllipse({e.cx, e.cy}, {e.mx, e.my}, e.ratio * e.minorSign, e.start, e.end, Tolerance(m),
                                   [&](double x, double y) { Add(line, m, x, y); });
            Finish(std::move(line));
            break;
        }
        case Entity::Spline: {
            CPolyline line;
            vellum::FlattenSpline(e.degree, e.knots, e.control, e.weights, e.fit, e.closed, Tolerance(m),
                                  [&](double x, double y) { Add(line, m, x, y); });
            Finish(std::move(line));
            break;
        }
        case Entity::Text: DrawText(e, m); break;
        case Entity::MText: DrawMText(e, m); break;
        case Entity::Insert: DrawInsert(e, m, depth); break;
        case Entity::Dimension: DrawBlock(e.name, m, depth); break;
        case Entity::Point: DrawGarmentPoint(e, m); break;
        }
    }

    // In a garment pattern: what its layer table draws, of the size asked for.
    bool Drawn(const Entity& e) const
    {
        const vellum::GarmentPattern& garment = data.garment;
        if (!garment.Recognised()) return e.kind != Entity::Point;
        return vellum::GarmentRoleDrawn(e.role) && garment.DrawsInsert(e.insert, context.garmentSize);
    }

    void DrawGarmentPoint(const Entity& e, const Affine& m)
    {
        const Vec at = m.Apply({e.x, e.y});
        std::vector<std::vector<Vec>> strokes;
        if (e.role == vellum::GarmentRole::DrillHole) {
            strokes = vellum::DrillCross(at, millimetres);
        } else {
            const double a = e.angle * M_PI / 180.0;
            strokes.push_back(vellum::NotchTick(at, m.Linear({std::cos(a), std::sin(a)}), millimetres));
        }
        for (const std::vector<Vec>& stroke : strokes) {
            CPolyline line;
            for (const Vec& p : stroke) Add(line, Affine{}, p.x, p.y);
            Finish(std::move(line));
        }
    }

    void DrawBlock(const std::string& name, const Affine& m, int depth)
    {
        const auto found = data.blocks.find(name);
        if (found == data.blocks.end() || depth >= kMaxDepth) return;
        if (std::find(active.begin(), active.end(), name) != active.end()) return; // a cycle
        active.push_back(name);
        for (const Entity& inner : found->second.entities) Draw(inner, m, depth + 1);
        active.pop_back();
    }

    void DrawInsert(const Entity& e, const Affine& m, int depth)
    {
        const auto found = data.blocks.find(e.name);
        if (found == data.blocks.end()) return;
        const Block& block = found->second;
        const double a = e.angle * M_PI / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        const int cols = std::min(e.cols, 10000), rows = std::min(e.rows, 10000);
        for (int row = 0; row < rows && budget > 0; ++row) {
            for (int col = 0; col < cols && budget > 0; ++col) {
                // Arrays step along the insert's own turned axes.
                const double ox = col * e.colSpacing, oy = row * e.rowSpacing;
                Affine place;
                place.a = c * e.sx;
                place.b = -s * e.sy;
                place.c = s * e.sx;
                place.d = c * e.sy;
                place.e = e.x + c * ox - s * oy;
                place.f = e.y + s * ox + c * oy;
                Affine base;
                base.e = -block.baseX;
                base.f = -block.baseY;
                DrawBlock(e.name, m.Then(place).Then(base), depth);
            }
        }
    }

    // Text placement: the text's own frame (origin, turned, sized) through m into drawing units.
    void PlaceText(const std::string& text, double x, double y, double height, double angleDeg, double widthFactor,
                   double oblique, bool backwards, bool upsideDown, const Affine& m)
    {
        if (text.empty() || !(height > 0.0) || !context.font) return;
        const double a = angleDeg * M_PI / 180.0;
        const Vec origin = m.Apply({x, y});
        const Vec along = m.Linear({std::cos(a), std::sin(a)});
        const Vec up = m.Linear({-std::sin(a), std::cos(a)});
        const double alongLength = std::hypot(along.x, along.y), upLength = std::hypot(up.x, up.y);
        if (!(alongLength > 0.0) || !(upLength > 0.0)) return;
        const double k = UnitsPerFileUnit();
        vellum::TextPlacement at;
        at.angleDegrees = std::atan2(along.y, along.x) * 180.0 / M_PI;
        at.height = height * upLength * k;
        at.widthFactor = widthFactor * alongLength / upLength;
        at.shear = std::tan(oblique * M_PI / 180.0);
        at.mirrorX = backwards;
        // A mirroring transform turns the text over.
        at.mirrorY = upsideDown != (along.x * up.y - along.y * up.x < 0.0);
        at.x = Units(origin.x);
        at.y = Units(origin.y);
        const bool plain = std::fabs(at.widthFactor - 1.0) < 1e-6 && at.shear == 0.0 && !at.mirrorX && !at.mirrorY;
        if (plain) {
            // As the classic reading does: height in whole units; angle as the file gives it.
            at.height = vellum::RoundToUnit(at.height);
            if (m.IsIdentity()) at.angleDegrees = static_cast<float>(angleDeg);
        }
        vellum::AppendText(context.font, text, at, target);
    }

    // The advance of text at height h (file units), from the font's widths at a large height.
    double Advance(const std::string& text, double height) const
    {
        if (!context.font || !context.font->IsLoaded()) return 0.0;
        return vellum::TextAdvance(*context.font, text, 1000.0f) / 1000.0 * height;
    }

    void DrawText(const Entity& e, const Affine& m)
    {
        double x = e.x, y = e.y, height = e.height > 0.0 ? e.height : 5.0 / millimetres;
        double angle = e.angle, widthFactor = e.widthFactor;
        const double advance = Advance(e.text, height) * widthFactor;
        if (e.hAlign != 0 || e.vAlign != 0) {
            const double a = angle * M_PI / 180.0;
            double along = 0.0, up = 0.0;
            x = e.ax;
            y = e.ay;
            if (e.hAlign == 3 || e.hAlign == 5) {
                // Aligned and fit: the text runs from the first point to the second; aligned keeps
                // its proportions, fit keeps its height.
                const double dx = e.ax - e.x, dy = e.ay - e.y, length = std::hypot(dx, dy);
                x = e.x;
                y = e.y;
                if (length > 0.0 && advance > 0.0) {
                    angle = std::atan2(dy, dx) * 180.0 / M_PI;
                    if (e.hAlign == 3)
                        height *= length / advance;
                    else
                        widthFactor *= length / advance;
                }
            } else {
                if (e.hAlign == 1 || e.hAlign == 4)
                    along = -advance / 2.0;
                else if (e.hAlign == 2)
                    along = -advance;
                if (e.hAlign == 4 || e.vAlign == 2)
                    up = -height / 2.0;
                else if (e.vAlign == 3)
                    up = -height;
                x += along * std::cos(a) - up * std::sin(a);
                y += along * std::sin(a) + up * std::cos(a);
            }
        }
        PlaceText(e.text, x, y, height, angle, widthFactor, e.oblique, (e.generation & 2) != 0, (e.generation & 4) != 0,
                  m);
    }

    void DrawMText(const Entity& e, const Affine& m)
    {
        const double height = e.height > 0.0 ? e.height : 2.5 / millimetres;
        // Paragraphs, each wrapped at the reference width when there is one.
        std::vector<std::string> lines;
        size_t from = 0;
        for (;;) {
            const size_t nl = e.text.find('\n', from);
            const std::string paragraph = e.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
            if (e.width > 0.0 && Advance(paragraph, height) > e.width) {
                std::string line;
                size_t w = 0;
                while (w <= paragraph.size()) {
                    const size_t blank = paragraph.find(' ', w);
                    const std::string word =
                        paragraph.substr(w, blank == std::string::npos ? std::string::npos : blank - w);
                    const std::string tried = line.empty() ? word : line + " " + word;
                    if (!line.empty() && Advance(tried, height) > e.width) {
                        lines.push_back(line);
                        line = word;
                    } else {
                        line = tried;
                    }
                    if (blank == std::string::npos) break;
                    w = blank + 1;
                }
                lines.push_back(line);
            } else {
                lines.push_back(paragraph);
            }
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        const double pitch = height * 5.0 / 3.0 * e.lineSpacing;
        const int attachment = e.hAlign >= 1 && e.hAlign <= 9 ? e.hAlign : 1;
        const int column = (attachment - 1) % 3; // 0 left, 1 centre, 2 right
        const int row = (attachment - 1) / 3;    // 0 top, 1 middle, 2 bottom
        const double total = height + pitch * (static_cast<double>(lines.size()) - 1.0);
        double firstBaseline = -height;
        if (row == 1)
            firstBaseline = total / 2.0 - height;
        else if (row == 2)
            firstBaseline = total - height;
        const double a = e.angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        for (size_t i = 0; i < lines.size(); ++i) {
            const double along = -column * 0.5 * Advance(lines[i], height);
            const double up = firstBaseline - pitch * static_cast<double>(i);
            PlaceText(lines[i], e.x + along * c - up * s, e.y + along * s + up * c, height, e.angle, 1.0, 0.0, false,
                      false, m);
        }
    }

    const Collector& data;
    ReadContext context;
    CPolylineArray& target;
    double millimetres;
    long long budget = kPointBudget;
    std::vector<std::string> active;
};

bool IsBinaryDxf(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[22] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n >= 18 && std::memcmp(head, "AutoCAD Binary DXF", 18) == 0;
}

} // namespace

namespace vellum {

CDXFExtended::CDXFExtended(CPolylineArray* targetDrawing, const ReadContext& readContext)
    : target(targetDrawing), context(readContext)
{}

bool CDXFExtended::Read(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (IsBinaryDxf(path)) return false;
    FontEncoder encoder;
    Collector collected(encoder);
    // dxflib sets the global locale to "C" while it reads and then back to the C++ global
    // locale, which would also reset the C library's locale that the interface language set:
    // keep it and put it back.
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string saved = current ? current : "C";
    DL_Dxf dxf;
    const bool opened = dxf.in(path, &collected);
    std::setlocale(LC_ALL, saved.c_str());
    if (!opened) return false;
    Emitter(collected, context, *target).Run();
    return true;
}

} // namespace vellum
