#include "readers/extended/dxf_collector.h"

#include "readers/extended/dxf_text.h"
#include "readers/read_limits.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace vellum {

namespace {

// Every knot, point or vertex that a count group announces takes a group of two lines, at least
// this many bytes of the file.
constexpr uint64_t kBytesPerCounted = 4;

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

// Collects what dxflib decodes: the header's units, the blocks and the model-space entities.
class Collector : public DL_CreationAdapter {
public:
    Collector(DxfDrawing& collected, uint64_t fileBytes, const std::function<void(const DxfEntity&)>& drawEntity)
        : drawing(collected), drawNow(drawEntity), countRoom(fileBytes / kBytesPerCounted)
    {}

    void processCodeValuePair(unsigned int code, const std::string& value) override
    {
        drawing.garment.Feed(static_cast<int>(code), value);
        CheckCount(code, value);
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
        const auto number = [&value] { return std::atof(value.c_str()); };
        switch (code) {
        case 2: now.name = value; break;
        case 70: now.flags = std::atoi(value.c_str()); break;
        case 51: now.oblique = number(); break;
        case 10: now.point[0] = number(); break;
        case 20: now.point[1] = number(); break;
        case 11: now.point[2] = number(); break;
        case 21: now.point[3] = number(); break;
        case 40:
            now.mtext[0] = number();
            now.hasHeight = true;
            break;
        case 41: now.mtext[1] = number(); break;
        case 44: now.mtext[2] = number(); break;
        case 71: now.mtext[3] = number(); break;
        case 50: now.mtext[4] = number(); break;
        default: break;
        }
    }

    void setVariableInt(const std::string& key, int value, int) override
    {
        if (key == "$INSUNITS") drawing.insunits = value;
    }
    void setVariableString(const std::string& key, const std::string& value, int) override
    {
        if (key == "$ACADVER") textDecoder.SetVersion(value);
    }

    void addBlock(const DL_BlockData& data) override
    {
        // A block defined again drops its entities: nothing may still point into them.
        openPolyline = openSpline = openLeader = nullptr;
        DxfBlock& b = drawing.blocks[data.name];
        b.entities.clear();
        b.baseX = data.bpx;
        b.baseY = data.bpy;
        container = &b.entities;
        inBlock = true;
    }
    void endBlock() override
    {
        container = &drawing.model;
        inBlock = false;
    }

