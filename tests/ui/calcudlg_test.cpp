/*
 * Checks the scale factor calculator by writing into its two size texts and reading back the
 * factor text, the getter and the OK button. The factor is the design size over the real size and
 * follows each text change by itself. A real size that is empty, zero or too small must leave no
 * factor, and OK needs a factor above zero.
 */
#include "ui/calcudlg.h"

#include "support/ui_wait.h"
#include "ui/interface_font.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <memory>

using vellum::InterfaceFont;

namespace {

class CCalcuDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<CCalcuDlg>(InterfaceFont());
        ASSERT_TRUE(dlg->Create(nullptr));
        dlg->Show();
        FlushEvents();
    }

    wxTextCtrl* Text(int id) const { return dynamic_cast<wxTextCtrl*>(dlg->FindWindow(id)); }
    wxString Factor() const { return Text(CCalcuDlg::ID_SCALE_FACTOR)->GetValue(); }
    void Type(int id, const char* text) { Text(id)->SetValue(wxString::FromUTF8(text)); }

    bool OkEnabled() const
    {
        dlg->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return dlg->FindWindow(wxID_OK)->IsEnabled();
    }

    std::unique_ptr<CCalcuDlg> dlg;
};

TEST_F(CCalcuDlgTest, StartsEmptyWithOkDisabled)
{
    EXPECT_EQ(Text(CCalcuDlg::ID_DESIGN_SIZE)->GetValue(), "");
    EXPECT_EQ(Text(CCalcuDlg::ID_REAL_SIZE)->GetValue(), "");
    EXPECT_EQ(Factor(), _("0"));
    EXPECT_EQ(dlg->GetScaleFactor(), 0.0f);
    EXPECT_FALSE(OkEnabled());
    EXPECT_TRUE(dlg->FindWindow(wxID_CANCEL)->IsEnabled());
    EXPECT_FALSE(Text(CCalcuDlg::ID_SCALE_FACTOR)->IsEditable());
    EXPECT_FALSE(Text(CCalcuDlg::ID_SCALE_FACTOR)->IsEnabled());
}

// The shown text tells two zeros apart: "0" stands for no quotient at all, "0.00000" for a
// quotient that is itself zero, as with an empty design size over 10.
struct FactorCase {
    const char* design;
    const char* real;
    const char* shown;
    float factor;
    bool okEnabled;
};

void PrintTo(const FactorCase& c, std::ostream* os)
{
    *os << "design \"" << c.design << "\" over real \"" << c.real << "\" shows \"" << c.shown << '"';
}

class CCalcuDlgFactor : public CCalcuDlgTest, public ::testing::WithParamInterface<FactorCase> {};

// The real size is typed first, so both texts' change events take part in the result.
TEST_P(CCalcuDlgFactor, DesignOverReal)
{
    const FactorCase& c = GetParam();
    Type(CCalcuDlg::ID_REAL_SIZE, c.real);
    Type(CCalcuDlg::ID_DESIGN_SIZE, c.design);
    EXPECT_EQ(Factor(), c.shown);
    // The getter keeps the full float while the text is rounded to five places: 1000 over 998 is
    // about 1.002004 and shows as "1.00200".
    EXPECT_FLOAT_EQ(dlg->GetScaleFactor(), c.factor);
    EXPECT_EQ(OkEnabled(), c.okEnabled);
}

// A negative quotient is still shown and returned, but OK stays off for it. Units after the number
// are ignored, so " 500mm" over "250 mm" gives 2. In the last case 3e38 over 0.01 would be 3e40,
// above the largest float of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CCalcuDlgFactor,
    ::testing::Values(FactorCase{"1000", "998", "1.00200", 1000.0f / 998.0f, true},
                      FactorCase{"1000", "1001", "0.99900", 1000.0f / 1001.0f, true},
                      FactorCase{"1000", "0", "0", 0.0f, false}, FactorCase{"1000", "", "0", 0.0f, false},
                      FactorCase{"1000", "0.0000001", "0", 0.0f, false}, // below the smallest real size
                      FactorCase{"", "10", "0.00000", 0.0f, false},
                      FactorCase{"-1000", "998", "-1.00200", -1000.0f / 998.0f, false},
                      FactorCase{" 500mm", "250 mm", "2.00000", 2.0f, true},
                      // A quotient beyond the float range gives no factor instead of an infinite one.
                      FactorCase{"3e38", "0.01", "0", 0.0f, false}));

TEST_F(CCalcuDlgTest, EmptiedRealSizeDropsFactor)
{
    Type(CCalcuDlg::ID_DESIGN_SIZE, "1000");
    Type(CCalcuDlg::ID_REAL_SIZE, "998");
    // Proves that there is a factor to lose; otherwise the checks after emptying the text would
    // also pass on a dialog that never calculated one.
    ASSERT_TRUE(OkEnabled());
    Type(CCalcuDlg::ID_REAL_SIZE, "");
    EXPECT_EQ(Factor(), "0");
    EXPECT_EQ(dlg->GetScaleFactor(), 0.0f);
    EXPECT_FALSE(OkEnabled());
}

} // namespace
