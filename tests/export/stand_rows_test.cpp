// The stand values the database and CSV writers recompute from the model state.
#include <gtest/gtest.h>

#include <vector>

#include "export/stand_rows.h"
#include "support/test_support.h"

TEST(TreeLeafAreas, AreTheSumsOfTheLastPassSlicesOnly)
{
    // Year 1 under full light; year 2 under a dark profile, which raises every crown base by a
    // step, so that each crown has fewer slices than the year before. Then a tree is gone.
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.PlotArea = st.SampleArea = 100;
    st.kyr = 1;
    st.nyears = 10;
    st.outint = st.logint = 1;
    st.SoilFert = 1e6;
    st.nspec = 1;
    st.HtB2[1] = 107.875;
    st.HtB3[1] = 1;
    st.GrowthRate[1] = 100;
    st.LightClass[1] = 1;
    st.CrownForm[1] = 1;
    st.NutriClass[1] = 1;
    st.AvailLight.fill(1);
    for (int i = 1; i <= 3; ++i) {
        st.ntrees = i;
        st.TreeSpec[i] = 1;
        st.dbh[i] = 8 + 4 * i;
        st.CrownBase[i] = 2 + 1.5 * i;
        st.CrownWidth[i] = 3;
    }
    st.Canopy();
    const TreeInts before = st.SliceCount;
    st.AvailLight.fill(0.01);
    st.kyr = 2;
    st.Canopy();
    st.ntrees = 2;  // the last tree removed after the pass: its slices are not counted

    const std::vector<double> area = TreeLeafAreas(st);
    ASSERT_EQ(area.size(), 3u);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        double plain = 0;  // the tree's slices from the top down, as the pass cut them
        for (const CrownSlice& slice : SlicesOfTree(st, i)) plain += slice.leafArea;
        EXPECT_EQ(area[static_cast<size_t>(i)], plain);
        EXPECT_LT(st.SliceCount[i], before[i]);  // a shorter crown, cut into fewer slices
        EXPECT_GT(area[static_cast<size_t>(i)], 0);
    }
}
