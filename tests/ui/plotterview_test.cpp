#include "support/main_frame_fixture.h"
#include "support/plot_folder.h"
#include "ui/plot_list_view.h"
#include "ui/plotterview.h"

#include <wx/statusbr.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

using vellum::PaperWidthUnits;
using vellum::ViewTransform;

namespace {

// The plot preview of a real window, drawn by the system's OpenGL (a software renderer under Xvfb).
class PlotViewTest : public MainFrameTest {
protected:
    PlotViewTest()
    {
        folder.Write("marker.plt", TwoStripMarkerPlt());
        folder.Write("small.plt", RectanglePlt(1000, 500));
    }
    wxString PlotFolder() const override { return folder.path.string(); }

    void SetUp() override
    {
        MainFrameTest::SetUp();
        view = frame->GetPlotView();
        ASSERT_TRUE(WaitFor([this] { return view->IsShownOnScreen() && view->GetClientSize().y > 100; }));
    }

    double Paper() const { return PaperWidthUnits(context.settings); }
    // Window pixel column and row (from the bottom) where a world point is shown.
    double PixelX(double x) const { return (view->GetView().panX + view->GetView().zoom * x) * Height() / Paper(); }
    double PixelY(double y) const { return (view->GetView().panY + view->GetView().zoom * y) * Height() / Paper(); }
    int Width() const { return view->GetClientSize().x; }
    int Height() const { return view->GetClientSize().y; }

