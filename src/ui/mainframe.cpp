#include "ui/mainframe.h"

#include "app/plotterapp.h"
#include "ui/aboutdlg.h"
#include "ui/button_images.h"
#include "readers/drawing_loader.h"
#include "readers/extended/passed_over.h"
#include "ui/help_tip.h"
#include "ui/plot_folder_drawing.h"
#include "ui/plotsetdlg.h"
#include "ui/plotterview.h"
#include "ui/readable_width.h"

#include <wx/bmpbuttn.h>
#include <wx/cshelp.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

wxIMPLEMENT_CLASS(CMainFrame, wxFrame);

wxBEGIN_EVENT_TABLE(CMainFrame, wxFrame)
    EVT_TOOL(ID_TOOL_SETUP, CMainFrame::OnSetup)
    EVT_TOOL(ID_TOOL_LANGUAGE, CMainFrame::OnLanguage)
    EVT_TOOL(ID_TOOL_PLOT, CMainFrame::PlotToDevice)
    EVT_UPDATE_UI(ID_TOOL_PLOT, CMainFrame::OnUpdateNeedsPlotRows)
    EVT_TOOL(ID_TOOL_SAVE, CMainFrame::PlotToFile)
    EVT_UPDATE_UI(ID_TOOL_SAVE, CMainFrame::OnUpdateNeedsPlotRows)
    EVT_TOOL(ID_TOOL_ABOUT, CMainFrame::OnAbout)
    EVT_BUTTON(ID_ADD_SELECTED, CMainFrame::OnAddSelected)
    EVT_UPDATE_UI(ID_ADD_SELECTED, CMainFrame::OnUpdateNeedsFileSelection)
    EVT_BUTTON(ID_ADD_ALL, CMainFrame::OnAddAll)
    EVT_TEXT_ENTER(ID_FIND_BOX, CMainFrame::OnFind)
    EVT_BUTTON(ID_PLOT_FOLDER, CMainFrame::OnChooseFolder)
    EVT_BUTTON(ID_REFRESH, CMainFrame::OnRefresh)
    EVT_LIST_ITEM_SELECTED(ID_PLOT_FILE_LIST, CMainFrame::OnFileSelected)
    EVT_BUTTON(ID_REMOVE_SELECTED, CMainFrame::OnRemoveSelected)
    EVT_UPDATE_UI(ID_REMOVE_SELECTED, CMainFrame::OnUpdateNeedsPlotSelection)
    EVT_BUTTON(ID_REMOVE_ALL, CMainFrame::OnRemoveAll)
    EVT_BUTTON(ID_EDIT_BLOCKS, CMainFrame::OnEditBlocks)
    EVT_UPDATE_UI(ID_EDIT_BLOCKS, CMainFrame::OnUpdateNeedsPlotSelection)
    EVT_BUTTON(ID_ROTATE, CMainFrame::OnRotate)
    EVT_UPDATE_UI(ID_ROTATE, CMainFrame::OnUpdateNeedsPlotSelection)
    EVT_BUTTON(ID_MIRROR, CMainFrame::OnMirror)
    EVT_UPDATE_UI(ID_MIRROR, CMainFrame::OnUpdateNeedsPlotSelection)
    EVT_LIST_ITEM_SELECTED(ID_PLOT_LIST, CMainFrame::OnPlotRowSelected)
    EVT_CHAR_HOOK(CMainFrame::OnCharHook)
wxEND_EVENT_TABLE()

CMainFrame::CMainFrame()
{
    Init();
}

