// Drawings the readers give up (too large, nested too deep): the plot list row says why where
// the size would be, the preview shows nothing and its caption says why, and the window goes on.
#include "support/main_frame_fixture.h"
#include "support/plot_folder.h"
#include "ui/plotterview.h"

#include <wx/intl.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <vector>

namespace {

struct Refused {
    const char* name;
    const char* words; // the catalog's text
    wxString count;
};

class RefusedDrawings : public MainFrameTest {
protected:
    RefusedDrawings()
    {
        for (const Refused& file : Files())
            std::filesystem::copy_file(std::string(VELLUM_FIXTURES) + "/drawings/refused/" + file.name,
                                       folder.path / file.name);
        folder.Write("small.plt", "IN;PU0,0;PD1000,0,1000,500;");
        context.reading = vellum::Reading::Extended;
    }
    wxString PlotFolder() const override { return folder.path.string(); }

    static std::vector<Refused> Files()
    {
        return {{"spline-count-crash.dxf", "too large: the file asks for %s points", "5959474386"},
                {"spline-memory.dxf", "too large: the file asks for %s points", "390735299"},
                {"negative-count-crash.dxf", "too large: the file asks for %s points", "778423158"},
                {"spline-hang.dxf", "too large: the file asks for %s points", "2456822"},
                {"insert-tree.dxf", "too large: the file asks for at least %s points", "522222222221"},
                {"insert-array.dxf", "too large: the file asks for at least %s points", "4294705156"},
                {"insert-deep.dxf", "nested deeper than %d", ""}};
    }
    static wxString Words(const Refused& file)
    {
        return file.count.empty() ? wxString::Format(wxGetTranslation(file.words), 16)
                                  : wxString::Format(wxGetTranslation(file.words), file.count);
    }

    TempPlotFolder folder;
};

TEST_F(RefusedDrawings, RowAndPreviewSayWhyAndTheWindowGoesOn)
{
    const std::vector<Refused> files = Files();
    wxArrayString names;
    for (const Refused& file : files) names.Add(file.name);
    names.Add("small.plt");
    frame->AddToPlotList(names);
    wxListCtrl* list = frame->GetPlotList();
    const long refused = static_cast<long>(files.size());
    ASSERT_EQ(list->GetItemCount(), refused + 1);
    for (long row = 0; row < refused; ++row) {
        const Refused& file = files[static_cast<size_t>(row)];
        EXPECT_EQ(list->GetItemText(row, 1), "0") << file.name;
        EXPECT_EQ(list->GetItemText(row, 6), Words(file)) << file.name;
        SelectRow(list, row);
        EXPECT_EQ(frame->GetPlotView()->GetDrawing().GetCount(), 0) << file.name;
        EXPECT_NE(frame->GetTitle().Find(Words(file)), wxNOT_FOUND) << frame->GetTitle();
    }
    // The plot folder's preview shows it empty too, the status bar saying why.
    frame->ListPlotFolder();
    FlushEvents();
    wxListCtrl* browser = dynamic_cast<wxListCtrl*>(frame->FindWindow(CMainFrame::ID_PLOT_FILE_LIST));
    ASSERT_NE(browser, nullptr);
    const long listed = browser->FindItem(-1, files[0].name);
    ASSERT_GE(listed, 0);
    SelectRow(browser, listed);
    EXPECT_EQ(frame->GetBrowserView()->GetDrawing().GetCount(), 0);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), wxString(files[0].name) + ": " + Words(files[0]));
    // A drawing that reads is listed and shown as ever after them.
    EXPECT_EQ(list->GetItemText(refused, 6), "25 x 13");
    SelectRow(list, refused);
    EXPECT_EQ(frame->GetPlotView()->GetDrawing().GetCount(), 1);
    EXPECT_EQ(frame->GetTitle(), "small.plt" + _(" - ") + _("CMainFrame"));
}

} // namespace