    void addLine(const DL_LineData& d) override
    {
        DxfEntity e;
        e.vertices = {{d.x1, d.y1, 0.0}, {d.x2, d.y2, 0.0}};
        Store(std::move(e), false);
    }
    void addArc(const DL_ArcData& d) override { AddArc(d.cx, d.cy, d.radius, d.angle1, d.angle2); }
    // A circle is the arc all the way round.
    void addCircle(const DL_CircleData& d) override { AddArc(d.cx, d.cy, d.radius, 0.0, 360.0); }
    void addEllipse(const DL_EllipseData& d) override
    {
        DxfEntity e;
        e.kind = DxfEntity::Ellipse;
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
        DxfEntity e;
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
        DxfEntity e;
        e.kind = DxfEntity::Spline;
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
        DxfEntity e;
        e.kind = DxfEntity::Insert;
        e.insert = lastInsert = drawing.garment.EndedInsert();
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
        if (DxfEntity* text = AddText(d)) text->insert = lastInsert;
    }
    // Notch and drill hole points; other points are not drawn.
    void addPoint(const DL_PointData& d) override
    {
        const GarmentRole role = GarmentRoleOfLayer(getAttributes().getLayer());
        if (role != GarmentRole::DrillHole && !IsNotchRole(role)) return;
        DxfEntity e;
        e.kind = DxfEntity::Point;
        e.x = d.x;
        e.y = d.y;
        e.angle = ended.mtext[4];
        Store(std::move(e), false);
    }
    void addMTextChunk(const std::string& chunk) override { mtextChunks += chunk; }
    void addMText(const DL_MTextData& d) override
    {
        DxfEntity e;
        e.kind = DxfEntity::MText;
        e.text = textDecoder.MText(mtextChunks + d.text);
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
    void addLeader(const DL_LeaderData&) override { openLeader = Store(DxfEntity{}, false); }
    void addLeaderVertex(const DL_LeaderVertexData& d) override
    {
        if (openLeader) openLeader->vertices.push_back({d.x, d.y, 0.0});
    }

    void endEntity() override {}

private:
    // dxflib makes room for a SPLINE's knots, control and fit points, an LWPOLYLINE's and a
    // LEADER's vertices as their count groups say, before any of them is read, and then hands over
    // that many. It sees each group after this adapter: a count is let through only while the
    // counts of the whole file stay within what its bytes could hold.
    void CheckCount(unsigned int code, const std::string& value)
    {
        if (code == 0 || code == 9) dxflibType = value; // what dxflib takes the groups after for
        const bool counts = (code >= 72 && code <= 74 && dxflibType == "SPLINE") ||
                            (code == 90 && dxflibType == "LWPOLYLINE") || (code == 76 && dxflibType == "LEADER");
        if (!counts) return;
        const long asked = std::strtol(value.c_str(), nullptr, 10);
        const int taken = static_cast<int>(asked); // as dxflib converts it
        if (taken <= 0) return;
        counted += static_cast<uint64_t>(taken);
        if (counted > countRoom) throw ReadRefused(TooLarge(static_cast<uint64_t>(asked)));
    }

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
    DxfEntity* Store(DxfEntity&& e, bool objectCoordinates)
    {
        openPolyline = openSpline = openLeader = nullptr;
        const DL_Attributes own = getAttributes();
        if (!inBlock && own.isInPaperSpace()) return nullptr;
        if (objectCoordinates) e.ocs = ObjectToWorld(getExtrusion());
        e.role = GarmentRoleOfLayer(own.getLayer());
        // The model-space entity before this one is complete now: it is drawn and let go, unless
        // it waits for the blocks (an insert, a dimension), which keeps all after it waiting too,
        // or the file reads as a garment pattern, which is drawn once it is read whole.
        if (!inBlock && drawNow && !drawing.garment.Recognised() && drawing.model.size() == 1 &&
            drawing.model.front().kind != DxfEntity::Insert && drawing.model.front().kind != DxfEntity::Dimension) {
            drawNow(drawing.model.front());
            drawing.model.clear();
        }
        container->push_back(std::move(e));
        return &container->back();
    }

    void AddArc(double cx, double cy, double radius, double startDegrees, double endDegrees)
    {
        DxfEntity e;
        e.kind = DxfEntity::Arc;
        e.cx = cx;
        e.cy = cy;
        e.radius = radius;
        e.start = startDegrees;
        e.end = endDegrees;
        Store(std::move(e), true);
    }

    DxfEntity* AddText(const DL_TextData& d)
    {
        DxfEntity e;
        e.kind = DxfEntity::Text;
        std::string raw = d.text;
        // Blanks around the text take no room, as in the classic reading.
        const size_t first = raw.find_first_not_of(' ');
        raw = first == std::string::npos ? std::string() : raw.substr(first, raw.find_last_not_of(" \r\n") - first + 1);
        e.text = textDecoder.Text(raw);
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
        DxfEntity e;
        e.kind = DxfEntity::Dimension;
        e.name = ended.name;
        Store(std::move(e), false);
    }

    template <class Quad>
    void AddQuad(const Quad& d, bool objectCoordinates)
    {
        // SOLID and TRACE list their corners in a Z order: 1, 2, 4, 3 is the outline.
        DxfEntity e;
        e.closed = true;
        const int order[4] = {0, 1, 3, 2};
        for (int i = 0; i < 4; ++i) {
            const int k = objectCoordinates ? order[i] : i;
            e.vertices.push_back({d.x[k], d.y[k], 0.0});
        }
        Store(std::move(e), objectCoordinates);
    }

    DxfDrawing& drawing;
    // When set, model-space entities are handed over as soon as they are complete instead of
    // being kept to the end (see Store).
    const std::function<void(const DxfEntity&)>& drawNow;
    DxfTextDecoder textDecoder;
    std::vector<DxfEntity>* container = &drawing.model;
    bool inBlock = false;
    DxfEntity* openPolyline = nullptr;
    DxfEntity* openSpline = nullptr;
    DxfEntity* openLeader = nullptr;
    int polylineFlags = 0;
    int lastInsert = -1;
    std::string mtextChunks;
    Extra now, ended;
    std::string dxflibType;
    uint64_t countRoom;
    uint64_t counted = 0;
};

// Numbers are read with the C locale's dot, and the C library's locale (which the interface
// language set) is put back, also when the read is given up.
class LocaleForDxflib {
public:
    LocaleForDxflib() : saved(CLocaleName()), global(std::locale::global(std::locale::classic())) {}
    ~LocaleForDxflib()
    {
        std::locale::global(global);
        std::setlocale(LC_ALL, saved.c_str());
    }
    LocaleForDxflib(const LocaleForDxflib&) = delete;
    LocaleForDxflib& operator=(const LocaleForDxflib&) = delete;

private:
    static std::string CLocaleName()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        return current ? current : "C";
    }

    std::string saved;
    std::locale global;
};

// dxflib's reading of a file, group by group, from a file this reader holds: the collector may
// give the read up between any two groups, and the file is closed all the same.
void ReadGroups(FILE* file, Collector& collected)
{
    const LocaleForDxflib locale;
    DL_Dxf dxf;
    // Reading a stream with nothing in it sets dxflib's reading state up as for a new file.
    std::stringstream nothing;
    dxf.in(nothing, &collected);
    while (dxf.readDxfGroups(file, &collected)) {}
}

} // namespace

void CollectDxf(FILE* file, uint64_t fileBytes, DxfDrawing& drawing,
                const std::function<void(const DxfEntity&)>& drawNow)
{
    Collector collector(drawing, fileBytes, drawNow);
    ReadGroups(file, collector);
}

} // namespace vellum