CMainFrame::CMainFrame(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    Init();
    wxGetApp().ApplyInterfaceFont(this);
    Create(parent, id, caption, pos, size, style);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::Init()
{
    findBox = nullptr;
    plotFileList = nullptr;
    browserView = nullptr;
    plotList = nullptr;
    plotView = nullptr;
    statusBar = nullptr;
    maximisedOnce = false;
    yesWord = _("Yes");
    noWord = _("No");
}

bool CMainFrame::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    // GTK maps a frame that is maximised before it is shown at the few pixels its controls ask
    // for, and un-maximising goes back to that. The frame is mapped at its designed size, centred,
    // and maximised once it is on screen.
    wxFrame::Create(parent, id, caption, pos, size, style & ~wxMAXIMIZE, "frame");
    CreateControls();
    Centre(wxBOTH);

    static_cast<wxSplitterWindow*>(FindWindow(ID_MAIN_SPLITTER))->SetSashPosition(200, true);
    static_cast<wxSplitterWindow*>(FindWindow(ID_LEFT_SPLITTER))->SetSashPosition(400, true);
    static_cast<wxSplitterWindow*>(FindWindow(ID_RIGHT_SPLITTER))->SetSashPosition(200, true);

    SetIcon(LoadProgramIcon());
    // The window manager shows the frame some time after Show(): it is maximised when it first
    // becomes active, or half a second after Show() under a manager that does not activate it.
    maximiseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { MaximiseOnce(); });
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown() && !maximisedOnce) maximiseTimer.StartOnce(500);
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive()) CallAfter([this] { MaximiseOnce(); });
    });
    Centre(wxBOTH);
    browserView->SetBrowserMode(true);

    InsertReadableColumn(plotFileList, 0, _("File name"), 170);
    InsertReadableColumn(plotFileList, 1, _("File size"), 80);
    InsertReadableColumn(plotFileList, 2, _("Last modify time"), 110);
    InsertReadableColumn(plotList, 0, _("File name"), 250);
    InsertReadableColumn(plotList, 1, _("Total block"), 50);
    InsertReadableColumn(plotList, 2, _("Begin block"), 50);
    InsertReadableColumn(plotList, 3, _("Stop block"), 50);
    InsertReadableColumn(plotList, 4, _("Rotate"), 60);
    InsertReadableColumn(plotList, 5, _("Mirror"), 60);
    InsertReadableColumn(plotList, 6, _("W x H (MM)"), 90);
    // Markers run to tens of metres: the size column starts wide enough for one of 99 m.
    WidenColumnFor(plotList, 6, wxString::Format("%d x %d", 99999, 9999));

    ListPlotFolder();
    return true;
}

void CMainFrame::AddPictureButton(wxWindow* parent, wxSizer* row, int id, const char* image,
                                  const wxString& help)
{
    // Flat and as small as the picture: GTK's framed buttons are twice its size and would leave
    // the find box no room.
    auto* button = new wxBitmapButton(parent, id, LoadButtonImage(image), wxDefaultPosition,
                                      wxDefaultSize, wxBU_AUTODRAW | wxBU_EXACTFIT | wxBORDER_NONE,
                                      wxDefaultValidator, "button");
    button->SetHelpText(help);
    button->SetToolTip(help);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    button->Bind(wxEVT_ENTER_WINDOW, &CMainFrame::OnButtonEnter, this);
}

wxBoxSizer* CMainFrame::CreateButtonPanel(wxWindow* parent, int id, wxPanel*& panel, wxBoxSizer*& row)
{
    panel = new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize,
                        wxCLIP_CHILDREN | wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(sizer);
    // A border given without side flags adds no space; the rows keep that.
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND, 5);
    return sizer;
}

