/*
 * Shows a polyline drawing on an OpenGL canvas, either as it is (the browser kind) or cut into
 * blocks laid along a white paper band (the plot kind), where the mouse also zooms and pans.
 * SetDrawing takes a drawing, ShowDrawing counts its blocks and resets the view, and Render clears
 * the window, replays the picture and adds the block boundaries. The picture is kept as display
 * lists keyed by detail level; they hold for one drawing and one block grid and must be deleted
 * when either changes. GL calls need a successful MakeCurrent first.
 */
#include "ui/plotterview.h"

#include "model/block_cutter.h"
#include "model/plot_size.h"
#include "model/units.h"
#include "preview/view_detail.h"
#include "ui/polyline_draw.h"
#include "ui/ui_context.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include <GL/gl.h>
#include <GL/glu.h>

using vellum::BlockBoundaries;
using vellum::BlockCutter;
using vellum::BlockGrid;
using vellum::BlockLengthUnits;
using vellum::BlockWidthUnits;
using vellum::CheckPlotSize;
using vellum::DetailLevel;
using vellum::DetailTolerance;
using vellum::DrawLineStrips;
using vellum::DrawLineVertices;
using vellum::MeasureDrawing;
using vellum::PaperWidthUnits;
using vellum::PreviewKind;
using vellum::ThinnedPicture;
using vellum::UiContext;
using vellum::UnitRect;
using vellum::ViewTransform;
using vellum::WorldPoint;
using vellum::WorldRect;

namespace {

// A left-drag shorter than this zooms nothing; a right-drag moves in steps longer than the other.
constexpr float ZOOM_DRAG_PIXELS = 10;
constexpr float PAN_DRAG_PIXELS = 5;
// Dash patterns: block boundaries and the rubber band.
constexpr GLushort BLOCK_DASHES = 0xFFBB;
// OpenGL reads the pattern from its lowest bit: two pixels off, six on, twice in 16.
constexpr GLushort BAND_DASHES = 0xFCFC;

float PixelDistance(const wxPoint& a, const wxPoint& b)
{
    return Distance(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
}

} // namespace

wxIMPLEMENT_CLASS(CPlotterView, wxGLCanvas);

wxBEGIN_EVENT_TABLE(CPlotterView, wxGLCanvas)
    EVT_PAINT(CPlotterView::OnPaint)
    EVT_ERASE_BACKGROUND(CPlotterView::OnEraseBackground)
    EVT_SIZE(CPlotterView::OnSize)
    EVT_ENTER_WINDOW(CPlotterView::OnEnter)
    EVT_LEFT_DOWN(CPlotterView::OnLeftDown)
    EVT_LEFT_UP(CPlotterView::OnLeftUp)
    EVT_LEFT_DCLICK(CPlotterView::OnLeftDClick)
    EVT_RIGHT_DOWN(CPlotterView::OnRightDown)
    EVT_RIGHT_DCLICK(CPlotterView::OnRightDClick)
    EVT_MOTION(CPlotterView::OnMotion)
    EVT_MOUSEWHEEL(CPlotterView::OnWheel)
wxEND_EVENT_TABLE()

CPlotterView::CPlotterView(UiContext& ui, wxWindow* parent, PreviewKind kindMade)
    : wxGLCanvas(parent, wxID_ANY, nullptr, wxDefaultPosition, wxDefaultSize,
                 wxCLIP_SIBLINGS | wxCLIP_CHILDREN | wxSTATIC_BORDER | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE,
                 "GLCanvas"),
      uiContext(ui), kind(kindMade)
{
    SetFont(uiContext.GetInterfaceFont());
    context = std::make_unique<wxGLContext>(this);
    // Fails harmlessly while the window is not yet on screen; glReady then stays false and the GL
    // state is set by the first call that succeeds.
    MakeCurrent();
}

// The lists must go here, while the context member still exists.
CPlotterView::~CPlotterView() { DeletePictureLists(); }

// Returns false when there is no usable context or the window is not on screen, and callers then
// skip their GL work. The blending and smoothing state belongs to the context, so setting it once
// is enough.
bool CPlotterView::MakeCurrent()
{
    if (!context || !context->IsOK() || !IsShownOnScreen()) return false;
    if (!context->SetCurrent(*this)) return false;
    if (!glReady) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_POINT_SMOOTH_HINT, GL_DONT_CARE);
        glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
        glLineWidth(1);
        glReady = true;
    }
    return true;
}