    // The frame just shown, bottom row first, three bytes a pixel. The software renderer keeps
    // the back buffer's content across the swap, so it is read from there.
    std::vector<unsigned char> ReadFrame()
    {
        view->Render();
        std::vector<unsigned char> pixels(static_cast<size_t>(Width()) * Height() * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Width(), Height(), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    const unsigned char* Pixel(const std::vector<unsigned char>& image, int x, int y) const
    {
        return &image[(static_cast<size_t>(y) * Width() + x) * 3];
    }
    static bool Blue(const unsigned char* p) { return p[2] > 150 && p[0] < 110 && p[1] < 110; }
    // Rows of the column (and its neighbours) between the rows given that show blue.
    int BlueRows(const std::vector<unsigned char>& image, double column, int fromRow, int toRow) const
    {
        int rows = 0;
        const int x = static_cast<int>(std::lround(column));
        for (int y = fromRow; y <= toRow; ++y) {
            bool blue = false;
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < Width()) blue = blue || Blue(Pixel(image, x + dx, y));
            rows += blue;
        }
        return rows;
    }

    void Send(wxEventType type, int x, int y, bool left = false, bool right = false, int wheel = 0)
    {
        wxMouseEvent mouse(type);
        mouse.m_x = x;
        mouse.m_y = y;
        mouse.m_leftDown = left;
        mouse.m_rightDown = right;
        mouse.m_wheelRotation = wheel;
        mouse.m_wheelDelta = 120;
        mouse.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(mouse);
    }

    TempPlotFolder folder;
    CPlotterView* view = nullptr;
};

TEST_F(PlotViewTest, TwoStripsOfThreeBlocksLieInOneRowWithDashedBoundaries)
{
    ShowFile(view, "marker.plt");
    ASSERT_EQ(view->GetStripCount(), 2);
    ASSERT_EQ(view->GetBlocksPerStrip(), 3);
    // Fitted, the last boundary lies on the window's right edge; one notch out brings it inside.
    Send(wxEVT_MOUSEWHEEL, 0, Height() / 2, false, false, -120);
    const std::vector<unsigned char> image = ReadFrame();

    const int bottom = static_cast<int>(std::ceil(PixelY(0))) + 2;
    const int top = static_cast<int>(std::floor(PixelY(BLOCK_WIDTH))) - 2;
    ASSERT_GT(top - bottom, 40);
    const int span = top - bottom + 1;
    for (int k = 1; k <= 6; ++k) {
        // A dashed line from the paper's edge to the block width: blue on most rows, not all.
        const int blue = BlueRows(image, PixelX(double(k) * BLOCK_LENGTH), bottom, top);
        EXPECT_GT(blue, span / 2) << "boundary " << k;
        EXPECT_LT(blue, span) << "boundary " << k;
        EXPECT_EQ(BlueRows(image, PixelX((k - 0.5) * BLOCK_LENGTH), bottom, top), 0) << "inside block " << k;
    }
    EXPECT_EQ(BlueRows(image, PixelX(0), bottom, top), 0);
    // Nothing blue beyond the block width.
    if (top + 6 < Height()) {
        EXPECT_EQ(BlueRows(image, PixelX(BLOCK_LENGTH), top + 6, std::min(Height() - 1, top + 20)), 0);
    }

    // Grey around the white paper band.
    const unsigned char* below = Pixel(image, Width() / 2, 0);
    if (PixelY(0) > 2) {
        EXPECT_EQ((std::vector<int>{below[0], below[1], below[2]}), (std::vector<int>{144, 144, 144}));
    }
    const unsigned char* paper = Pixel(image, static_cast<int>(PixelX(0.75 * BLOCK_LENGTH)), (bottom + top) / 3);
    EXPECT_EQ((std::vector<int>{paper[0], paper[1], paper[2]}), (std::vector<int>{255, 255, 255}));
}

TEST_F(PlotViewTest, ShortStripFillsTheHeightFromTheLeftEdgeLongStripIsCentred)
{
    ShowFile(view, "small.plt");
    ASSERT_EQ(view->GetBlocksPerStrip() * view->GetStripCount(), 1);
    EXPECT_NEAR(view->GetView().zoom, (Paper() - 1) / BLOCK_WIDTH, 1e-5);
    EXPECT_EQ(view->GetView().panX, 0);

    ShowFile(view, "marker.plt");
    const double worldWidth = Paper() * Width() / Height();
    EXPECT_NEAR(view->GetView().zoom, (worldWidth - 1) / (6.0 * BLOCK_LENGTH), 1e-5);
    EXPECT_NEAR(PixelY(BLOCK_WIDTH / 2.0), Height() / 2.0, 1.0);
}

TEST_F(PlotViewTest, WheelNotchZoomsByOneHundredthAboutThePointer)
{
    ShowFile(view, "marker.plt");
    const float zoom = view->GetView().zoom;
    double beforeX, beforeY, afterX, afterY;
    view->ScreenToWorld(120, 60, beforeX, beforeY);
    Send(wxEVT_MOUSEWHEEL, 120, 60, false, false, 120);
    EXPECT_FLOAT_EQ(view->GetView().zoom, zoom + 0.01f);
    view->ScreenToWorld(120, 60, afterX, afterY);
    EXPECT_NEAR(afterX, beforeX, 2.0);
    EXPECT_NEAR(afterY, beforeY, 2.0);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(3), wxString::Format("%.4f:1", zoom + 0.01f));
    EXPECT_FALSE(frame->GetStatusBar()->GetStatusText(1).empty());
}

TEST_F(PlotViewTest, LeftDragZoomsToTheBandOnlyBeyondTenPixels)
{
    ShowFile(view, "marker.plt");
    const ViewTransform fitted = view->GetView();
    Send(wxEVT_LEFT_DOWN, 100, 100, true);
    Send(wxEVT_MOTION, 106, 107, true);
    Send(wxEVT_LEFT_UP, 106, 107);
    EXPECT_EQ(view->GetView().zoom, fitted.zoom);
    EXPECT_EQ(view->GetView().panX, fitted.panX);

    double x1, y1, x2, y2;
    view->ScreenToWorld(40, 30, x1, y1);
    view->ScreenToWorld(140, 90, x2, y2);
    Send(wxEVT_LEFT_DOWN, 40, 30, true);
    Send(wxEVT_MOTION, 140, 90, true);
    Send(wxEVT_LEFT_UP, 140, 90);
    EXPECT_GT(view->GetView().zoom, fitted.zoom * 2);
    // The dragged rectangle's centre now sits in the window's centre.
    double cx, cy;
    view->ScreenToWorld(Width() / 2, Height() / 2, cx, cy);
    EXPECT_NEAR(cx, (x1 + x2) / 2, std::abs(x2 - x1) / 50);
    EXPECT_NEAR(cy, (y1 + y2) / 2, std::abs(y2 - y1) / 50);
}

TEST_F(PlotViewTest, RightDragPansButNeverShowsSpaceLeftOfTheOrigin)
{
    ShowFile(view, "marker.plt");
    Send(wxEVT_MOUSEWHEEL, 10, 10, false, false, 120); // zoomed in a little: room to pan
    const float startPan = view->GetView().panX;
    Send(wxEVT_RIGHT_DOWN, 200, 100, false, true);
    Send(wxEVT_MOTION, 197, 100, false, true); // 5 pixels or less: no move
    EXPECT_EQ(view->GetView().panX, startPan);
    Send(wxEVT_MOTION, 150, 100, false, true);
    EXPECT_LT(view->GetView().panX, startPan);
    Send(wxEVT_MOTION, 500, 100, false, true);
    EXPECT_EQ(view->GetView().panX, 0);
}

TEST_F(PlotViewTest, DoubleClicksResetAndFit)
{
    ShowFile(view, "marker.plt");
    const ViewTransform fitted = view->GetView();
    Send(wxEVT_RIGHT_DCLICK, 50, 50);
    EXPECT_EQ(view->GetView().zoom, 1.0f);
    EXPECT_EQ(view->GetView().panX, 0);
    EXPECT_EQ(view->GetView().panY, 0);
    Send(wxEVT_LEFT_DCLICK, 50, 50);
    EXPECT_FLOAT_EQ(view->GetView().zoom, fitted.zoom);
    EXPECT_FLOAT_EQ(view->GetView().panY, fitted.panY);
}

TEST_F(PlotViewTest, UnreadableFileShowsOnlyThePaperWithTheCaption)
{
    ShowFile(view, "missing.plt");
    EXPECT_EQ(frame->GetTitle(), "missing.plt" + _(" - ") + _("CMainFrame"));
    EXPECT_EQ(view->GetView().zoom, 1.0f);
    EXPECT_EQ(view->GetView().panX, 0);
    view->SetDrawing("", CPolylineArray());
    EXPECT_EQ(frame->GetTitle(), _("CMainFrame"));
    EXPECT_EQ(view->GetFileName(), "");
}

// The picture is cut once for a block layout: new settings with the same blocks show the same
// frame, and new block sizes cut it again, at a zoom the old layout had been drawn at too, as a
// fresh showing would.
TEST_F(PlotViewTest, NewBlockSizesCutThePictureAgainAsAFreshShowingWould)
{
    ShowFile(view, "marker.plt");
    const std::vector<unsigned char> fitted = ReadFrame();
    view->ApplySettings();
    EXPECT_EQ(ReadFrame(), fitted);

    // Half as long: five blocks to a strip, the second strip laid out nearer.
    context.settings.blockLength /= 2;
    const auto zoomToFirstFit = [this] { view->ZoomToRect(0, 0, 6.0 * BLOCK_LENGTH, BLOCK_WIDTH); };
    view->ApplySettings();
    ASSERT_EQ(view->GetBlocksPerStrip(), 5);
    zoomToFirstFit();
    const std::vector<unsigned char> applied = ReadFrame();
    ShowFile(view, "marker.plt");
    zoomToFirstFit();
    EXPECT_TRUE(ReadFrame() == applied);
    EXPECT_FALSE(applied == fitted);
}

// The 125-byte file that once counted 2147483647 blocks: selecting its row pinned the window thread
// drawing block boundaries for minutes. It is listed with the reason it cannot be plotted, and
// shown at once, turned, mirrored, zoomed and redrawn, without blocks.
TEST_F(PlotViewTest, DrawingNoPlotterCanTakeIsListedWithItsReasonAndShownWithoutBlocks)
{
    folder.Write("corners.plt", "IN;PU2147483000,2147483000;PD2147483647,2147483647;PD-2147483648,-2147483648;"
                                "PD2147483647,-2147483648;PU0,0;PD99999999999,5;");
    frame->AddToPlotList(wxArrayString(1, "corners.plt"));
    vellum::CPlotListView* list = frame->GetPlotList();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 1), "0");
    EXPECT_EQ(list->GetItemText(0, 6),
              wxString::Format(_("too large to plot: the drawing spans %s units, more than the %s a plotter takes"),
                               "4294967295", "2147483647"));

    SelectRow(list, 0);
    EXPECT_EQ(view->GetFileName(), "corners.plt");
    EXPECT_EQ(view->GetStripCount() * view->GetBlocksPerStrip(), 0);
    list->RotateSelected();
    list->MirrorSelected();
    EXPECT_EQ(view->GetStripCount() * view->GetBlocksPerStrip(), 0);
    EXPECT_EQ(list->GetItemText(0, 1), "0");
    for (int i = 0; i < 3; ++i) Send(wxEVT_MOUSEWHEEL, Width() / 2, Height() / 2, false, false, -120);
    view->ZoomToRect(0, 0, 1000, 1000);
    const std::vector<unsigned char> image = ReadFrame();
    int blue = 0;
    for (int y = 0; y < Height(); y += 3)
        for (int x = 0; x < Width(); x += 3) blue += Blue(Pixel(image, x, y));
    EXPECT_EQ(blue, 0);

    // The file browser's preview shows it as it is.
    ShowFile(frame->GetBrowserView(), "corners.plt");
    EXPECT_EQ(frame->GetBrowserView()->GetDrawing().GetCount(), 2);
}

