#pragma once
// The main window: the plot file browser with its preview on the left, the plot list with its
// preview on the right, the toolbar of global commands and the status bar.
#include <wx/frame.h>
#include <wx/intl.h>

class CPlotterView;
class wxListCtrl;
class wxBoxSizer;
class wxListEvent;
class wxPanel;
class wxSizer;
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
        ID_LEFT_SPLITTER = 10027,
        ID_TOOL_ABOUT = 10034,
        ID_ABOUT_DLG = 10035,
        ID_FIND_BOX = 10043,
        ID_PLOT_SET_DLG = 10122,
    };

    CMainFrame();
    CMainFrame(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
               const wxSize& size, long style);
    ~CMainFrame() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);

    // Status fields 1 to 3: the plot preview's pointer position in millimetres and its zoom.
    void ShowCursorPosition(float x, float y, float zoom);

    // Plot file browser.
    void ListPlotFolder();
    // Makes path the plot folder and lists it; another folder (ignoring case) empties the plot list.
    void ChangePlotFolder(const wxString& path);

    wxTextCtrl* GetFindBox() const { return findBox; }
    wxListCtrl* GetPlotFileList() const { return plotFileList; }
    CPlotterView* GetBrowserView() const { return browserView; }
    wxListCtrl* GetPlotList() const { return plotList; }
    CPlotterView* GetPlotView() const { return plotView; }

private:
    void Init();
    void CreateControls();
    // A panel with a vertical sizer (returned) that starts with a row for picture buttons.
    wxBoxSizer* CreateButtonPanel(wxWindow* parent, int id, wxPanel*& panel, wxBoxSizer*& row);
    // A picture button of the list commands, with its help text as tool tip and F1 help.
    void AddPictureButton(wxWindow* parent, wxSizer* row, int id, const char* image,
                          const wxString& help);

    void OnLanguage(wxCommandEvent& event);
    void OnChooseFolder(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);
    void OnFileSelected(wxListEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnButtonEnter(wxMouseEvent& event);

    void OnUpdateNeedsPlotRows(wxUpdateUIEvent& event);
    void OnUpdateNeedsPlotSelection(wxUpdateUIEvent& event);
    void OnUpdateNeedsFileSelection(wxUpdateUIEvent& event);

    wxTextCtrl* findBox;
    wxListCtrl* plotFileList;
    CPlotterView* browserView;
    wxListCtrl* plotList;
    CPlotterView* plotView;
    wxStatusBar* statusBar;
};
