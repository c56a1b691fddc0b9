// The line that stops a run when a tree's next diameter would be no number or not above 0:
// whole, and naming the cause the growth step found.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/input_error.h"
#include "support/test_support.h"

namespace {
// One tree of species 1 (BOJ, 60 cm, 25 m) of `d` cm with its crown base at 2 m, in full light.
std::unique_ptr<TestPlot> OneTree(double d)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.kyr = 3;
    st.plotnum = 7;
    st.logint = 5;
    st.nspec = 1;
    st.SpecCode[1] = "BOJ";
    st.HtMax[1] = 2500;
    st.DbhMax[1] = 60;
    st.HtShape[1] = 1;
    st.HtB2[1] = 2 * (2500.0 - 137) / 60;
    st.HtB3[1] = (2500.0 - 137) / (60 * 60);
    st.GrowthRate[1] = 170;
    st.AgeMax[1] = 300;
    st.LightClass[1] = 1;
    st.NutriClass[1] = 1;
    st.DroughtFact[1] = 1;
    st.DegdFact[1] = 1;
    st.NutriFact = {0, 1, 1, 1};
    for (int k = 1; k <= kLayers; ++k) {
        st.LayerHt[k] = k * 0.2;
        st.AvailLight[k] = 1;
    }
    st.ntrees = 1;
    st.TreeID[1] = 12;
    st.TreeSpec[1] = 1;
    st.dbh[1] = d;
    st.CrownBase[1] = 2;
    return plot;
}

std::string StopMessage(ModelState& st)
{
    try {
        st.Growth();
    } catch (const RunFailure& e) {
        return e.message;
    }
    return "";
}
}  // namespace

TEST(GrowthStop, NamesTheCauseItFoundInAWholeLine)
{
    const std::string tree = "\n Error in year 3 of plot 7: tree 12 (BOJ, ";
    {
        // A light profile that is no number, as a crown of no length once gave: not DbhMax's fault.
        auto plot = OneTree(1);
        ModelState& st = **plot;
        for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = std::nan("");
        st.CrownLength[1] = 0;
        EXPECT_EQ(StopMessage(st), tree + "1.00 cm) would get a diameter that is not a number: the light over its "
                                          "crown is not a number (crown from 2 m to 2.1511 m, length 0 m)");
    }
    {
        auto plot = OneTree(30);
        ModelState& st = **plot;
        st.GrowthRate[1] = std::nan("");
        EXPECT_EQ(StopMessage(st), tree + "30.00 cm) would get a diameter that is not a number: its potential growth "
                                          "is not a number");
    }
    {
        auto plot = OneTree(30);
        ModelState& st = **plot;
        st.DegdFact[1] = std::nan("");
        EXPECT_EQ(StopMessage(st), tree + "30.00 cm) would get a diameter that is not a number: its growth factor is "
                                          "not a number");
    }
    {
        // Next to the diameter where the potential increment's denominator vanishes; the line is
        // longer than the 320 bytes it was once cut at, inside the diameter.
        auto plot = OneTree(91.14);
        ModelState& st = **plot;
        st.SpecCode[1] = "BOJX";
        st.DbhMax[1] = 60.000000000001;
        const std::string message = StopMessage(st);
        const std::string start = "\n Error in year 3 of plot 7: tree 12 (BOJX, 91.14 cm) would reach a diameter of -";
        EXPECT_EQ(message.substr(0, start.size()), start);
        const std::string end = "has no meaning this far above DbhMax (60.0 cm): give the tree a smaller dbh or the "
                                "species a larger DbhMax";
        ASSERT_GE(message.size(), end.size());
        EXPECT_EQ(message.substr(message.size() - end.size()), end) << message;
    }
}
