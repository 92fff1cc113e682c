/*
 * Ties the two halves of the main window together and keeps its status bar and caption up to date.
 * Create builds the controls first, then gives the lists their columns and lists the folder; the
 * handlers use those controls unchecked. Most handlers pass the work on to the browser, the plot
 * list or the plot preview, which work with the same uiContext. Status field 0 is shared by the
 * folder text, hints, refusals, row estimates and tool help; readingHintShown and folderShown
 * record what stands there, so that a text from elsewhere is not wiped by mistake.
 */
#include "ui/mainframe.h"

#include "readers/drawing_loader.h"
#include "readers/extended/garment_pattern.h"
#include "readers/extended/passed_over.h"
#include "ui/aboutdlg.h"
#include "ui/button_images.h"
#include "ui/file_name_text.h"
#include "ui/help_tip.h"
#include "ui/picture_buttons.h"
#include "ui/plot_file_browser.h"
#include "ui/plot_folder_drawing.h"
#include "ui/plotsetdlg.h"
#include "ui/plotterview.h"
#include "ui/row_estimate.h"
#include "ui/ui_context.h"

#include <wx/cshelp.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <sys/stat.h>

using vellum::AddPictureButton;
using vellum::CHelpTipProvider;
using vellum::CPlotListView;
using vellum::DrawingFileKind;
using vellum::DrawingKind;
using vellum::LoadProgramIcon;
using vellum::PlotFolderPath;
using vellum::PlotFolderText;
using vellum::PreviewKind;
using vellum::Reading;
using vellum::StartButtonPanel;
using vellum::UiContext;

// Not the dynamic class macro: that would need a default constructor, and the frame cannot be made
// without a context.
wxIMPLEMENT_CLASS(CMainFrame, wxFrame);

// List events travel up the window tree, so the table can name lists that sit deep inside the
// frame. The toolkit runs the update entries when idle, which greys out tools and buttons that
// have nothing to work on.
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
    EVT_BUTTON(ID_PLOT_FOLDER, CMainFrame::OnChooseFolder)
    EVT_BUTTON(ID_REFRESH, CMainFrame::OnRefresh)
    EVT_LIST_ITEM_SELECTED(ID_PLOT_FILE_LIST, CMainFrame::OnFileSelected)
    EVT_LIST_ITEM_DESELECTED(ID_PLOT_FILE_LIST, CMainFrame::OnDeselected)
    EVT_LIST_ITEM_DESELECTED(ID_PLOT_LIST, CMainFrame::OnDeselected)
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

CMainFrame::CMainFrame(UiContext& context, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
    : uiContext(context)
{
    // Init has to run before Create, which fills the pointers that Init sets to null. The font is
    // set before the controls exist, so that they inherit it when they are made.
    Init();
    SetFont(uiContext.GetInterfaceFont());
    Create(parent, id, caption, pos, size, style);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::Init()
{
    browser = nullptr;
    plotList = nullptr;
    plotView = nullptr;
    statusBar = nullptr;
    maximisedOnce = false;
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

    // The results of FindWindow are used unchecked, so all three splitters must exist by now.
    // CreateControls does not make the left one itself: building the browser has to provide it.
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
        // CallAfter puts the maximising off until the activation event has been dealt with.
        // Whichever of this and the timer comes first wins, and MaximiseOnce ignores the other.
        if (event.GetActive()) CallAfter([this] { MaximiseOnce(); });
    });
    Centre(wxBOTH);
    // Under a window manager GTK would show the frame only once the manager has told the sizes
    // of its borders, and lay it out a few pixels wide in between: its toolbar, given 2 pixels,
    // makes GTK warn. A client size set outright shows the frame at once, toolbar at full width.
    SetClientSize(GetClientSize());

    // The columns come before the listing below, whose rows put their size and date in them.
    browser->InsertColumns();
    plotList->InsertColumns();

    ListPlotFolder();
    return true;
}

