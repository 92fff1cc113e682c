#pragma once
// The main window: the plot file browser with its preview on the left, the plot list with its
// preview on the right, the toolbar of global commands and the status bar.
#include "output/plot_job.h"
#include "ui/plot_list_view.h"

#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/timer.h>

#include <vector>

namespace vellum {
class CPlotFileBrowser;
class UiContext;
} // namespace vellum

class CPlotterView;
class wxListCtrl;
class wxListEvent;
class wxStatusBar;
class wxTextCtrl;

class CMainFrame : public wxFrame {
    wxDECLARE_CLASS(CMainFrame);
    wxDECLARE_EVENT_TABLE();

public:
    enum {
        ID_CMAINFRAME = 10000,
        ID_TOOLBAR = 10001,
        ID_TOOL_SETUP = 10002,
        ID_STATUSBAR = 10003,
        ID_MAIN_SPLITTER = 10004,
        ID_PLOT_FILE_LIST = 10005,
        ID_RIGHT_SPLITTER = 10006,
        ID_REMOVE_SELECTED = 10007,
        ID_PLOT_LIST = 10008,
        ID_PLOT_FOLDER = 10010,
        ID_REFRESH = 10011,
        ID_TOOL_LANGUAGE = 10012,
        ID_ROTATE = 10013,
        ID_MIRROR = 10014,
        ID_TOOL_PLOT = 10015,
        ID_TOOL_SAVE = 10016,
        ID_LEFT_PANEL = 10017,
        ID_ADD_SELECTED = 10018,
        ID_ADD_ALL = 10019,
        ID_RIGHT_PANEL = 10020,
        ID_REMOVE_ALL = 10021,
        ID_EDIT_BLOCKS = 10022,
        ID_BLOCK_SET_DLG = 10023,
        ID_LEFT_SPLITTER = 10027,
        ID_TOOL_ABOUT = 10034,
        ID_ABOUT_DLG = 10035,
        ID_FIND_BOX = 10043,
        ID_PLOT_SET_DLG = 10122,
    };

    // The window and everything it opens work with context, which must outlive it.
    CMainFrame(vellum::UiContext& context, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
               const wxSize& size, long style);
    ~CMainFrame() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // Status fields 1 to 3: the plot preview's pointer position in millimetres and its zoom.
    void ShowCursorPosition(float x, float y, float zoom);
    // Status field 0: what the classic reading passed over in the file just shown, with the
    // setting that reads it; cleared again for a file without any.
    void ShowReadingHint(const wxString& name);

    // Plot file browser: the folder listed again, its text in the status bar, the plot preview redrawn.
    void ListPlotFolder();
    // Makes path the plot folder and lists it; another folder (letter case counts) empties the
    // plot list.
    void ChangePlotFolder(const wxString& path);

    // Plot list. Adds the plot folder's files of these names, or refreshes their rows (names
    // compared exactly, as the file system does): block counts and size from the current settings, range reset.
    void AddToPlotList(const wxArrayString& names);
    // One entry per row, top to bottom, for the plot job.
    void GetPlotItems(std::vector<PlotItem>& items);
    // Deletes the row and empties the plot preview; an index out of range does nothing.
    void RemovePlotListRow(long row);
    // Removes the first row whose full path is exactly path (letter case counts).
    void RemovePlotItemByPath(const wxString& path);

    // SIGTERM, SIGHUP or SIGQUIT: a plot under way is cancelled as its Quit button does, without
    // the question, and the window closes once the plot has ended; otherwise it closes at once.
    // Closing is the normal exit, which stores the settings.
    void StopOnSignal();
    // Offers the list of a plot that did not end back to the plot list, if its journal is there.
    void OfferToResumeStoppedPlot();

    vellum::CPlotFileBrowser* GetBrowser() const { return browser; }
    wxTextCtrl* GetFindBox() const;
    wxListCtrl* GetPlotFileList() const;
    CPlotterView* GetBrowserView() const;
    vellum::CPlotListView* GetPlotList() const { return plotList; }
    CPlotterView* GetPlotView() const { return plotView; }

private:
    void Init();
    void CreateControls();
    // The caption names the file the plot preview shows, if any.
    void ShowFileInCaption(const wxString& name);
    // The plot folder's file name with its full path.
    wxString PlotFolderPath(const wxString& name) const;

    void OnSetup(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);
    // The "Plot" and "Save" tools: the plot list to the plotter, or into a plot file.
    void PlotToDevice(wxCommandEvent& event);
    void PlotToFile(wxCommandEvent& event);
    void OnChooseFolder(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    // After the browser has shown the file: what its reading passed over or gave up, in field 0.
    void OnFileSelected(wxListEvent& event);
    // A row of either list left unselected.
    void OnDeselected(wxListEvent& event);
    // The plot folder in status field 0, while no drawing is selected.
    void ShowPlotFolder();

    void OnAddSelected(wxCommandEvent& event);
    void OnAddAll(wxCommandEvent& event);
    void OnRemoveSelected(wxCommandEvent& event);
    void OnRemoveAll(wxCommandEvent& event);
    void OnEditBlocks(wxCommandEvent& event);
    void OnRotate(wxCommandEvent& event);
    void OnMirror(wxCommandEvent& event);
    void OnPlotRowSelected(wxListEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    void OnUpdateNeedsPlotRows(wxUpdateUIEvent& event);
    void OnUpdateNeedsPlotSelection(wxUpdateUIEvent& event);
    void OnUpdateNeedsFileSelection(wxUpdateUIEvent& event);

    vellum::UiContext& uiContext;
    vellum::CPlotFileBrowser* browser;
    vellum::CPlotListView* plotList;
    CPlotterView* plotView;
    wxStatusBar* statusBar;
    bool readingHintShown = false;
    bool stopSignalled = false; // the program is being stopped: no message waits for an answer
    bool folderShown = false;   // status field 0 shows the plot folder
    // Maximised once it is on screen, so that un-maximising returns to the designed size.
    void MaximiseOnce();
    bool maximisedOnce;
    wxTimer maximiseTimer;
};