// At zoom 1 the paper width fills the window height, and the visible length follows the window's
// proportions. With a paper width of 1000 units and a window of 800 by 400 pixels, x runs from 0
// to 2000 and y from 0 to 1000.
void CPlotterView::SetupProjection()
{
    const wxSize size = GetClientSize();
    // A window squeezed to no height would otherwise divide by zero below.
    const int h = std::max(size.y, 1);
    const double paper = PaperWidthUnits(uiContext.GetSettings());
    glViewport(0, 0, size.x, size.y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, paper * size.x / h, 0, paper);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// OpenGL applies the last matrix call to a vertex first, so a point is scaled and then moved:
// world * zoom + pan. The pan is therefore in projection units, not affected by the zoom; swapping
// the two calls would change its meaning.
void CPlotterView::ApplyView()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(view.panX, view.panY, 0);
    glScalef(view.zoom, view.zoom, 1);
}

bool CPlotterView::ScreenToWorld(int x, int y, double& wx, double& wy)
{
    // Callers that ignore the result still get defined coordinates when the context cannot be made
    // current.
    wx = wy = 0;
    if (!MakeCurrent()) return false;
    // The scene drawn next relies on the projection and the view being in place.
    SetupProjection();
    ApplyView();
    const wxSize size = GetClientSize();
    const WorldPoint p = ::ScreenToWorld(view, PaperWidthUnits(uiContext.GetSettings()), size.x, size.y, x, y);
    wx = p.x;
    wy = p.y;
    return true;
}

void CPlotterView::DrawScene()
{
    if (kind == PreviewKind::kBrowser)
        glClearColor(1, 1, 1, 1);
    else
        glClearColor(144 / 255.0f, 144 / 255.0f, 144 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (kind == PreviewKind::kPlot) {
        // The paper: a white band as wide as the window, as high as the paper width.
        double x0 = 0, y0 = 0;
        // Besides finding the left edge, this call loads the projection for the current paper
        // width, which the band and the picture after it depend on.
        ScreenToWorld(0, 0, x0, y0);
        const wxSize size = GetClientSize();
        const double paper = PaperWidthUnits(uiContext.GetSettings());
        // The visible length at zoom 1, divided by the zoom: paper 1000, window 800 by 400 and
        // zoom 2 give 1000 units.
        const double width = paper * size.x / (view.zoom * std::max(size.y, 1));
        ApplyView();
        glColor3f(1, 1, 1);
        glRectd(x0, 0, x0 + width, paper);
    } else {
        ApplyView();
    }
}

// The level follows from the world units one pixel covers: paper 1000, height 500 and zoom 2 give
// 1 unit a pixel. Panning leaves it unchanged.
int CPlotterView::CurrentDetailLevel() const
{
    const int h = std::max(GetClientSize().y, 1);
    return DetailLevel(PaperWidthUnits(uiContext.GetSettings()) / (view.zoom * h));
}

// Joins the block size of the current settings with the counts ShowDrawing stored, so a changed
// block size shows up as a different grid in ReplayPicture.
BlockGrid CPlotterView::CurrentBlockGrid() const
{
    const PlotterSettings& settings = uiContext.GetSettings();
    return {BlockLengthUnits(settings), BlockWidthUnits(settings), stripCount, blocksPerStrip};
}

// A null argument asks for full detail; otherwise the vertices given are drawn as they stand,
// already laid out for the plot kind.
void CPlotterView::DrawPicture(const std::vector<float>* coarse)
{
    glColor3f(1, 0, 0);
    if (coarse) {
        DrawLineVertices(*coarse);
    } else if (kind == PreviewKind::kBrowser) {
        DrawLineStrips(drawing);
    } else {
        // Full detail: every block cut out and laid along the paper, a line strip a piece.
        const BlockGrid grid = CurrentBlockGrid();
        const BlockCutter cutter(drawing, grid.blockLengthUnits, grid.blockWidthUnits, grid.blocksPerStrip);
        cutter.ForEachPiece(grid.stripCount, [&grid](int k, CPolylineArray& pieces) {
            // With 3 blocks a strip, block 4 belongs to strip 1: its pieces move 3 block lengths
            // along the paper and one block width down, so the strips follow one another on the
            // same band. The products are formed in 64 bits and saturated, since they could
            // overflow an int.
            const int strip = k / grid.blocksPerStrip;
            pieces.Translate(vellum::SaturateToUnit(int64_t{strip} * grid.blocksPerStrip * grid.blockLengthUnits),
                             vellum::SaturateToUnit(-int64_t{strip} * grid.blockWidthUnits));
            DrawLineStrips(pieces);
        });
    }
}

// Drawn anew for each frame rather than recorded, because the boundaries chosen depend on the pan
// and zoom.
void CPlotterView::DrawBlockBoundaries()
{
    if (kind == PreviewKind::kBrowser) return;
    const BlockGrid grid = CurrentBlockGrid();
    // Only those in the window, at most one a pixel column: the cost follows the window.
    const wxSize size = GetClientSize();
    const double paper = PaperWidthUnits(uiContext.GetSettings());
    const double fromX = ::ScreenToWorld(view, paper, size.x, size.y, 0, 0).x;
    const double toX = ::ScreenToWorld(view, paper, size.x, size.y, size.x, 0).x;
    const std::vector<int64_t> boundaries = BlockBoundaries(int64_t{grid.stripCount} * grid.blocksPerStrip,
                                                            grid.blockLengthUnits, fromX, toX, std::max(size.x, 1));
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, BLOCK_DASHES);
    glColor3f(0, 0, 1);
    glBegin(GL_LINES);
    for (int64_t x : boundaries) {
        glVertex2d(static_cast<double>(x), 0);
        glVertex2d(static_cast<double>(x), grid.blockWidthUnits);
    }
    glEnd();
    // Stippling is context state; left on, it would dash the picture in the next frame.
    glDisable(GL_LINE_STIPPLE);
}

