#pragma once
// The OpenGL preview of one drawing, handed to it by whoever read it. The browser preview shows
// the drawing as it is, on white, and ignores the mouse; the plot preview shows it cut into print
// blocks laid end to end along the paper, lets the operator zoom and pan, and reports the file it
// shows and the pointer to whoever asked for them.
#include "model/polyline.h"
#include "preview/line_picture.h"
#include "preview/view_transform.h"

#include <wx/glcanvas.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vellum {
class UiContext;

// What a preview is for: told when it is made, never changed.
enum class PreviewKind {
    kBrowser,
    kPlot,
};
} // namespace vellum

class CPlotterView : public wxGLCanvas {
    wxDECLARE_CLASS(CPlotterView);
    wxDECLARE_EVENT_TABLE();

public:
    // Drawings are cut into blocks, and the paper sized, by the settings of ui, which must outlive
    // the view.
    CPlotterView(vellum::UiContext& ui, wxWindow* parent, vellum::PreviewKind kind);
    ~CPlotterView() override;

    // As the plot view only: the name of each file shown (empty when the view is emptied), and
    // the pointer in plotter units with the zoom at each move of the mouse and of the wheel.
    using CaptionReport = std::function<void(const wxString& name)>;
    using PointerReport = std::function<void(float x, float y, float zoom)>;
    void SetCaptionReport(CaptionReport report) { captionReport = std::move(report); }
    void SetPointerReport(PointerReport report) { pointerReport = std::move(report); }

    // Shows a drawing the caller has read, turned and mirrored, under its file name, fitted to the
    // window; an empty name empties the view. The plot preview's caption report gets the name,
    // followed by trouble (why the file was not read whole) where there is any.
    void SetDrawing(const wxString& name, CPolylineArray shown, const wxString& trouble = wxString());
    // Lets the drawing go before the caller reads the next one, so that two are never held at
    // once; the picture stays on screen until the next is shown.
    void ReleaseDrawing() { drawing.Clear(); }
    // Shows the drawing again after the settings may have changed: the blocks are counted anew and
    // the drawing fitted; its picture is cut again only where the block layout changed.
    void ApplySettings();
    wxString GetFileName() const { return fileName; }
    const CPolylineArray& GetDrawing() const { return drawing; }

    // Draws the scene and shows it. The picture of each detail level is cut once for a drawing
    // and block layout, then replayed.
    void Render();
    void FitToWindow();
    void ZoomToRect(double x1, double y1, double x2, double y2);
    // Window pixels to world (plotter units); false while there is no OpenGL context.
    bool ScreenToWorld(int x, int y, double& wx, double& wy);

    const vellum::ViewTransform& GetView() const { return view; }
    int GetStripCount() const { return stripCount; }
    int GetBlocksPerStrip() const { return blocksPerStrip; }

private:
    // Makes the context current; false while the canvas is not on screen.
    bool MakeCurrent();
    void SetupProjection();
    void ApplyView();
    void DrawScene();
    int CurrentDetailLevel() const;
    vellum::BlockGrid CurrentBlockGrid() const;
    // Draws the picture: the segments of a coarse detail level (view_detail.h), or with none given
    // the full drawing.
    void DrawPicture(const std::vector<float>* coarse);
    // The dashed boundaries of the blocks in the window, drawn over the picture at every frame.
    void DrawBlockBoundaries();
    // Replays the list of the detail the current zoom needs, recording it the first time.
    void ReplayPicture();
    void DeletePictureLists();
    // Shows the drawing held under name (caption, blocks, fit); empty names empty the view.
    void ShowDrawing(const wxString& name);
    void Empty();
    void SetCaption(const wxString& name);
    void FitBounds(const vellum::WorldRect& rect);
    void DrawRubberBand(const wxPoint& a, const wxPoint& b);

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);

    vellum::UiContext& uiContext;
    const vellum::PreviewKind kind;
    CaptionReport captionReport;
    PointerReport pointerReport;
    vellum::ViewTransform view;
    // The picture's display lists by detail level, for the drawing laid out in pictureGrid; all of
    // them go when either changes.
    std::map<int, unsigned int> pictureLists;
    vellum::BlockGrid pictureGrid;
    wxPoint dragStart;
    wxString fileName;
    CPolylineArray drawing;
    int stripCount = 0;
    int blocksPerStrip = 0;

    std::unique_ptr<wxGLContext> context;
    bool glReady = false;
};
