#pragma once
// The OpenGL preview of one drawing. In browser mode it shows the file as it is, on white, and
// ignores the mouse; as the plot view it shows the drawing cut into print blocks laid end to end
// along the paper, lets the operator zoom and pan, and reports the file it shows and the pointer
// to whoever asked for them.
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
}

class CPlotterView : public wxGLCanvas {
    wxDECLARE_CLASS(CPlotterView);
    wxDECLARE_EVENT_TABLE();

public:
    // Files come from the plot folder of ui, read as it reads them, and are cut into blocks by
    // its settings; ui must outlive the view.
    CPlotterView(vellum::UiContext& ui, wxWindow* parent);
    ~CPlotterView() override;

    void SetBrowserMode(bool on) { browserMode = on; }
    bool IsBrowserMode() const { return browserMode; }

    // As the plot view only: the name of each file shown (empty when the view is emptied), and
    // the pointer in plotter units with the zoom at each move of the mouse and of the wheel.
    using CaptionReport = std::function<void(const wxString& name)>;
    using PointerReport = std::function<void(float x, float y, float zoom)>;
    void SetCaptionReport(CaptionReport report) { captionReport = std::move(report); }
    void SetPointerReport(PointerReport report) { pointerReport = std::move(report); }

    // Loads the plot folder's file name, turned and mirrored as asked; an empty name empties the view.
    void SetFile(const wxString& name, bool rotate, bool mirror);
    // Shows a drawing the caller has already loaded and transformed, under the file name name.
    void SetDrawing(const wxString& name, CPolylineArray shown);
    wxString GetFileName() const { return fileName; }
    const CPolylineArray& GetDrawing() const { return drawing; }

    // Draws the scene and shows it; rebuild first records the drawing's picture again.
    void Render(bool rebuild);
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
    void ShowDrawing(const wxString& name, CPolylineArray shown);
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
    CaptionReport captionReport;
    PointerReport pointerReport;
    vellum::ViewTransform view;
    // The picture's display lists by detail level; all of them go when the picture changes.
    std::map<int, unsigned int> pictureLists;
    wxPoint dragStart;
    bool browserMode = false;
    wxString fileName;
    CPolylineArray drawing;
    int stripCount = 0;
    int blocksPerStrip = 0;

    std::unique_ptr<wxGLContext> context;
    bool glReady = false;
};
