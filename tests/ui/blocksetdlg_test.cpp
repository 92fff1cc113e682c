/*
 * Checks the block range dialog through its real controls, shown without a modal loop. Numbers
 * come in by two routes with different rules: SetBlocks pulls a range into the total, while typed
 * text is read as it stands and merely decides whether OK is enabled. The parameterized tests take
 * one route each and compare what the dialog then returns and allows. The last test clicks OK and
 * reads the numbers back from the hidden dialog.
 */
#include "ui/blocksetdlg.h"

#include "support/ui_wait.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

class CBlockSetDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<CBlockSetDlg>();
        // A fatal failure here keeps GoogleTest from running the test body, so the helpers below
        // never look for controls in a dialog that was not created.
        ASSERT_TRUE(dlg->Create(nullptr));
        dlg->Show();
        FlushEvents();
    }

    wxTextCtrl* Text(int id) const { return dynamic_cast<wxTextCtrl*>(dlg->FindWindow(id)); }
    wxString Shown(int id) const { return Text(id)->GetValue(); }
    // SetValue sends a text event, which ChangeValue would not, so the dialog reacts as it does to
    // typing.
    void Type(int id, const char* text) { Text(id)->SetValue(wxString::FromUTF8(text)); }

    bool OkEnabled() const
    {
        // Update-UI handlers normally run in idle time. Asking for them here, down to the child
        // windows, keeps the button from being read in a state older than the last edit.
        dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return dlg->FindWindow(wxID_OK)->IsEnabled();
    }

    std::unique_ptr<CBlockSetDlg> dlg;
};

TEST_F(CBlockSetDlgTest, StartsEmptyWithOkDisabled)
{
    EXPECT_EQ(Shown(CBlockSetDlg::ID_TOTAL_BLOCK), _("0"));
    EXPECT_EQ(Shown(CBlockSetDlg::ID_BEGIN_BLOCK), _("0"));
    EXPECT_EQ(Shown(CBlockSetDlg::ID_STOP_BLOCK), _("0"));
    EXPECT_FALSE(OkEnabled());
    EXPECT_TRUE(dlg->FindWindow(wxID_CANCEL)->IsEnabled());
    EXPECT_EQ(dlg->GetId(), 10023);
}

TEST_F(CBlockSetDlgTest, TotalCannotBeEdited)
{
    wxTextCtrl* total = Text(CBlockSetDlg::ID_TOTAL_BLOCK);
    EXPECT_FALSE(total->IsEditable());
    EXPECT_FALSE(total->IsEnabled());
}

struct SetBlocksCase {
    int total, begin, stop;
    int shownBegin, shownStop;
    bool okEnabled;
};

void PrintTo(const SetBlocksCase& c, std::ostream* os)
{
    *os << "total" << c.total << "_range" << c.begin << "to" << c.stop;
}

class CBlockSetDlgSetBlocks : public CBlockSetDlgTest, public ::testing::WithParamInterface<SetBlocksCase> {};

TEST_P(CBlockSetDlgSetBlocks, PullsRangeIntoTotal)
{
    const SetBlocksCase& c = GetParam();
    dlg->SetBlocks(c.total, c.begin, c.stop);
    EXPECT_EQ(Shown(CBlockSetDlg::ID_TOTAL_BLOCK), wxString::Format("%d", c.total));
    EXPECT_EQ(Shown(CBlockSetDlg::ID_BEGIN_BLOCK), wxString::Format("%d", c.shownBegin));
    EXPECT_EQ(Shown(CBlockSetDlg::ID_STOP_BLOCK), wxString::Format("%d", c.shownStop));
    EXPECT_EQ(dlg->GetTotalBlocks(), c.total);
    EXPECT_EQ(dlg->GetBeginBlock(), c.shownBegin);
    EXPECT_EQ(dlg->GetStopBlock(), c.shownStop);
    EXPECT_EQ(OkEnabled(), c.okEnabled);
}

// Begin is pulled between 1 and the total, then stop is raised to begin if it lies before it: 5 to
// 3 of 10 becomes 5 to 5. With a total of 0 both end at 1, which is beyond the total, so OK stays
// off.
INSTANTIATE_TEST_SUITE_P(Ranges, CBlockSetDlgSetBlocks,
                         ::testing::Values(SetBlocksCase{10, 0, 0, 1, 1, true},     // below the range
                                           SetBlocksCase{10, 12, 15, 10, 10, true}, // beyond the total
                                           SetBlocksCase{10, 5, 3, 5, 5, true},     // stop before begin
                                           SetBlocksCase{10, 3, 7, 3, 7, true},     // already valid
                                           SetBlocksCase{10, -4, 10, 1, 10, true},  // negative begin
                                           SetBlocksCase{0, 0, 0, 1, 1, false})); // an empty drawing has no valid range

struct EditCase {
    const char* begin;
    const char* stop;
    int beginBlock, stopBlock;
    bool okEnabled;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << "begin'" << c.begin << "'_stop'" << c.stop << "'"; }

class CBlockSetDlgEditing : public CBlockSetDlgTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(CBlockSetDlgEditing, OkFollowsTypedRange)
{
    const EditCase& c = GetParam();
    dlg->SetBlocks(10, 3, 7);
    // The old stop of 7 is still there when the new begin arrives. For "8" and "8" the range is
    // briefly 8 to 7, and OK has to recover once the stop follows.
    Type(CBlockSetDlg::ID_BEGIN_BLOCK, c.begin);
    Type(CBlockSetDlg::ID_STOP_BLOCK, c.stop);
    EXPECT_EQ(dlg->GetBeginBlock(), c.beginBlock);
    EXPECT_EQ(dlg->GetStopBlock(), c.stopBlock);
    EXPECT_EQ(OkEnabled(), c.okEnabled);
    EXPECT_EQ(dlg->GetTotalBlocks(), 10);
}

// Typed numbers are not pulled into range: "11" of 10 is returned as 11 and turns OK off. " 4x"
// reads as 4 and "+6" as 6, a valid range.
INSTANTIATE_TEST_SUITE_P(Texts, CBlockSetDlgEditing,
                         ::testing::Values(EditCase{"8", "7", 8, 7, false},   // begin after stop
                                           EditCase{"8", "8", 8, 8, true},    // mended by raising the stop
                                           EditCase{"1", "11", 1, 11, false}, // stop beyond the total
                                           EditCase{"1", "10", 1, 10, true},  // the whole drawing
                                           EditCase{"abc", "7", 0, 7, false}, // letters count as 0
                                           EditCase{"", "7", 0, 7, false},    // an emptied text too
                                           EditCase{" 4x", "+6", 4, 6, true}, // lenient prefixes
                                           EditCase{"-2", "7", -2, 7, false}));

TEST_F(CBlockSetDlgTest, OkClosesDialogAndKeepsNumbers)
{
    dlg->SetBlocks(6, 2, 4);
    Type(CBlockSetDlg::ID_STOP_BLOCK, "5");
    ASSERT_TRUE(OkEnabled());

    // A command event that the button does not handle travels up to its parent, so the dialog gets
    // it as from a real click.
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(dlg->FindWindow(wxID_OK));
    dlg->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);

    // A dialog shown without a modal loop is hidden by the toolkit's OK processing.
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(dlg->GetTotalBlocks(), 6);
    EXPECT_EQ(dlg->GetBeginBlock(), 2);
    EXPECT_EQ(dlg->GetStopBlock(), 5);
}

} // namespace
