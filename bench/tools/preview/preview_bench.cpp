// Times the plot preview on a generated 20 MB HP-GL marker in a real main window:
//   read     ReadDrawing alone (the yardstick)
//   select   the plot preview shown the file as the plot list shows it: load, block count, fit,
//            display list recorded and drawn
//   refresh  the plot folder listed again while the marker is shown: the preview redrawn
//   wheel    one wheel notch on the shown marker: a display-list replay
// Reads and selects take turns, round by round, so that both meet the same load of the machine.
// Run under a display (xvfb-run -a -s "-screen 0 1600x1200x24" bin/preview_bench [MB]).
#include "app/plotterapp.h"
#include "gen/marker_files.h"
#include "readers/drawing_loader.h"
#include "ui/mainframe.h"
#include "ui/plot_folder_drawing.h"
#include "ui/plotterview.h"

#include <wx/init.h>
#include <wx/utils.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using vellum::ReadDrawing;

wxIMPLEMENT_APP_NO_MAIN(CPlotterApp);

namespace {

double Milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double median, best, worst;
};

Figures Summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

Figures Repeat(int times, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) ms.push_back(Milliseconds(work));
    return Summary(std::move(ms));
}

void Print(const char* what, const Figures& f)
{
    std::printf("%-8s median %8.1f ms   best %8.1f ms   worst %8.1f ms\n", what, f.median, f.best, f.worst);
}

} // namespace

int main(int argc, char** argv)
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 20;
    char home[] = "/tmp/vellum-preview-bench-XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("HOME", home, 1);
    std::filesystem::current_path(VELLUM_BIN_DIR);
    const std::filesystem::path folder = std::filesystem::path(home) / "plots";
    std::filesystem::create_directories(folder);
    const int64_t bytes = benchgen::WriteHpglMarker((folder / "marker.plt").string(), megabytes << 20);
    if (bytes == 0) return 1;

    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) return 1;
    CPlotterApp& app = wxGetApp();
    app.StartUp();
    vellum::AppContext& context = app.Context();
    context.SetPlotFolder(folder.string());

    auto* frame = new CMainFrame(context, nullptr, CMainFrame::ID_CMAINFRAME, "CMainFrame", wxDefaultPosition,
                                 wxSize(1200, 900), wxDEFAULT_FRAME_STYLE);
    frame->Show();
    app.SetTopWindow(frame);
    CPlotterView* view = frame->GetPlotView();
    for (int i = 0; i < 200 && !view->IsShownOnScreen(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    for (int i = 0; i < 20; ++i) wxYield();

    const std::string path = (folder / "marker.plt").string();
    std::vector<double> readMs, selectMs;
    long points = 0, polylines = 0;
    for (int round = 0; round < 15; ++round) {
        readMs.push_back(Milliseconds([&] {
            CPolylineArray drawing;
            ReadDrawing(path, context.GetReadContext(), drawing);
            polylines = drawing.GetCount();
            points = 0;
            for (const CPolyline& polyline : drawing.Polylines()) points += polyline.GetCount();
        }));
        selectMs.push_back(Milliseconds([&] {
            vellum::ShowReadDrawing(*view, "marker.plt", [&](CPolylineArray& shown) {
                return vellum::LoadPlotDrawing(context, "marker.plt", false, false, shown);
            });
            glFinish();
        }));
    }
    const Figures read = Summary(readMs), select = Summary(selectMs);
    const Figures refresh = Repeat(7, [&] {
        frame->ListPlotFolder();
        glFinish();
    });
    const wxSize size = view->GetClientSize();
    int notch = 0;
    const Figures wheel = Repeat(21, [&] {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_x = size.x / 2;
        event.m_y = size.y / 2;
        event.m_wheelRotation = (notch++ % 2) ? -120 : 120;
        event.m_wheelDelta = 120;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
        glFinish();
    });

    std::printf("marker   %.1f MB, %ld polylines, %ld points, %d x %d blocks, preview %d x %d px, %s\n",
                bytes / 1048576.0, polylines, points, view->GetStripCount(), view->GetBlocksPerStrip(), size.x, size.y,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    Print("read", read);
    Print("select", select);
    Print("refresh", refresh);
    Print("wheel", wheel);
    std::printf("select / read (medians) = %.2f\n", select.median / read.median);

    frame->Destroy();
    for (int i = 0; i < 5; ++i) wxYield();
    app.ShutDown();
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    return 0;
}
