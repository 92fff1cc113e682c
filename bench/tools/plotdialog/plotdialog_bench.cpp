// Times the "Plot" tool on a generated HP-GL marker (1 MB unless told) into the virtual plotter
// at 115200 baud unless told, with the progress dialog shown, and then the same job without a
// window, so the dialog's cost shows as the difference. The line is the limit: the figures that
// matter are the bytes per second against the line's own rate and how busy the line stayed.
// Run under a display: xvfb-run -a -s "-screen 0 1600x1200x24" bin/plotdialog_bench [MB] [BAUD]
#include "app/plotterapp.h"
#include "gen/marker_files.h"
#include "output/plot_job.h"
#include "output/plotter.h"
#include "readers/drawing_loader.h"
#include "ui/mainframe.h"

#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/process.h>
#include <wx/txtstrm.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using vellum::ReadDrawing;

wxIMPLEMENT_APP_NO_MAIN(CPlotterApp);

namespace {

namespace fs = std::filesystem;

// The virtual plotter as a child process; its figures are written when it stops.
class VirtualPlotter {
public:
    VirtualPlotter(long baud, const fs::path& record, const fs::path& stats) : statsPath(stats)
    {
        // The toolkit deletes the process object when the child ends.
        auto* process = new wxProcess;
        process->Redirect();
        const wxString command = wxString::Format("%s/virtualplotter --baud %ld --buffer 1024 --record %s --stats %s",
                                                  VELLUM_BIN_DIR, baud, record.string(), stats.string());
        pid = wxExecute(command, wxEXEC_ASYNC, process);
        wxTextInputStream text(*process->GetInputStream());
        device = text.ReadLine();
    }
    // Stops it and returns its figures.
    std::string Stop()
    {
        wxProcess::Kill(pid, wxSIGTERM);
        // The toolkit reaps the child from its event loop.
        for (int i = 0; i < 500 && wxProcess::Exists(pid); ++i) {
            wxYield();
            wxMilliSleep(20);
        }
        std::ifstream in(statsPath);
        std::stringstream figures;
        figures << in.rdbuf();
        return figures.str();
    }

    wxString device;

private:
    long pid = 0;
    fs::path statsPath;
};

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Print(const char* what, double seconds, uintmax_t bytes, long baud, const std::string& figures)
{
    const double lineRate = baud / 10.0;
    std::printf("%-10s %8.2f s  %10ju bytes  %8.0f bytes/s  (%.1f%% of the line's %.0f bytes/s)  plotter: %s", what,
                seconds, bytes, bytes / seconds, bytes / seconds / lineRate * 100.0, lineRate, figures.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 1;
    const long baud = argc > 2 ? std::atol(argv[2]) : 115200;
    char home[] = "/tmp/vellum-plotdialog-bench-XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("HOME", home, 1);
    fs::current_path(VELLUM_BIN_DIR);
    const fs::path folder = fs::path(home) / "plots";
    fs::create_directories(folder);
    const std::string marker = (folder / "marker.plt").string();
    const int64_t markerBytes = benchgen::WriteHpglMarker(marker, megabytes << 20);
    if (markerBytes == 0) return 1;

    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) return 1;
    CPlotterApp& app = wxGetApp();
    app.StartUp();
    vellum::AppContext& context = app.Context();
    context.SetPlotFolder(folder.string());
    PlotterSettings& settings = context.GetSettings();
    settings.useSerialPort = true;
    settings.portNumber = 1;
    settings.baudRate = static_cast<int>(baud);
    settings.flowControl = 5;

    auto* frame = new CMainFrame(context, nullptr, CMainFrame::ID_CMAINFRAME, "CMainFrame", wxDefaultPosition,
                                 wxSize(1200, 900), wxDEFAULT_FRAME_STYLE);
    frame->Show(true);
    app.SetTopWindow(frame);
    for (int i = 0; i < 20; ++i) wxYield();
    frame->AddToPlotList(wxArrayString(1, "marker.plt"));
    std::vector<PlotItem> items;
    frame->GetPlotItems(items);
    std::printf("marker %lld bytes, blocks %d to %d, %ld baud\n", static_cast<long long>(markerBytes),
                items.at(0).firstBlock + 1, items.at(0).lastBlock + 1, baud);

    const fs::path record = fs::path(home) / "received";
    const fs::path stats = fs::path(home) / "stats";
    {
        VirtualPlotter plotter(baud, record, stats);
        context.Station().serialDestinations[1] = std::string(plotter.device.utf8_str());
        wxCommandEvent click(wxEVT_TOOL, CMainFrame::ID_TOOL_PLOT);
        const auto start = std::chrono::steady_clock::now();
        frame->GetEventHandler()->ProcessEvent(click);
        const double seconds = Seconds(start);
        const std::string figures = plotter.Stop();
        Print("window", seconds, fs::file_size(record), baud, figures);
        if (frame->GetPlotList()->GetItemCount() != 0) std::printf("the marker was not plotted to the end\n");
    }
    {
        VirtualPlotter plotter(baud, record, stats);
        vellum::PlotterChannels channels;
        channels.deviceForPort = [&plotter](int) { return std::string(plotter.device.utf8_str()); };
        CPlotter device(channels);
        vellum::NoProgress progress;
        const auto load = [&context](const std::string& path, CPolylineArray& d) {
            return ReadDrawing(path, context.GetReadContext(), d);
        };
        const auto start = std::chrono::steady_clock::now();
        const auto result = vellum::PlotToDevice(settings, items, device, progress, load, nullptr);
        const double seconds = Seconds(start);
        const std::string figures = plotter.Stop();
        Print("no window", seconds, fs::file_size(record), baud, figures);
        if (result.outcome != vellum::PlotOutcome::kDone) std::printf("the job did not finish\n");
    }

    frame->Destroy();
    for (int i = 0; i < 5; ++i) wxYield();
    app.ShutDown();
    wxEntryCleanup();
    fs::remove_all(home);
    return 0;
}
