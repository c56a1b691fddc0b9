// The stand values the database and CSV writers recompute from the model state.
#include <gtest/gtest.h>

#include <vector>

#include "export/stand_rows.h"
#include "support/test_support.h"

TEST(TreeLeafAreas, AreTheSumsOfTheLastPassSlicesOnly)
{
    // Year 1 under full light; year 2 under a dark profile, which raises every crown base by a
    // step, so that each crown has fewer slices than the year before. Then a tree is gone.
    auto plot = MakeCanopyPlot();
    ModelState& st = **plot;
    for (int i = 1; i <= 3; ++i) AddCanopyTree(st, 1, 8 + 4 * i, 2 + 1.5 * i, 3);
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
