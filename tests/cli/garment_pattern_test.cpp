// End-to-end runs of vellum-plot on garment pattern files: their units, pieces and sizes in info,
// and --size on every command.
#include "support/scratch_dir.h"
#include "vellum_plot_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Outcome = VellumPlotOutcome;

class VellumPlotGarment : public ::testing::Test {
protected:
    Outcome Run(const std::vector<std::string>& args) { return RunVellumPlotIn(scratch.Path(), args); }

    static std::string Fixture(const std::string& name)
    {
        return std::string(VELLUM_FIXTURES) + "/drawings/extended/" + name;
    }

    // The fields of info's one line after the name.
    std::string Info(const std::vector<std::string>& options, const std::string& file)
    {
        std::vector<std::string> args = {"info", "--reading", "extended"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(Fixture(file));
        const Outcome run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out.substr(std::min(run.out.size(), file.size()));
    }

    static size_t Lines(const std::string& text)
    {
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    ScratchDir scratch;
};

TEST_F(VellumPlotGarment, InfoGivesUnitsPiecesAndSizesAtTrueSize)
{
    // Front and back of 10 and 8 inches side by side at 20 inches, 20 and 22 inches high.
    const std::string graded = Info({}, "garment_graded_inch.dxf");
    EXPECT_NE(graded.find("\tsize_mm=737x559\t"), std::string::npos) << graded;
    EXPECT_NE(graded.find("\tunits=inch\tpieces=2\tsizes=S,M\n"), std::string::npos) << graded;

    const std::string astm = Info({}, "garment_astm.dxf");
    EXPECT_NE(astm.find("\tunits=mm\tpieces=1\tsizes=38,40\n"), std::string::npos) << astm;
    EXPECT_NE(Info({}, "garment_metric.dxf").find("\tsize_mm=300x500\t"), std::string::npos);

    // Other drawings, and the classic reading, say nothing of it.
    EXPECT_EQ(Info({}, "lwpolyline.dxf").find("units="), std::string::npos);
    const Outcome classic = Run({"info", "--reading", "classic", Fixture("garment_graded_inch.dxf")});
    EXPECT_NE(classic.out.find("\tsize_mm=11x22\t"), std::string::npos) << classic.out;
    EXPECT_EQ(classic.out.find("units="), std::string::npos) << classic.out;
}

TEST_F(VellumPlotGarment, SizeOnEveryCommandKeepsThatSize)
{
    // Size S alone: the front of 10 by 20 inches and the back of 8 at 20 inches.
    EXPECT_NE(Info({"--size", "S"}, "garment_graded_inch.dxf").find("\tsize_mm=711x508\t"), std::string::npos);

    const Outcome whole = Run({"dump", "--reading", "extended", Fixture("garment_graded_inch.dxf")});
    const Outcome small = Run({"dump", "--reading", "extended", "--size", "S", Fixture("garment_graded_inch.dxf")});
    const Outcome medium = Run({"dump", "--reading", "extended", "--size", "M", Fixture("garment_graded_inch.dxf")});
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(Lines(small.out) + Lines(medium.out), Lines(whole.out));
    EXPECT_NE(small.out, medium.out);

    const std::string out = (scratch.Path() / "out.plt").string();
    const Outcome plot = Run({"plot", "--reading", "extended", "--size", "40", "-o", out, Fixture("garment_astm.dxf")});
    EXPECT_EQ(plot.status, 0) << plot.err;
    std::ostringstream written;
    written << std::ifstream(out, std::ios::binary).rdbuf();
    // The 40 collar's far corner, 510 mm out at 1000 dots per inch; none of the 38 collar's.
    EXPECT_NE(written.str().find("PD20079,"), std::string::npos);
    EXPECT_EQ(written.str().find("PD7874,"), std::string::npos);

    EXPECT_EQ(Run({"info", "--size"}).status, 2);
}

TEST_F(VellumPlotGarment, SizeThatCannotBeKeptIsSaid)
{
    const Outcome missing = Run({"info", "--reading", "extended", "--size", "XL", Fixture("garment_graded_inch.dxf")});
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(missing.err.find("has no size XL (its sizes: S,M)"), std::string::npos) << missing.err;
    EXPECT_NE(missing.out.find("\tpolylines=0\t"), std::string::npos) << missing.out;

    const Outcome classic = Run({"info", "--reading", "classic", "--size", "S", Fixture("garment_graded_inch.dxf")});
    EXPECT_NE(classic.err.find("only with --reading extended"), std::string::npos) << classic.err;

    EXPECT_EQ(Run({"info", "--reading", "extended", "--size", "S", Fixture("garment_graded_inch.dxf")}).err, "");
}

} // namespace