// The widest drawing a plotter takes: 100000 blocks along one strip. The view draws the boundaries
// of the blocks in the window, never all of them.
TEST_F(PlotViewTest, HundredThousandBlocksShowTheBoundariesInTheWindow)
{
    folder.Write("long.plt", RectanglePlt(BLOCK_LENGTH * 100000, BLOCK_WIDTH));
    ShowFile(view, "long.plt");
    ASSERT_EQ(int64_t{view->GetStripCount()} * view->GetBlocksPerStrip(), 100000);
    ReadFrame(); // fitted: a boundary a pixel column or fewer
    view->ZoomToRect(0, 0, 3.5 * BLOCK_LENGTH, BLOCK_WIDTH);
    const std::vector<unsigned char> image = ReadFrame();
    const int bottom = static_cast<int>(std::ceil(PixelY(0))) + 2;
    const int top = static_cast<int>(std::floor(PixelY(BLOCK_WIDTH))) - 2;
    // A line between two pixel columns is shared out over both, half as blue in each.
    const auto bluish = [&](double column) {
        int rows = 0;
        for (int y = bottom; y <= top; ++y) {
            bool found = false;
            for (int dx = -1; dx <= 1; ++dx) {
                const unsigned char* p = Pixel(image, static_cast<int>(std::lround(column)) + dx, y);
                found = found || (p[2] > 200 && p[0] < 180 && p[1] < 180);
            }
            rows += found;
        }
        return rows;
    };
    for (int k = 1; k <= 3; ++k) {
        ASSERT_LT(PixelX(double(k) * BLOCK_LENGTH), Width() - 2);
        EXPECT_GT(bluish(PixelX(double(k) * BLOCK_LENGTH)), (top - bottom) / 2) << k;
        EXPECT_EQ(bluish(PixelX((k - 0.5) * BLOCK_LENGTH)), 0) << k;
    }
}

