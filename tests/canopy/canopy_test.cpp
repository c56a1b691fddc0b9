// The yearly canopy routine: crown slices, crown raise, light profile, fertility and reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "canopy/canopy_parts.h"
#include "driver/year_run.h"
#include "support/test_support.h"


TEST(Canopy, CutsAHalfMetreCrownIntoThreeSlices)
{
    auto plot = MakeCanopyPlot();
    ModelState& st = **plot;
    AddCanopyTree(st, 1, 8, 9.5, 3);  // 10 m tall
    st.HtShape[2] = 1;
    st.HtB3[2] = 1000;
    AddCanopyTree(st, 2, 1, 0.5, 1);  // below 1 m on its curve, so taken as 1 m tall
    RunStep(st, YearStep::canopy, Outputs(st));

    // The tallest tree is 10 m: window j (layer 225 - j) is centred j steps below it.
    const double A = 13.94544448;  // leaf area of the 8 cm tree of species 1
    const std::vector<CrownSlice> tall = SlicesOfTree(st, 1);
    ASSERT_EQ(tall.size(), 3u);
    EXPECT_EQ(st.SliceCount[1], 3);
    const int windows[][2] = {{1, 2}, {2, 3}, {3, 4}};  // 9.8 m, 9.6 m, and the base at 9.5 m: the
    for (int h = 0; h < 3; ++h) {                        // top of window 3, (9.3, 9.5]
        SCOPED_TRACE(h);
        EXPECT_EQ(tall[h].first, windows[h][0]);
        EXPECT_EQ(tall[h].end, windows[h][1]);
    }
    EXPECT_NEAR(tall[0].leafArea, 8.590237502, 1e-8);   // A F(0.4)
    EXPECT_NEAR(tall[1].leafArea, 5.156434652, 1e-8);   // A (F(0.8) - F(0.4))
    EXPECT_NEAR(tall[2].leafArea, 0.1842816119, 1e-8);  // A (F(1) - F(0.8))
    EXPECT_EQ(st.SliceCount[2], 3);
    EXPECT_EQ(SlicesOfTree(st, 2).size(), 3u);
    EXPECT_DOUBLE_EQ(st.CrownLength[1], 0.5);
    EXPECT_EQ(st.CrownLength[2], 0.5);

    // The tall tree's slices fill the layers under the top one; the small tree's lie under the
    // last window (its 1 m top) and stay out of the profile.
    EXPECT_EQ(st.LayerHt[225], 10);
    EXPECT_EQ(st.LayerLeafArea[225], 0);
    EXPECT_EQ(st.LayerLeafArea[224], tall[0].leafArea);
    double total = 0;
    for (int k = 1; k <= 225; ++k) total += st.LayerLeafArea[k];
    EXPECT_NEAR(total, A * 0.9989608997, 1e-7);
    EXPECT_NEAR(st.StandLai, total / 100, 1e-12);
    EXPECT_EQ(st.AvailLight[224], 1);
    EXPECT_EQ(st.AvailLight[223], std::exp(-(st.LayerLeafArea[224] * 0.4 / 100)));
}

TEST(Canopy, RaisesADarkCrownAndNarrowsItByCrownForm)
{
    auto plot = MakeCanopyPlot();
    ModelState& st = **plot;
    st.AvailLight.fill(0.01);  // last year's profile is dark down to layer 1
    struct Case { int form; double base, newBase, width, length; };
    const Case cases[] = {
        {1, 8, 8.2, 3.794733192, 1.8}, {2, 8, 8.2, 3.979949748, 1.8}, {3, 8, 8.2, 3.6, 1.8},
        {4, 8, 8.2, 4, 1.8},
        // A crown under one step is lengthened to one step; the shaped crowns lose their width.
        {1, 9.9, 9.8, 0, 0.2}, {2, 9.9, 9.8, 0, 0.2}, {3, 9.9, 9.8, 0, 0.2}, {4, 9.9, 9.8, 4, 0.2},
        // No crown at all, or a base above the top.
        {1, 10, 9.8, 0, 0.2}, {2, 12, 9.8, 0, 0.2}, {3, 10, 9.8, 0, 0.2}, {4, 12, 9.8, 4, 0.2},
    };
    for (int s = 1; s <= 4; ++s) {
        st.CrownForm[s] = s;
        st.LightClass[s] = 1;
    }
    for (const Case& c : cases) AddCanopyTree(st, c.form, 8, c.base, 4);
    RunStep(st, YearStep::canopy, Outputs(st));
    for (int i = 1; i <= st.ntrees; ++i) {
        const Case& c = cases[i - 1];
        SCOPED_TRACE(testing::Message() << "form " << c.form << ", base " << c.base);
        EXPECT_NEAR(st.CrownBase[i], c.newBase, 1e-12);
        EXPECT_NEAR(st.CrownWidth[i], c.width, 1e-9);
        EXPECT_NEAR(st.CrownLength[i], c.length, 1e-12);
    }
}

