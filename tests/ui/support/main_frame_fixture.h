#pragma once
// A real main window over a plot folder of the test's choosing, on a context of the test's own
// and made the top window as at start-up, and destroyed after the test.
#include "test_ui_context.h"
#include "ui/mainframe.h"
#include "ui/plot_folder_drawing.h"
#include "ui_wait.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/listctrl.h>

class MainFrameTest : public ::testing::Test {
protected:
    // The folder the window lists; the build's own bin folder unless a test says otherwise.
    virtual wxString PlotFolder() const { return VELLUM_BIN_DIR; }
    // What the window is built on: the test's own context, unless the test is about the application.
    virtual vellum::UiContext& Context() { return context; }

    void SetUp() override
    {
        Context().SetPlotFolder(PlotFolder());
        frame = new CMainFrame(Context(), nullptr, CMainFrame::ID_CMAINFRAME, _("CMainFrame"), wxDefaultPosition,
                               wxSize(800, 600), wxDEFAULT_FRAME_STYLE | wxMAXIMIZE);
        frame->Show(true);
        // Dialogs without a parent and the minimised progress dialog turn to the top window.
        wxTheApp->SetTopWindow(frame);
        ASSERT_TRUE(WaitFor([this] { return frame->IsShownOnScreen(); }));
        FlushEvents();
    }

    void TearDown() override
    {
        wxTheApp->SetTopWindow(nullptr);
        frame->Destroy();
        FlushEvents();
    }

    // Runs the idle-time enabling queries, then says whether the control is enabled.
    bool Enabled(int id)
    {
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return frame->FindWindow(id)->IsEnabled();
    }

    // The plot folder's file shown in the preview as the window shows it, neither turned nor mirrored.
    void ShowFile(CPlotterView* view, const wxString& name)
    {
        vellum::ShowReadDrawing(*view, name, [&](CPolylineArray& drawing) {
            return vellum::LoadPlotDrawing(Context(), name, false, false, drawing);
        });
    }

    static void SelectRow(wxListCtrl* list, long row)
    {
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        FlushEvents();
    }

    TestUiContext context;
    CMainFrame* frame = nullptr;
};