// Needs the view matrix loaded, as DrawScene does: a list holds world coordinates and is placed by
// the matrix in force when it is called. Panning, or zooming within one detail level, thus replays
// the same list.
void CPlotterView::ReplayPicture()
{
    // The browser's picture does not depend on the blocks.
    if (kind == PreviewKind::kPlot && CurrentBlockGrid() != pictureGrid) DeletePictureLists();
    const int level = CurrentDetailLevel();
    const auto found = pictureLists.find(level);
    if (found != pictureLists.end()) {
        glCallList(found->second);
        return;
    }
    // Each level is recorded the first time the view needs it, then only replayed. A coarse level
    // is drawn from its thinned, snapped segments (line_picture.h).
    std::vector<float> coarse;
    if (level > 0) {
        const int32_t tolerance = DetailTolerance(level);
        coarse = (kind == PreviewKind::kBrowser ? ThinnedPicture(drawing, tolerance)
                                                : LaidOutPicture(drawing, CurrentBlockGrid(), tolerance))
                     .TakeVertices();
    }
    // Recorded, then replayed: the software renderer draws a list faster than it draws the
    // arrays while recording them.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    DrawPicture(level > 0 ? &coarse : nullptr);
    glEndList();
    glCallList(list);
    pictureLists[level] = list;
    // The grid the plot's lists were made for. A mismatch drops the whole map above, so lists of
    // different grids are not mixed.
    pictureGrid = CurrentBlockGrid();
}

void CPlotterView::DeletePictureLists()
{
    // Lists belong to this canvas's context; without it they are left to go with the context.
    if (MakeCurrent())
        for (const auto& entry : pictureLists) glDeleteLists(entry.second, 1);
    // Cleared even if the context was not available, so that an old list cannot be replayed for a
    // new picture.
    pictureLists.clear();
}

// The order matters: DrawScene clears the window and loads the view, then the picture goes over
// the paper and the boundaries over the picture.
void CPlotterView::Render()
{
    if (!MakeCurrent()) return;
    DrawScene();
    ReplayPicture();
    DrawBlockBoundaries();
    glFlush();
    SwapBuffers();
}

void CPlotterView::SetCaption(const wxString& name)
{
    if (kind == PreviewKind::kBrowser) return;
    if (captionReport) captionReport(name);
}

void CPlotterView::Empty()
{
    SetCaption(wxEmptyString);
    fileName.clear();
    drawing.Clear();
    view = ViewTransform();
    stripCount = blocksPerStrip = 0;
    // Must come before Render, which would otherwise replay the picture of the drawing just
    // cleared, as the lists are not tied to its contents.
    DeletePictureLists();
    Render();
}

