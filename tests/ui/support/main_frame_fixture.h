#pragma once
// A real main window over a plot folder of the test's choosing, on the application as its
// context and made its top window as at start-up, and destroyed after the test. The application's
// folder and settings are put back afterwards.
#include "app/plotterapp.h"
#include "ui_wait.h"
#include "ui/mainframe.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>

class MainFrameTest : public ::testing::Test {
protected:
    // The folder the window lists; the build's own bin folder unless a test says otherwise.
    virtual wxString PlotFolder() const { return VELLUM_BIN_DIR; }

    void SetUp() override
    {
        savedFolder = wxGetApp().GetPlotFolder();
        savedSettings = wxGetApp().GetSettings();
        wxGetApp().SetPlotFolder(PlotFolder());
        frame = new CMainFrame(wxGetApp(), nullptr, CMainFrame::ID_CMAINFRAME, _("CMainFrame"), wxDefaultPosition,
                               wxSize(800, 600), wxDEFAULT_FRAME_STYLE | wxMAXIMIZE);
        frame->Show(true);
        wxGetApp().SetTopWindow(frame);
        ASSERT_TRUE(WaitFor([this] { return frame->IsShownOnScreen(); }));
        FlushEvents();
    }

    void TearDown() override
    {
        wxGetApp().SetTopWindow(nullptr);
        frame->Destroy();
        FlushEvents();
        wxGetApp().SetPlotFolder(savedFolder);
        wxGetApp().GetSettings() = savedSettings;
    }

    // Runs the idle-time enabling queries, then says whether the control is enabled.
    bool Enabled(int id)
    {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return frame->FindWindow(id)->IsEnabled();
    }

    static void SelectRow(wxListCtrl* list, long row)
    {
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        FlushEvents();
    }

    CMainFrame* frame = nullptr;
    wxString savedFolder;
    PlotterSettings savedSettings;
};