void CMainFrame::CreateControls()
{
    auto* toolBar = new wxToolBar(this, ID_TOOLBAR, wxDefaultPosition, wxDefaultSize,
                                  wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT, "toolbar");
    const auto addTool = [toolBar](int id, const wxString& label, const char* image,
                                   const wxString& help) {
        toolBar->AddTool(id, label, LoadButtonImage(image), wxNullBitmap, wxITEM_NORMAL, help, help);
    };
    addTool(ID_TOOL_SETUP, _("Setup"), "XPM/Setup.xpm", _("Plotter config"));
    toolBar->AddSeparator();
    addTool(ID_TOOL_LANGUAGE, _("Language"), "XPM/Language.xpm", _("Select language"));
    toolBar->AddSeparator();
    toolBar->AddSeparator();
    addTool(ID_TOOL_PLOT, _("Plot"), "XPM/print.xpm", _("Begin plot selected files"));
    toolBar->AddSeparator();
    addTool(ID_TOOL_SAVE, _("Save"), "XPM/filesave.xpm", _("Plot selected files into file"));
    toolBar->AddSeparator();
    toolBar->AddSeparator();
    addTool(ID_TOOL_ABOUT, _("About"), "XPM/About.xpm", _("About Vellum"));
    toolBar->Realize();
    SetToolBar(toolBar);

    auto* mainSplitter =
        new wxSplitterWindow(this, ID_MAIN_SPLITTER, wxDefaultPosition, wxDefaultSize,
                             wxCLIP_CHILDREN | wxNO_BORDER | wxSP_3DSASH | wxSP_3DBORDER, "splitter");
    mainSplitter->SetMinimumPaneSize(0);

    wxPanel* leftPanel = nullptr;
    wxBoxSizer* leftRow = nullptr;
    wxBoxSizer* leftSizer = CreateButtonPanel(mainSplitter, ID_LEFT_PANEL, leftPanel, leftRow);
    AddPictureButton(leftPanel, leftRow, ID_ADD_SELECTED, "XPM/forward.xpm",
                     _("Add selected file to plot list"));
    AddPictureButton(leftPanel, leftRow, ID_ADD_ALL, "XPM/AddAll.xpm", _("Add all files to plot list"));
    leftRow->AddStretchSpacer();
    AddPictureButton(leftPanel, leftRow, ID_PLOT_FOLDER, "XPM/folder.xpm", _("Setup plotter files path"));
    AddPictureButton(leftPanel, leftRow, ID_REFRESH, "XPM/Refresh.xpm", _("Refresh the plotter files"));
    // The find box has a row of its own: beside four buttons in a 200 pixel pane it would be a
    // few pixels wide.
    findBox = new wxTextCtrl(leftPanel, ID_FIND_BOX, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    leftSizer->Add(findBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* leftSplitter = new wxSplitterWindow(leftPanel, ID_LEFT_SPLITTER, wxDefaultPosition,
                                              wxSize(100, 100),
                                              wxCLIP_CHILDREN | wxNO_BORDER | wxSP_3DSASH);
    leftSplitter->SetMinimumPaneSize(80);
    plotFileList = new wxListCtrl(leftSplitter, ID_PLOT_FILE_LIST, wxDefaultPosition, wxSize(160, -1),
                                  wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxNO_BORDER,
                                  wxDefaultValidator, "listCtrl");
    browserView = new CPlotterView(leftSplitter);
    leftSplitter->SplitHorizontally(plotFileList, browserView, 400);
    leftSizer->Add(leftSplitter, 1, wxEXPAND, 5);

    auto* rightSplitter = new wxSplitterWindow(mainSplitter, ID_RIGHT_SPLITTER, wxDefaultPosition,
                                               wxSize(100, 100),
                                               wxCLIP_CHILDREN | wxNO_BORDER | wxSP_3DSASH);
    rightSplitter->SetMinimumPaneSize(80);

    wxPanel* rightPanel = nullptr;
    wxBoxSizer* rightRow = nullptr;
    wxBoxSizer* rightSizer = CreateButtonPanel(rightSplitter, ID_RIGHT_PANEL, rightPanel, rightRow);
    AddPictureButton(rightPanel, rightRow, ID_REMOVE_SELECTED, "XPM/back.xpm",
                     _("Remove selected file from plot list"));
    AddPictureButton(rightPanel, rightRow, ID_REMOVE_ALL, "XPM/RemoveAll.xpm",
                     _("Remove all files from plot list"));
    rightRow->Add(8, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddPictureButton(rightPanel, rightRow, ID_EDIT_BLOCKS, "XPM/edit.xpm",
                     _("Edit the start and stop block for the selected file"));
    rightRow->Add(8, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddPictureButton(rightPanel, rightRow, ID_ROTATE, "XPM/Rotate.xpm", _("Rotate current file 90 degree"));
    AddPictureButton(rightPanel, rightRow, ID_MIRROR, "XPM/Mirror.xpm", _("Mirror current file on vertical"));
    plotList = new wxListCtrl(rightPanel, ID_PLOT_LIST, wxDefaultPosition, wxSize(100, 100),
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxNO_BORDER,
                              wxDefaultValidator, "listCtrl");
    rightSizer->Add(plotList, 1, wxEXPAND, 5);

    plotView = new CPlotterView(rightSplitter);
    rightSplitter->SplitHorizontally(rightPanel, plotView, 200);
    mainSplitter->SplitVertically(leftPanel, rightSplitter, 200);

    statusBar = new wxStatusBar(this, ID_STATUSBAR, wxST_SIZEGRIP | wxNO_BORDER, "statusBar");
    const int widths[] = {-1, 100, 100, 100};
    statusBar->SetFieldsCount(4, widths);
    SetStatusBar(statusBar);

    ConnectListMouse();
    plotList->Bind(wxEVT_LIST_KEY_DOWN, &CMainFrame::OnPlotListKeyDown, this);
}

void CMainFrame::MaximiseOnce()
{
    if (maximisedOnce) return;
    maximisedOnce = true;
    maximiseTimer.Stop();
    Maximize(true);
}

void CMainFrame::ShowCursorPosition(float x, float y, float zoom)
{
    const double resolution = wxGetApp().GetSettings().resolution;
    statusBar->SetStatusText(wxString::Format("%.4f", x / resolution * 25.4), 1);
    statusBar->SetStatusText(wxString::Format("%.4f", y / resolution * 25.4), 2);
    statusBar->SetStatusText(wxString::Format("%.4f:1", zoom), 3);
}

void CMainFrame::ShowReadingHint(const wxString& name)
{
    wxString hint;
    if (!name.empty() && wxGetApp().GetReading() == Reading::Classic) {
        const std::string path(PlotFolderPath(name).fn_str());
        const std::string over =
            vellum::JoinNames(vellum::ClassicPassesOver(path, DrawingFileKind(path) == DrawingKind::kDxf));
        if (!over.empty())
            hint = wxString::Format(_("Passed over by the classic reading: %s. Tick \"Read drawings from other CAD "
                                      "programs\" in the plotter settings to draw it."),
                                    wxString::FromUTF8(over));
    }
    // Field 0 also shows the buttons' help: it is cleared only where a hint stood.
    if (hint.empty() && !readingHintShown) return;
    statusBar->SetStatusText(hint, 0);
    readingHintShown = !hint.empty();
}

void CMainFrame::OnSetup(wxCommandEvent&)
{
    CPlotSetDlg dialog(this, ID_PLOT_SET_DLG, _("Plotter setting"), wxDefaultPosition, wxSize(400, 300),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    const Reading readingBefore = wxGetApp().GetReading();
    if (dialog.ShowModal() != wxID_OK) return;
    // New block sizes or resolution: every row and the plot preview are computed again.
    wxArrayString names;
    for (long row = 0; row < plotList->GetItemCount(); ++row) names.Add(plotList->GetItemText(row));
    AddToPlotList(names);
    if (wxGetApp().GetReading() == readingBefore) {
        plotView->SetDrawing(plotView->GetFileName(), plotView->GetDrawing());
        return;
    }
    // Another reading: both previews read their files again.
    browserView->SetFile(browserView->GetFileName(), false, false);
    const long row = plotList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0) plotView->SetFile(plotList->GetItemText(row), IsRowTurned(row), IsRowMirrored(row));
    ShowReadingHint(row >= 0 ? plotList->GetItemText(row) : browserView->GetFileName());
}

void CMainFrame::OnLanguage(wxCommandEvent&)
{
    wxGetApp().ChooseLanguage(false);
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    CAboutDlg dialog(this, ID_ABOUT_DLG, _("CAboutDlg"), wxDefaultPosition, wxSize(400, 300),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.ShowModal();
}

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    // Any key takes an F1 tip away; F1 shows the next one.
    CHelpTipProvider::CloseTip();
    if (event.GetKeyCode() == WXK_F1) {
        wxPoint pointer;
        wxWindow* window = wxFindWindowAtPointer(pointer);
        if (window && wxHelpProvider::Get()) {
            wxHelpProvider::Get()->ShowHelpAtPoint(window, pointer, wxHelpEvent::Origin_Keyboard);
            return;
        }
    }
    event.Skip();
}

void CMainFrame::OnButtonEnter(wxMouseEvent& event)
{
    if (wxWindow* button = FindWindow(event.GetId()))
        statusBar->SetStatusText(button->GetHelpText(), 0);
    event.Skip();
}

void CMainFrame::OnUpdateNeedsPlotRows(wxUpdateUIEvent& event)
{
    event.Enable(plotList->GetItemCount() > 0);
}

void CMainFrame::OnUpdateNeedsPlotSelection(wxUpdateUIEvent& event)
{
    event.Enable(plotList->GetSelectedItemCount() > 0);
}

void CMainFrame::OnUpdateNeedsFileSelection(wxUpdateUIEvent& event)
{
    event.Enable(plotFileList->GetSelectedItemCount() > 0);
}