// Works on the drawing already held; the name serves for the caption and for a later
// ApplySettings. An empty name drops the drawing through Empty.
void CPlotterView::ShowDrawing(const wxString& name)
{
    wxBusyCursor busy;
    if (name.empty()) {
        Empty();
        return;
    }
    SetCaption(name);
    view = ViewTransform();
    fileName = name;
    stripCount = blocksPerStrip = 0;
    // A drawing no plotter can take is shown without blocks: it has none to plot, and its row says why.
    const PlotterSettings& settings = uiContext.GetSettings();
    if (kind == PreviewKind::kPlot) {
        const vellum::DrawingSize size = MeasureDrawing(drawing, BlockWidthUnits(settings), BlockLengthUnits(settings));
        // Within the limits, the counts are small.
        if (!CheckPlotSize(drawing, size, settings)) {
            stripCount = static_cast<int>(size.stripCount);
            blocksPerStrip = static_cast<int>(size.blocksPerStrip);
        }
    }
    // The picture is recorded at the fitted zoom only: the frame at zoom 1 would be replaced at once.
    if (drawing.GetCount() > 0 && MakeCurrent())
        FitToWindow();
    else
        Render();
}

void CPlotterView::SetDrawing(const wxString& name, CPolylineArray shown, const wxString& trouble)
{
    // Another drawing can have the same block grid, which ReplayPicture would not notice, so the
    // old lists are deleted here.
    DeletePictureLists();
    drawing = std::move(shown);
    ShowDrawing(name);
    // Comes after ShowDrawing, which sets the caption to the bare name.
    if (!name.empty() && !trouble.empty()) SetCaption(wxString::Format(_("%s: %s"), name, trouble));
}

// Counts the blocks again under the current settings and gives up any zoom or pan. With nothing
// shown, the empty name leads to Empty.
void CPlotterView::ApplySettings() { ShowDrawing(fileName); }

// Both callers check MakeCurrent first, since a failed ScreenToWorld would give FitRect a visible
// area of 0 by 0.
void CPlotterView::FitBounds(const WorldRect& rect)
{
    // Reset first, so that the window's top right corner is measured at zoom 1, not in the view
    // being replaced.
    view = ViewTransform();
    double vx = 0, vy = 0;
    ScreenToWorld(GetClientSize().x, 0, vx, vy);
    view = FitRect(rect, vx, vy, kind == PreviewKind::kPlot);
    Render();
}

void CPlotterView::FitToWindow()
{
    if (!MakeCurrent() || drawing.GetCount() == 0) return;
    WorldRect rect;
    if (kind == PreviewKind::kBrowser) {
        const UnitRect bounds = drawing.Bounds();
        rect = {double(bounds.minX), double(bounds.minY), double(bounds.maxX), double(bounds.maxY)};
    } else {
        const PlotterSettings& settings = uiContext.GetSettings();
        // The plot is fitted to its laid-out strips, not to the drawing's bounds: 2 strips of 3
        // blocks, each 100 units long, give 600.
        rect.maxX = double(blocksPerStrip) * stripCount * BlockLengthUnits(settings);
        rect.maxY = BlockWidthUnits(settings);
    }
    FitBounds(rect);
}