TEST(Canopy, RaisesCrownsWhenTheLowestLayerIsDarkerThanTheLightClassBears)
{
    struct Case { const char* name; double lowest; bool ground; bool darkUnderGround; bool raised[5]; };
    const Case cases[] = {
        {"full light", 1, true, false, {false, false, false, false, false}},
        {"0.085 at the ground", 0.085, true, false, {false, false, false, false, true}},
        {"0.08 at the ground", 0.08, true, false, {false, false, false, false, true}},
        {"0.05 at the ground", 0.05, true, false, {false, true, true, true, true}},
        {"0.01 in layer 1 above the ground", 0.01, false, false, {true, true, true, true, true}},
        {"dark only under the ground", 1, true, true, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plot = MakeCanopyPlot();
        ModelState& st = **plot;
        if (c.ground) {
            st.AvailLight[199] = c.lowest;
            for (int k = 198; k >= 1; --k) st.AvailLight[k] = c.darkUnderGround ? 0.01 : -99;
            st.AvailLight[198] = -99;
        } else {
            st.AvailLight[1] = c.lowest;
        }
        for (int s = 1; s <= 5; ++s) AddCanopyTree(st, s, 8, 8, 4);
        RunStep(st, YearStep::canopy, Outputs(st));
        for (int s = 1; s <= 5; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(st.CrownBase[s] != 8, c.raised[s - 1]);
        }
    }
}

TEST(Canopy, LeavesTheBareGroundProfileAndReportsIt)
{
    auto plot = MakeCanopyPlot();
    ModelState& st = **plot;
    st.kyr = 0;
    st.nspec = 2;
    st.SoilFert = 0;
    st.itrans = 1;
    st.mxs = 1e12;  // a solar angle near the vertical
    st.plotname = "Lac";
    st.plotnum = 7;
    RunStep(st, YearStep::canopy, Outputs(st));

    EXPECT_EQ(st.LayerHt[225], 0);
    EXPECT_EQ(st.AvailLight[225], 1);
    for (int k = 1; k <= 224; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(st.LayerHt[k], -99);
        EXPECT_EQ(st.AvailLight[k], -99);
        EXPECT_EQ(st.LayerLeafArea[k], 0);
    }
    EXPECT_EQ(st.StandLai, 0);
    EXPECT_EQ(st.StandBiomass, 0);
    EXPECT_NEAR(st.NutriFact[1], 0.9786, 1e-12);
    EXPECT_NEAR(st.NutriFact[2], 0.9848, 1e-12);
    EXPECT_NEAR(st.NutriFact[3], 0.9883, 1e-12);

    EXPECT_EQ(FileText(Reports(st).EchoFile), "\n Simulation year: 0");
    EXPECT_EQ(FileText(Reports(st).TracerFile), "\n 0 0.000000 0.000000 0.000000\n    0   0.00   0.00");
    EXPECT_EQ(FileText(Reports(st).ProfileFile), "");
    std::string expected = "\n\n  Actual leaf-area index profile and available light profile for plot: " +
                           std::string(17, ' ') + "Lac    7\n" +
                           "\n                                     Cumulative   Available light"
                           "\n  Relative height Leaf area index leaf area index (prop. full sun)"
                           "\n  ---------------+---------------+---------------+----------------"
                           "\n         225            0.00            0.00            1.00"
                           "\n \n  Diagonal leaf area profile (mxs= 2147483647\n"
                           "\n  Relative height leaf-area index"
                           "\n  ---------------+---------------+";
    for (int k = 225; k >= 1; --k) {
        expected += "\n  " + std::string(k >= 100 ? 7 : k >= 10 ? 8 : 9, ' ') + std::to_string(k) +
                    "\n              0.00";
    }
    EXPECT_EQ(FileText(Reports(st).LeafAreaFile), expected);
}

TEST(Canopy, WritesTheProfileInTheLastYearAndTheDiagonalOnlyInTransectModeOne)
{
    auto plot = MakeCanopyPlot();
    ModelState& st = **plot;
    st.itrans = 2;  // transect mode, but not the one with the diagonal profile
    st.kyr = 10;
    RunStep(st, YearStep::canopy, Outputs(st));
    const std::string profile = FileText(Reports(st).ProfileFile);
    EXPECT_EQ(profile.rfind("\n Relative height Leaf area index\n ---------------+---------------"
                            "\n         225          0.000\n         224          0.000",
                            0),
              0u);
    EXPECT_EQ(std::count(profile.begin(), profile.end(), '\n'), 2 + 225);
    EXPECT_EQ(profile.substr(profile.size() - 28), "\n           1          0.000");
    EXPECT_NE(FileText(Reports(st).LeafAreaFile).find("(prop. full sun)"), std::string::npos);
    EXPECT_EQ(FileText(Reports(st).LeafAreaFile).find("Diagonal"), std::string::npos);

    st.kyr = 11;  // after the last year, and not a log year any more
    st.logint = 2;
    const std::string before = FileText(Reports(st).LeafAreaFile);
    RunStep(st, YearStep::canopy, Outputs(st));
    EXPECT_EQ(FileText(Reports(st).ProfileFile), profile);
    EXPECT_EQ(FileText(Reports(st).LeafAreaFile), before);
}

TEST(Canopy, BuildsAFallingLightProfileOverAStand)
{
    auto plot = MakeCanopyPlot();
    ModelState& st = **plot;
    st.PlotArea = st.SampleArea = 400;
    st.nspec = 28;
    st.HtB2[28] = 107.875;  // a species without a crown profile
    st.HtB3[28] = 1;
    st.GrowthRate[28] = 100;
    st.LightClass[28] = 3;
    st.CrownForm[28] = 1;
    const double sizes[] = {8, 14, 20, 26, 5, 11, 17, 23, 3, 9};
    for (int i = 0; i < 40; ++i) {
        const double D = sizes[i % 10] + 0.1 * i;
        const double H = (107.875 * D + 137) / 100;
        AddCanopyTree(st, 1 + i % 5, D, H * 0.4, 3);
    }
    const int odd = AddCanopyTree(st, 28, 12, 5, 3);
    RunStep(st, YearStep::canopy, Outputs(st));

    for (const CrownSlice& slice : SlicesOfTree(st, odd)) EXPECT_EQ(slice.leafArea, 0);
    EXPECT_GT(st.SliceCount[odd], 0);
    double biomass = 0;
    for (int i = 1; i <= st.ntrees; ++i) biomass += 0.1193 * std::pow(st.dbh[i], 2.393);
    EXPECT_NEAR(st.StandBiomass, biomass, 1e-9 * biomass);

    // Light falls from the top down to the lowest layer above the ground; all below is ground.
    int lowest = 225;
    while (lowest > 1 && st.AvailLight[lowest - 1] >= 0) --lowest;
    EXPECT_NEAR(st.LayerHt[lowest], st.LayerHt[225] - (225 - lowest) * 0.2, 1e-9);
    EXPECT_LT(st.LayerHt[lowest], 0.2 + 1e-9);
    for (int k = 224; k >= lowest; --k) EXPECT_LE(st.AvailLight[k], st.AvailLight[k + 1]);
    for (int k = lowest - 1; k >= 1; --k) {
        EXPECT_EQ(st.LayerHt[k], -99);
        EXPECT_EQ(st.AvailLight[k], -99);
    }
    EXPECT_GT(st.AvailLight[lowest], 0.01);
    EXPECT_LT(st.AvailLight[lowest], 0.5);
    double belowGround = 0;  // leaf area of the layers under the lowest one's light
    for (int k = lowest; k >= 1; --k) belowGround += st.LayerLeafArea[k];
    EXPECT_NEAR(st.StandLai, -std::log(st.AvailLight[lowest]) / 0.4 + belowGround / 400, 1e-9);

    const std::string tracer = FileText(Reports(st).TracerFile);
    EXPECT_EQ(tracer.rfind("\n 1 1025.000000 ", 0), 0u) << tracer;  // 41 stems on 400 m2
}

TEST(FertilityFactors, FollowTheSoilsShareOfTheDemand)
{
    struct Case { double soil, demand, f1, f2, f3; };
    const Case cases[] = {
        {10, 5, 0.9786, 0.9848, 0.9883},   // supply above demand: RelFert 1
        {10, 0, 0.9786, 0.9848, 0.9883},   // no demand
        {10, 20, 0.6741, 0.7623, 0.8543},  // RelFert 0.5
        {0, 10, 0, 0, 0.2133},             // no supply: the first two come out negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.demand);
        const auto f = FertilityFactors(c.soil, c.demand);
        EXPECT_NEAR(f[1], c.f1, 1e-12);
        EXPECT_NEAR(f[2], c.f2, 1e-12);
        EXPECT_NEAR(f[3], c.f3, 1e-12);
    }
}

TEST(Canopy, FilesTheSlicesOfEveryTreeOfAFullPlot)
{
    for (int ntrees : {3, 10000}) {
        SCOPED_TRACE(ntrees);
        auto plot = MakeCanopyPlot();
        ModelState& st = **plot;
        for (int i = 1; i < ntrees; ++i) AddCanopyTree(st, 1 + i % 5, 8, 9, 3);
        AddCanopyTree(st, 1, 0.3, 1, 1);  // a 1.7 m sapling: the windows reach down to it
        RunStep(st, YearStep::canopy, Outputs(st));
        for (int i : {1, ntrees - 1}) {
            const std::vector<CrownSlice> slices = SlicesOfTree(st, i);
            ASSERT_EQ(static_cast<int>(slices.size()), st.SliceCount[i]);
            ASSERT_GE(slices.size(), 5u);  // a 1 m crown: five or six slices
            // The last one sits on the crown base, 9 m: in window 5 alone.
            EXPECT_EQ(slices.back().first, 5);
            EXPECT_EQ(slices.back().end, 6);
        }
    }
}

TEST(Canopy, LightProfileMatchesThePlainRuleBitForBit)
{
    // The plain rule: every layer's light computed afresh from the leaf area above it, then
    // replaced by -99 at or below the ground. Stands of short and tall trees, with gaps between
    // crowns (layers without leaves) and plots of several sizes.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        auto plot = MakeCanopyPlot();
        ModelState& st = **plot;
        st.idum = 500 + round;
        st.PlotArea = st.SampleArea = round % 2 ? 400 : 37.5;
        const int n = 5 + 40 * round;
        for (int i = 0; i < n; ++i) {
            const double D = i % 4 == 0 ? 30 + st.ran2() * 20 : 1 + st.ran2() * 10;
            const double H = (107.875 * D + 137 - D * D) / 100;
            AddCanopyTree(st, 1 + i % 5, D, H * (0.3 + 0.6 * st.ran2()), 3);
        }
        RunStep(st, YearStep::canopy, Outputs(st));
        LayerReals ht{}, light{}, cum{};
        cum[kLayers] = st.LayerLeafArea[kLayers];
        light[kLayers] = 1;
        ht[kLayers] = st.LayerHt[kLayers];
        for (int k = kLayers; k >= 2; --k) {
            cum[k - 1] = st.LayerLeafArea[k - 1] + cum[k];
            light[k - 1] = std::exp(-(cum[k] * st.ExtCoef / st.SampleArea));
            ht[k - 1] = ht[k] - st.LayerStep;
            if (ht[k - 1] <= 0) {
                ht[k - 1] = -99;
                light[k - 1] = -99;
            }
        }
        int leafless = 0;
        for (int k = 1; k <= kLayers; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(std::memcmp(&light[k], &st.AvailLight[k], sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(&ht[k], &st.LayerHt[k], sizeof(double)), 0);
            leafless += st.LayerLeafArea[k] == 0 && ht[k] > 0;
        }
        const double lai = cum[1] / st.SampleArea;
        EXPECT_EQ(std::memcmp(&lai, &st.StandLai, sizeof(double)), 0);
        EXPECT_GT(leafless, 0);
    }
}