// The pointer's world position is exactly the point OpenGL un-projects from the matrices the
// picture is drawn with, fitted, zoomed and panned: the status bar shows it to four decimals of a
// millimetre, where a rounding of its own would change every other figure.
TEST_F(PlotViewTest, PointerPositionIsThePointOpenGLUnprojects)
{
    ShowFile(view, "marker.plt");
    const char* const steps[] = {"fitted", "zoomed", "panned"};
    for (const char* step : steps) {
        if (step == steps[1])
            for (int i = 0; i < 7; ++i) Send(wxEVT_MOUSEWHEEL, 130, 70, false, false, 120);
        if (step == steps[2]) {
            Send(wxEVT_RIGHT_DOWN, 200, 100, false, true);
            Send(wxEVT_MOTION, 150, 130, false, true);
        }
        int differing = 0;
        for (int x = -3; x < Width() + 3; x += 7) {
            for (int y = -3; y < Height() + 3; y += 5) {
                double wx, wy;
                ASSERT_TRUE(view->ScreenToWorld(x, y, wx, wy));
                GLdouble modelView[16], projection[16], gx, gy, gz;
                GLint viewport[4];
                glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
                glGetDoublev(GL_PROJECTION_MATRIX, projection);
                glGetIntegerv(GL_VIEWPORT, viewport);
                ASSERT_EQ(gluUnProject(x, Height() - y, 0, modelView, projection, viewport, &gx, &gy, &gz), GL_TRUE);
                if (wx != gx || wy != gy) {
                    if (differing == 0)
                        ADD_FAILURE() << step << " at " << x << "," << y << ": " << wx << "," << wy << " against " << gx
                                      << "," << gy;
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0) << step;
    }
}

} // namespace