// The corners may come in any order, so a drag in any direction selects the same rectangle.
void CPlotterView::ZoomToRect(double x1, double y1, double x2, double y2)
{
    if (!MakeCurrent()) return;
    FitBounds({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

// Redraws the whole frame under the band, as the back buffer's contents cannot be relied on after
// a swap. This also removes the band of the previous mouse move.
void CPlotterView::DrawRubberBand(const wxPoint& a, const wxPoint& b)
{
    if (!MakeCurrent()) return;
    double ax, ay, bx, by;
    ScreenToWorld(a.x, a.y, ax, ay);
    ScreenToWorld(b.x, b.y, bx, by);
    DrawScene();
    ReplayPicture();
    DrawBlockBoundaries();
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, BAND_DASHES);
    glColor3f(0, 0, 0);
    glBegin(GL_LINE_LOOP);
    glVertex2d(ax, ay);
    glVertex2d(bx, ay);
    glVertex2d(bx, by);
    glVertex2d(ax, by);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glFlush();
    SwapBuffers();
}

void CPlotterView::OnPaint(wxPaintEvent&)
{
    // A paint handler must create this even though OpenGL does the drawing; on Windows the area
    // would otherwise stay invalid and paint events would keep coming.
    wxPaintDC dc(this);
    Render();
}

// Handling the event without Skip keeps the default erase from running, which would flicker.
void CPlotterView::OnEraseBackground(wxEraseEvent&)
{
    // Every pixel is painted by Render.
}

// Only the projection is updated; the repaint comes from wxFULL_REPAINT_ON_RESIZE.
void CPlotterView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (!MakeCurrent()) return;
    SetupProjection();
    glFlush();
}

void CPlotterView::OnEnter(wxMouseEvent& event)
{
    if (kind == PreviewKind::kBrowser) return;
    event.Skip();
    // On some platforms wheel events go to the focused window, so the wheel works as soon as the
    // pointer enters.
    SetFocus();
}

void CPlotterView::OnLeftDown(wxMouseEvent& event)
{
    if (kind == PreviewKind::kBrowser) return;
    // With the mouse captured, the button's release arrives here even if the pointer has left the
    // window.
    if (!HasCapture()) CaptureMouse();
    event.Skip();
    if (event.RightIsDown()) return;
    dragStart = event.GetPosition();
}

void CPlotterView::OnLeftUp(wxMouseEvent& event)
{
    if (kind == PreviewKind::kBrowser) return;
    if (HasCapture()) ReleaseMouse();
    event.Skip();
    if (event.RightIsDown()) return;
    if (PixelDistance(event.GetPosition(), dragStart) > ZOOM_DRAG_PIXELS) {
        double x1, y1, x2, y2;
        ScreenToWorld(dragStart.x, dragStart.y, x1, y1);
        ScreenToWorld(event.GetX(), event.GetY(), x2, y2);
        ZoomToRect(x1, y1, x2, y2);
    } else {
        // Too short a drag to zoom; a plain frame clears away any rubber band.
        Render();
    }
}

void CPlotterView::OnLeftDClick(wxMouseEvent& event)
{
    if (kind == PreviewKind::kBrowser) return;
    event.Skip();
    FitToWindow();
}

void CPlotterView::OnRightDown(wxMouseEvent& event)
{
    if (kind == PreviewKind::kBrowser) return;
    SetFocus();
    event.Skip();
    if (event.LeftIsDown()) return;
    dragStart = event.GetPosition();
}

void CPlotterView::OnRightDClick(wxMouseEvent& event)
{
    if (kind == PreviewKind::kBrowser) return;
    event.Skip();
    view = ViewTransform();
    Render();
}

void CPlotterView::OnMotion(wxMouseEvent& event)
{
    if (kind == PreviewKind::kBrowser) return;
    event.Skip();
    double wx, wy;
    ScreenToWorld(event.GetX(), event.GetY(), wx, wy);
    if (pointerReport) pointerReport(static_cast<float>(wx), static_cast<float>(wy), view.zoom);

    const wxPoint pointer = event.GetPosition();
    // The right button is tested first, so with both held the view pans and no band is drawn.
    if (event.RightIsDown() && PixelDistance(pointer, dragStart) > PAN_DRAG_PIXELS) {
        double sx, sy;
        ScreenToWorld(dragStart.x, dragStart.y, sx, sy);
        DragPan(view, sx, sy, wx, wy);
        Render();
        // The view has now taken up this step; keeping the old start would apply it again. Shorter
        // moves leave the start alone and add up until they pass the threshold.
        dragStart = pointer;
    } else if (event.LeftIsDown()) {
        if (PixelDistance(pointer, dragStart) > ZOOM_DRAG_PIXELS)
            DrawRubberBand(dragStart, pointer);
        else
            Render();
    }
}

void CPlotterView::OnWheel(wxMouseEvent& event)
{
    if (kind == PreviewKind::kBrowser || !MakeCurrent()) return;
    double wx, wy;
    // Taken before the zoom changes, so WheelZoom gets the pointer's position in the old view.
    ScreenToWorld(event.GetX(), event.GetY(), wx, wy);
    WheelZoom(view, event.GetWheelRotation(), wx, wy);
    Render();

    // The pointer report follows the new zoom.
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(this);
    motion.SetId(GetId());
    motion.SetPosition(event.GetPosition());
    // Handled at once by OnMotion, which converts the position with the new view. The event made
    // here has no button down, so it neither pans nor draws a band.
    GetEventHandler()->ProcessEvent(motion);
}
