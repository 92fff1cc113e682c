#include "ui/plotprogressdlg.h"

#include "output/plot_pace.h"

#include "ui/button_images.h"
#include "ui/file_name_text.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>

using vellum::LoadProgramIcon;

wxIMPLEMENT_CLASS(CPlotProgressDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CPlotProgressDlg, wxDialog)
    EVT_BUTTON(wxID_EXIT, CPlotProgressDlg::OnQuit)
    EVT_CLOSE(CPlotProgressDlg::OnCloseWindow)
    EVT_ICONIZE(CPlotProgressDlg::OnIconize)
wxEND_EVENT_TABLE()

namespace {

// "%.3f%%" with a '.' in every language; an empty (or negative) count shows 0 instead of
// dividing by zero.
wxString Percentage(int index, int count)
{
    const double percent = count <= 0 ? 0.0 : static_cast<double>(index) / static_cast<double>(count) * 100.0;
    return wxString::FromCDouble(percent, 3) + wxASCII_STR("%");
}

// The bar keeps to what it can show: a negative count (an empty block range) or an index
// outside 0..count moves it to the nearest end.
void SetBar(wxGauge* bar, int index, int count)
{
    const int range = std::max(count, 0);
    if (bar->GetRange() != range) bar->SetRange(range);
    bar->SetValue(std::clamp(index, 0, range));
}

} // namespace

CPlotProgressDlg::CPlotProgressDlg(const wxFont& font, wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
{
    SetFont(font);
    Create(parent, id, caption, pos, size, style);
}

CPlotProgressDlg::~CPlotProgressDlg()
{
    cancelled = true;
    disabler.reset();
}

bool CPlotProgressDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, wxASCII_STR(wxDialogNameStr))) return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    SetIcon(LoadProgramIcon());
    disabler = std::make_unique<wxWindowDisabler>(this);
    Show(true);
    Enable(true);
    Update();
    return true;
}

void CPlotProgressDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto addLabel = [&](wxWindowID id, const wxString& text) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        top->Add(row, 0, wxGROW | wxLEFT | wxRIGHT | wxTOP, 5);
        // 14 pixels, or as tall as a line of names in Latin and Chinese letters is drawn: a shorter
        // line cuts off the underscores of names.
        const int height = std::max(14, GetTextExtent(wxString::FromUTF8("Ag_\xe6\xa0\xb7")).y);
        auto* label =
            new wxStaticText(this, id, text, wxDefaultPosition, wxSize(-1, height), wxNO_BORDER | wxST_NO_AUTORESIZE);
        label->SetForegroundColour(wxColour(0, 0, 255));
        label->Enable(false);
        row->Add(label, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxTOP, 5);
        return label;
    };
    // 42 pixels, or as wide as the longest percentage in the dialog's font, so none is cut off.
    const int percentWidth = std::max(42, GetTextExtent(wxASCII_STR("100.000%")).x);
    auto addBar = [&](wxWindowID barId, wxWindowID percentId, wxGauge*& bar, wxStaticText*& percent) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        top->Add(row, 0, wxGROW | wxLEFT | wxRIGHT, 5);
        bar = new wxGauge(this, barId, 100, wxDefaultPosition, wxSize(300, 20),
                          wxGA_HORIZONTAL | wxGA_SMOOTH | wxBORDER_STATIC);
        row->Add(bar, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        percent = new wxStaticText(this, percentId, _("0.00%"), wxDefaultPosition, wxSize(percentWidth, 14),
                                   wxALIGN_RIGHT | wxNO_BORDER | wxST_NO_AUTORESIZE);
        percent->Enable(false);
        row->Add(percent, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, 5);
    };

    fileLabel = addLabel(ID_FILE_LABEL, _("Current file"));
    addBar(ID_FILE_BAR, ID_FILE_PERCENT, fileBar, filePercent);
    blockLabel = addLabel(ID_BLOCK_LABEL, _("Current block"));
    addBar(ID_BLOCK_BAR, ID_BLOCK_PERCENT, blockBar, blockPercent);
    addBar(ID_POINT_BAR, ID_POINT_PERCENT, pointBar, pointPercent);

    top->Add(new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxGROW | wxALL,
             5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxGROW | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // Empty until the plot's pace says how long it still takes.
    timeLeft = new wxStaticText(this, wxID_STATIC, wxEmptyString);
    buttons->Add(timeLeft, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_EXIT, _("&Quit")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

bool CPlotProgressDlg::Show(bool show)
{
    if (!show) disabler.reset();
    return wxDialog::Show(show);
}

void CPlotProgressDlg::ShowProgress()
{
    wxYieldIfNeeded();
    // A repaint forced for every point can take longer than the point takes on the line; between
    // forced repaints the toolkit paints the changed controls itself inside the yields.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRepaint < kRepaintInterval) return;
    lastRepaint = now;
    Update();
}

bool CPlotProgressDlg::ShowIndex(wxGauge* bar, wxStaticText* percent, int index, int count)
{
    if (cancelled) return false;
    SetBar(bar, index, count);
    percent->SetLabel(Percentage(index, count));
    ShowProgress();
    return true;
}

bool CPlotProgressDlg::SetFileCount(int count)
{
    if (cancelled) return false;
    fileCount = count;
    SetFileIndex(0);
    return true;
}

// The job passes the number of the file it starts; the bar shows the files done before it, so that
// the first of two files starts at 0%, not at 50%.
bool CPlotProgressDlg::SetFileIndex(int index)
{
    return ShowIndex(fileBar, filePercent, std::max(index - 1, 0), fileCount);
}

bool CPlotProgressDlg::SetFileName(const std::string& name)
{
    if (cancelled) return false;
    // Shown exactly: an underscore or an ampersand in the name is no mnemonic.
    fileLabel->SetLabelText(wxString::Format(_("Plotting file : %s"), vellum::ShownFileName(name)));
    ShowProgress();
    return true;
}

bool CPlotProgressDlg::SetBlockCount(int count)
{
    if (cancelled) return false;
    blockCount = count;
    SetBlockIndex(0);
    return true;
}

bool CPlotProgressDlg::SetBlockIndex(int index) { return ShowIndex(blockBar, blockPercent, index, blockCount); }

bool CPlotProgressDlg::SetBlockNumber(int number)
{
    if (cancelled) return false;
    blockNumber = number;
    holdShown = false;
    blockLabel->SetLabel(wxString::Format(_("Plotting block : %d"), number));
    ShowProgress();
    return true;
}

bool CPlotProgressDlg::SetPointCount(int count)
{
    if (cancelled) return false;
    pointCount = count;
    SetPointIndex(0);
    return true;
}

bool CPlotProgressDlg::SetPointIndex(int index)
{
    // The job asks again for the same point while the plotter holds the line; the next point
    // means it took the command.
    if (cancelled) return false;
    if (holdShown && index != heldPoint) {
        holdShown = false;
        blockLabel->SetLabel(wxString::Format(_("Plotting block : %d"), blockNumber));
    }
    pointShown = index;
    return ShowIndex(pointBar, pointPercent, index, pointCount);
}

void CPlotProgressDlg::MakeRoomFor(const wxString& longest)
{
    const int width = blockLabel->GetTextExtent(longest).x;
    if (width <= blockLabel->GetSize().x) return;
    blockLabel->SetMinSize(wxSize(width, blockLabel->GetMinSize().y));
    GetSizer()->SetSizeHints(this);
}

void CPlotProgressDlg::SetTimeLeft(int64_t seconds)
{
    timeLeft->SetLabel(wxString::Format(_("Time left: %s"), vellum::DurationText(seconds)));
}

bool CPlotProgressDlg::PlotterHeld(uint64_t heldMs, bool endingWait)
{
    if (endingWait && !abandoned) {
        if (!ending) {
            ending = true;
            if (auto* button = FindWindow(wxID_EXIT)) button->SetLabel(_("&Abandon"));
            // The wait can last hours: room for its longest text, so the seconds never get cut off.
            MakeRoomFor(wxString::Format(_("Waiting for the plotter to take the end commands (%d s)"), 999999));
        }
        blockLabel->SetLabel(wxString::Format(_("Waiting for the plotter to take the end commands (%d s)"),
                                              static_cast<int>(heldMs / 1000)));
    } else if (!endingWait && !cancelled && heldMs >= kShowHoldMs) {
        // A hold in mid-plot is told from a hang by the seconds counting up on the block's line.
        if (!holdShown) {
            holdShown = true;
            heldPoint = pointShown;
            MakeRoomFor(wxString::Format(_("Plotting block : %d - the plotter holds the line (%d s)"), 99999, 999999));
        }
        blockLabel->SetLabel(wxString::Format(_("Plotting block : %d - the plotter holds the line (%d s)"), blockNumber,
                                              static_cast<int>(heldMs / 1000)));
    }
    ShowProgress();
    return !(endingWait && abandoned);
}

void CPlotProgressDlg::SetDestination(const std::string& where)
{
    SetTitle(wxString::Format("%s - %s", _("CPlotProgressDlg"), wxString(where.c_str(), wxConvWhateverWorks)));
}

void CPlotProgressDlg::CancelWithoutAsking()
{
    if (cancelled) abandoned = true;
    cancelled = true;
}

void CPlotProgressDlg::OnQuit(wxCommandEvent&) { Close(false); }

void CPlotProgressDlg::OnCloseWindow(wxCloseEvent& event)
{
    // The dialog never goes by itself: a yes only marks the plot cancelled, and the job ends it
    // at its next progress call. Only Yes is a yes: Escape or the question's close box must not
    // throw away the marker being plotted.
    if (ending) {
        const int giveUp = wxMessageBox(_("Stop waiting for the plotter? It may be left with its pen down."),
                                        _("Information"), wxYES_NO | wxICON_QUESTION, this);
        if (giveUp == wxYES) abandoned = cancelled = true;
        if (event.CanVeto()) event.Veto();
        return;
    }
    const int answer =
        wxMessageBox(_("Are you sure cancel current plot task ?"), _("Information"), wxYES_NO | wxICON_QUESTION, this);
    if (answer == wxYES) cancelled = true;
    if (event.CanVeto()) event.Veto();
}

void CPlotProgressDlg::OnIconize(wxIconizeEvent& event)
{
    // Minimising the dialog minimises the program: the main window hears of it.
    wxWindow* main = wxTheApp->GetTopWindow();
    if (!event.IsIconized() || !main || main == this) return;
    wxIconizeEvent notice(main->GetId(), true);
    main->GetEventHandler()->ProcessEvent(notice);
}
