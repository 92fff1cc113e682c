#pragma once
// The window a plot to the plotter shows while it runs: files, blocks of the current file and
// points of the current block, each with a bar and a percentage. It is the only way to stop a
// plot: closing it or "Quit" asks, and after a yes every progress operation answers false.
// Each operation also lets the toolkit handle pending events, which keeps the program
// responsive while the job runs on the GUI thread. Every other top-level window is disabled
// while the dialog is shown.
#include "output/plot_job.h"

#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/intl.h>

#include <chrono>
#include <memory>
#include <string>

class wxCloseEvent;
class wxCommandEvent;
class wxGauge;
class wxIconizeEvent;
class wxStaticText;
class wxWindowDisabler;

class CPlotProgressDlg : public wxDialog, public vellum::PlotProgress {
    wxDECLARE_CLASS(CPlotProgressDlg);
    wxDECLARE_EVENT_TABLE();

public:
    enum {
        ID_CPLOTPROGRESSDLG = 10029,
        ID_FILE_LABEL = 10031,
        ID_FILE_BAR = 10030,
        ID_FILE_PERCENT = 10033,
        ID_BLOCK_LABEL = 10032,
        ID_BLOCK_BAR = 10000,
        ID_BLOCK_PERCENT = 10002,
        ID_POINT_BAR = 10001,
        ID_POINT_PERCENT = 10003,
    };
    static constexpr long DEFAULT_STYLE = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX;

    // Builds the dialog in font, disables every other top-level window and shows it at once.
    CPlotProgressDlg(const wxFont& font, wxWindow* parent, wxWindowID id = ID_CPLOTPROGRESSDLG,
                     const wxString& caption = _("CPlotProgressDlg"), const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxSize(400, 300), long style = DEFAULT_STYLE);
    ~CPlotProgressDlg() override;

    // Hiding gives the other windows back first.
    bool Show(bool show = true) override;

    bool IsCancelled() const { return cancelled; }
    // Cancels as a yes to Quit does, without the question (the program is being stopped); a second
    // one also gives up the wait for the end commands, as Abandon does.
    void CancelWithoutAsking();

    bool SetFileCount(int count) override;
    bool SetFileIndex(int index) override;
    bool SetFileName(const std::string& name) override;
    bool SetBlockCount(int count) override;
    bool SetBlockIndex(int index) override;
    bool SetBlockNumber(int number) override;
    bool SetPointCount(int count) override;
    bool SetPointIndex(int index) override;
    // From two seconds into a hold in mid-plot, the block's line says that the plotter holds the
    // line and for how long, until it takes the next point. While the end commands wait on a
    // plotter that holds the line, the dialog says so and its button offers to abandon that wait;
    // false once the operator has.
    bool PlotterHeld(uint64_t heldMs, bool ending) override;
    bool IsWaitAbandoned() const { return abandoned; }
    // The caption names where the plot goes: "/dev/ttyUSB0", "192.168.1.40:9100".
    void SetDestination(const std::string& where) override;
    void SetTimeLeft(int64_t seconds) override;

private:
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void CreateControls();
    // Lets pending events run and repaints at once, at most every kRepaintInterval.
    void ShowProgress();
    // Widens the block's line, and the dialog with it, to show longest whole.
    void MakeRoomFor(const wxString& longest);
    // One bar and its percentage at index of count.
    bool ShowIndex(wxGauge* bar, wxStaticText* percent, int index, int count);

    void OnQuit(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);

    wxStaticText* fileLabel = nullptr;
    wxGauge* fileBar = nullptr;
    wxStaticText* filePercent = nullptr;
    wxStaticText* blockLabel = nullptr;
    wxGauge* blockBar = nullptr;
    wxStaticText* blockPercent = nullptr;
    wxGauge* pointBar = nullptr;
    wxStaticText* pointPercent = nullptr;
    wxStaticText* timeLeft = nullptr;
    bool cancelled = false;
    bool ending = false;    // showing the wait for the end commands
    bool abandoned = false; // the operator gave up that wait
    int fileCount = 0;
    int blockCount = 0;
    int pointCount = 0;
    int blockNumber = 0;
    int pointShown = 0;
    bool holdShown = false; // the block's line tells of a hold in mid-plot
    int heldPoint = 0;      // the point the plotter holds
    std::unique_ptr<wxWindowDisabler> disabler;

    static constexpr std::chrono::milliseconds kRepaintInterval{40};
    static constexpr uint64_t kShowHoldMs = 2000;
    std::chrono::steady_clock::time_point lastRepaint;
};