void CMainFrame::CreateControls()
{
    auto* toolBar = new wxToolBar(this, ID_TOOLBAR, wxDefaultPosition, wxDefaultSize,
                                  wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT, "toolbar");
    // The help text goes in twice: as the tooltip, and as the long help that the frame shows in
    // status field 0 while the pointer is on the tool. ShowReadingHint takes care not to clear it.
    const auto addTool = [toolBar](int id, const wxString& label, const char* image, const wxString& help) {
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

    auto* mainSplitter = new wxSplitterWindow(this, ID_MAIN_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                              wxCLIP_CHILDREN | wxNO_BORDER | wxSP_3DSASH | wxSP_3DBORDER, "splitter");
    mainSplitter->SetMinimumPaneSize(0);

    browser = new vellum::CPlotFileBrowser(uiContext, mainSplitter);

    auto* rightSplitter = new wxSplitterWindow(mainSplitter, ID_RIGHT_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                               wxCLIP_CHILDREN | wxNO_BORDER | wxSP_3DSASH);
    rightSplitter->SetMinimumPaneSize(80);

    auto* rightPanel = new wxPanel(rightSplitter, ID_RIGHT_PANEL, wxDefaultPosition, wxDefaultSize,
                                   wxCLIP_CHILDREN | wxNO_BORDER | wxTAB_TRAVERSAL, "panel");
    wxBoxSizer* rightRow = nullptr;
    // StartButtonPanel returns the panel's sizer and hands the button row back through rightRow,
    // which is null until then.
    wxBoxSizer* rightSizer = StartButtonPanel(rightPanel, rightRow);
    AddPictureButton(rightPanel, rightRow, ID_REMOVE_SELECTED, "XPM/back.xpm",
                     _("Remove selected file from plot list"));
    AddPictureButton(rightPanel, rightRow, ID_REMOVE_ALL, "XPM/RemoveAll.xpm", _("Remove all files from plot list"));
    rightRow->Add(8, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddPictureButton(rightPanel, rightRow, ID_EDIT_BLOCKS, "XPM/edit.xpm",
                     _("Edit the start and stop block for the selected file"));
    rightRow->Add(8, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    AddPictureButton(rightPanel, rightRow, ID_ROTATE, "XPM/Rotate.xpm", _("Rotate current file 90 degree"));
    AddPictureButton(rightPanel, rightRow, ID_MIRROR, "XPM/Mirror.xpm", _("Mirror current file on vertical"));
    // The plot list keeps its file names in UTF-8 and reaches their files through the plot folder.
    plotList = new CPlotListView(
        rightPanel, ID_PLOT_LIST, uiContext.GetSettings(),
        [this](const std::string& name, bool turned, bool mirrored, CPolylineArray& drawing) {
            return LoadPlotDrawing(uiContext, wxString::FromUTF8(name), turned, mirrored, drawing);
        },
        [this](const std::string& name) { return std::string(PlotFolderPath(wxString::FromUTF8(name)).fn_str()); });
    rightSizer->Add(plotList, 1, wxEXPAND, 5);

    plotView = new CPlotterView(uiContext, rightSplitter, PreviewKind::kPlot);
    plotView->SetCaptionReport([this](const wxString& name) { ShowFileInCaption(name); });
    plotView->SetPointerReport([this](float x, float y, float zoom) { ShowCursorPosition(x, y, zoom); });
    plotList->SetPreview(plotView);
    rightSplitter->SplitHorizontally(rightPanel, plotView, 200);
    mainSplitter->SplitVertically(browser, rightSplitter, 200);

    statusBar = new wxStatusBar(this, ID_STATUSBAR, wxST_SIZEGRIP | wxNO_BORDER, "statusBar");
    // The -1 lets field 0, the one for messages, take the width that the three fixed fields leave.
    const int widths[] = {-1, 100, 100, 100};
    statusBar->SetFieldsCount(4, widths);
    SetStatusBar(statusBar);
}

wxTextCtrl* CMainFrame::GetFindBox() const { return browser->GetFindBox(); }

wxListCtrl* CMainFrame::GetPlotFileList() const { return browser->GetFileList(); }

CPlotterView* CMainFrame::GetBrowserView() const { return browser->GetPreview(); }

namespace {

// Equal spellings match without any file access, even if the folder is gone. Otherwise both must
// be reachable and share device and inode number: "/plots" and "/plots/" differ as text but name
// one folder. If either stat fails, the folders count as different.
bool SameFolder(const wxString& a, const wxString& b)
{
    if (a == b) return true;
    struct stat first {
    }, second{};
    return stat(a.fn_str(), &first) == 0 && stat(b.fn_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

void CMainFrame::ListPlotFolder()
{
    browser->ListPlotFolder();
    ShowPlotFolder();
    plotView->Render();
}

void CMainFrame::ShowPlotFolder()
{
    // A selection in either list means field 0 may hold something about that drawing, which the
    // folder text must not replace. Deselecting in one list while the other still has a selection
    // therefore changes nothing.
    if (GetPlotFileList()->GetSelectedItemCount() > 0 || plotList->GetSelectedItemCount() > 0) return;
    statusBar->SetStatusText(PlotFolderText(uiContext.GetPlotFolder()), 0);
    folderShown = true;
    readingHintShown = false;
}

void CMainFrame::OnChooseFolder(wxCommandEvent&)
{
    const wxString path = wxDirSelector(_("Select plot files path"), uiContext.GetPlotFolder(), wxDD_DEFAULT_STYLE,
                                        wxDefaultPosition, this);
    if (!path.empty()) ChangePlotFolder(path);
}

void CMainFrame::ChangePlotFolder(const wxString& path)
{
    // The old folder is copied before SetPlotFolder replaces it, and the context must hold the new
    // one before the listing. Plot list rows keep bare file names that are resolved against the
    // current folder, so after a real change they would point at files of the same name elsewhere.
    const wxString previous = uiContext.GetPlotFolder();
    uiContext.SetPlotFolder(path);
    ListPlotFolder();
    // Folders are told apart as the file system does, letter case included; another spelling
    // of the same folder (a trailing slash, a link to it) keeps the plot list.
    if (!SameFolder(path, previous)) plotList->RemoveAllRows();
}

void CMainFrame::OnRefresh(wxCommandEvent&) { ListPlotFolder(); }

void CMainFrame::OnFileSelected(wxListEvent& event)
{
    // The browser has read the file by now, so GetRefusal speaks of this one. A refusal overwrites
    // the hint, and it sets readingHintShown too, so that the next file without a hint clears it.
    const wxString name = browser->ListedName(event.GetIndex());
    ShowReadingHint(name);
    // A drawing the reader gave up is shown empty; the status bar says why.
    if (browser->GetRefusal()) {
        statusBar->SetStatusText(name + ": " + vellum::RefusalWords(browser->GetRefusal()), 0);
        readingHintShown = true;
        folderShown = false;
    }
    event.Skip();
}

void CMainFrame::OnDeselected(wxListEvent& event)
{
    ShowPlotFolder();
    event.Skip();
}

void CMainFrame::AddToPlotList(const wxArrayString& names) { plotList->Add(names); }

void CMainFrame::GetPlotItems(std::vector<PlotItem>& items) { items = plotList->Items(); }

void CMainFrame::RemovePlotListRow(long row) { plotList->RemoveRow(row); }

void CMainFrame::RemovePlotItemByPath(const wxString& path) { plotList->RemoveRowByPath(path); }

void CMainFrame::OnAddSelected(wxCommandEvent& event)
{
    // Without a selection the name is empty and nothing is added.
    const wxString name = browser->SelectedName();
    if (!name.empty()) AddToPlotList(wxArrayString(1, name));
    event.Skip();
}

void CMainFrame::OnAddAll(wxCommandEvent& event)
{
    AddToPlotList(browser->ListedNames());
    event.Skip();
}

void CMainFrame::OnRemoveSelected(wxCommandEvent& event)
{
    plotList->AskRemoveSelected();
    event.Skip();
}

void CMainFrame::OnRemoveAll(wxCommandEvent& event)
{
    plotList->AskRemoveAll();
    event.Skip();
}

void CMainFrame::OnEditBlocks(wxCommandEvent& event)
{
    plotList->EditSelectedBlockRange();
    event.Skip();
}

void CMainFrame::OnRotate(wxCommandEvent&) { plotList->RotateSelected(); }

void CMainFrame::OnMirror(wxCommandEvent&) { plotList->MirrorSelected(); }

// The plot list has shown the row in the plot preview already.
void CMainFrame::OnPlotRowSelected(wxListEvent& event)
{
    ShowReadingHint(plotList->RowName(event.GetIndex()));
    // Where no hint stands, the row's paper and pen travel.
    const std::vector<PlotItem> items = plotList->Items();
    // A negative index turns into a huge size_t and fails the range test below. The estimate is
    // computed from the drawing in the plot preview, so it fits the row only once the preview
    // shows that row.
    const size_t row = static_cast<size_t>(event.GetIndex());
    if (!readingHintShown && row < items.size())
        statusBar->SetStatusText(vellum::RowEstimateText(uiContext.Station(), items[row], plotView->GetDrawing()), 0);
    event.Skip();
}

void CMainFrame::MaximiseOnce()
{
    // The flag is set before Maximize, so that events it causes cannot lead back in, and it stays
    // set: a user who un-maximises the window keeps that size when it is activated again.
    if (maximisedOnce) return;
    maximisedOnce = true;
    maximiseTimer.Stop();
    Maximize(true);
}

void CMainFrame::ShowFileInCaption(const wxString& name)
{
    // An empty name leaves only the window's title. "CMainFrame" passes through _(), so it is a
    // key for the translation catalogue and may be shown as something else.
    if (name.empty())
        SetTitle(_("CMainFrame"));
    else
        SetTitle(vellum::ShownFileName(name) + _(" - ") + _("CMainFrame"));
}

wxString CMainFrame::PlotFolderPath(const wxString& name) const
{
    // The leading :: is needed: inside the class the plain name finds this one-argument member,
    // not the function that the using declaration brought in.
    return ::PlotFolderPath(uiContext.GetPlotFolder(), name);
}

void CMainFrame::ShowCursorPosition(float x, float y, float zoom)
{
    // Dividing by the resolution gives inches: at 1000 units an inch, x = 500 is half an inch and
    // shows as 12.7000. As a double it also rules out integer division.
    const double resolution = uiContext.GetSettings().resolution;
    statusBar->SetStatusText(wxString::Format("%.4f", x / resolution * 25.4), 1);
    statusBar->SetStatusText(wxString::Format("%.4f", y / resolution * 25.4), 2);
    statusBar->SetStatusText(wxString::Format("%.4f:1", zoom), 3);
}

namespace {

// What the classic reading, which takes DXF units as millimetres, gets wrong in a garment pattern.
wxString GarmentPatternHint(const vellum::GarmentPattern& pattern)
{
    if (!pattern.Recognised()) return wxString();
    // A recognised pattern that is neither in inches nor has drill holes needs no hint. One inch
    // unit is drawn as one millimetre, so an edge of 10 inches, 254 mm, comes out 10 mm long.
    const bool inches = pattern.InInches(), holes = pattern.DrillHoles() > 0;
    if (inches && holes)
        return _("Drawn in inches: the classic reading draws this garment pattern 25.4 times too small and leaves "
                 "out its drill holes. Tick \"Read drawings from other CAD programs\" in the plotter settings to "
                 "draw it at its true size.");
    if (inches)
        return _("Drawn in inches: the classic reading draws this garment pattern 25.4 times too small. Tick \"Read "
                 "drawings from other CAD programs\" in the plotter settings to draw it at its true size.");
    if (holes)
        return _("Drill holes: the classic reading leaves out the drill holes of this garment pattern. Tick \"Read "
                 "drawings from other CAD programs\" in the plotter settings to draw them.");
    return wxString();
}

} // namespace

void CMainFrame::ShowReadingHint(const wxString& name)
{
    wxString hint;
    if (!name.empty() && uiContext.GetReading() == Reading::Classic) {
        const std::string path(PlotFolderPath(name).fn_str());
        const bool dxf = DrawingFileKind(path) == DrawingKind::kDxf;
        const std::string over = vellum::JoinNames(vellum::ClassicPassesOver(path, dxf));
        // The garment pattern hint wins; the names of what was passed over are used only when it
        // is empty. Files other than DXF skip the scan.
        hint = dxf ? GarmentPatternHint(vellum::ScanGarmentPattern(path)) : wxString();
        if (hint.empty() && !over.empty())
            hint = wxString::Format(_("Passed over by the classic reading: %s. Tick \"Read drawings from other CAD "
                                      "programs\" in the plotter settings to draw it."),
                                    wxString::FromUTF8(over));
    }
    // Field 0 also shows the buttons' help: it is cleared only where a hint or the plot folder stood.
    if (hint.empty() && !readingHintShown && !folderShown) return;
    // An empty hint gets this far only to clear a hint, a refusal or the folder text.
    statusBar->SetStatusText(hint, 0);
    readingHintShown = !hint.empty();
    folderShown = false;
}

void CMainFrame::OnSetup(wxCommandEvent&)
{
    const Reading readingBefore = uiContext.GetReading();
    {
        // The block destroys the dialog before the recomputing starts. Leaving it with anything
        // but OK recomputes nothing.
        CPlotSetDlg dialog(uiContext, this, ID_PLOT_SET_DLG, _("Plotter setting"), wxDefaultPosition, wxSize(400, 300),
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        if (dialog.ShowModal() != wxID_OK) return;
    }
    // New block sizes or resolution: every row and the plot preview are computed again, which
    // reads every drawing once more. By then the dialog is gone and the window repainted where it
    // stood (no input is taken meanwhile), and the busy cursor shows until the rows are done.
    wxBusyCursor busy;
    // wxSafeYield blocks user input while pending events are handled; true keeps it quiet if a
    // yield is already running. Update then paints the frame at once, as Recompute holds up the
    // event loop.
    wxSafeYield(nullptr, true);
    Update();
    plotList->Recompute();
    // With the same reading the hint still holds and the browser's preview is left alone; only the
    // plot preview takes the new settings.
    if (uiContext.GetReading() == readingBefore) {
        plotView->ApplySettings();
        return;
    }
    // Another reading: both previews read their files again.
    browser->ReadShownFileAgain();
    // SelectedRow is negative without a selection, and the hint then speaks of the browser's file.
    // If the new reading is not the classic one, ShowReadingHint clears the old hint.
    const long row = plotList->SelectedRow();
    if (row >= 0) plotList->ShowInPreview(row);
    ShowReadingHint(row >= 0 ? plotList->RowName(row) : GetBrowserView()->GetFileName());
}

void CMainFrame::OnLanguage(wxCommandEvent&) { uiContext.ChooseLanguage(); }

void CMainFrame::OnAbout(wxCommandEvent&)
{
    CAboutDlg dialog(uiContext.GetInterfaceFont(), this, ID_ABOUT_DLG, _("CAboutDlg"), wxDefaultPosition,
                     wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.ShowModal();
}

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    // Any key takes an F1 tip away; F1 shows the next one.
    CHelpTipProvider::CloseTip();
    if (event.GetKeyCode() == WXK_F1) {
        wxPoint pointer;
        // This also fills in pointer, in screen coordinates, and gives null where none of the
        // program's windows lies under it. F1 is then passed on like other keys; once help was
        // asked for, the key is swallowed.
        wxWindow* window = wxFindWindowAtPointer(pointer);
        if (window && wxHelpProvider::Get()) {
            wxHelpProvider::Get()->ShowHelpAtPoint(window, pointer, wxHelpEvent::Origin_Keyboard);
            return;
        }
    }
    // The frame gets keys before the focused control does, so without Skip typing would not reach
    // the find box.
    event.Skip();
}

// Decides for both the Plot and the Save tool: rows are enough, none has to be selected.
void CMainFrame::OnUpdateNeedsPlotRows(wxUpdateUIEvent& event) { event.Enable(plotList->GetItemCount() > 0); }

void CMainFrame::OnUpdateNeedsPlotSelection(wxUpdateUIEvent& event)
{
    event.Enable(plotList->GetSelectedItemCount() > 0);
}

void CMainFrame::OnUpdateNeedsFileSelection(wxUpdateUIEvent& event)
{
    event.Enable(GetPlotFileList()->GetSelectedItemCount() > 0);
}
