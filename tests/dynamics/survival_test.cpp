// Annual survival by species group, against values worked out by hand from the fitted
// equations (new diameter D in cm, increment g in mm).
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/survival.h"

TEST(TreeSurvival, GivesEachSpeciesGroupItsFittedSurvival)
{
    struct Case { int s; double D; double g; double S; };
    const Case cases[] = {
        {1, 20, 2, 0.9892411325395819},
        {2, 20, 2, 0.99103226707171066},
        {3, 20, 2, 0.99383483680237905},
        {4, 20, 2, 0.99364927290970628},
        {21, 30, 1, 0.99806065547150291},
        {5, 20, 2, 0.98148947230024652},
        {25, 20, 2, 0.98148947230024652},
        {8, 20, 2, 0.99023798997910883},
        {9, 20, 2, 0.99131423364398163},
        {24, 20, 2, 0.99131423364398163},
        {10, 20, 2, 0.99074117446941623},
        {11, 20, 2, 0.9912706698369228},
        {12, 20, 2, 0.96349427255083708},
        {27, 20, 2, 0.96349427255083708},
        {13, 20, 2, 0.99904274494930922},
        {14, 20, 2, 0.99426016404457784},
        {15, 20, 2, 0.9943932788371288},
        {16, 20, 2, 0.87143440900964508},
        {17, 20, 2, 0.97113502201132451},
        {31, 20, 2, 0.97113502201132451},
        {18, 20, 2, 0.97641179748886886},
        // Species without an equation never die of natural causes.
        {28, 20, 2, 1},
        {37, 20, 2, 1},
        {0, 20, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_NEAR(TreeSurvival(c.s, c.D, c.g), c.S, 1e-13);
    }
}

TEST(TreeSurvival, ReadsAYearWithoutGrowthAsOneTenthMillimetreForSpecies10And13)
{
    // Both divide by the increment: with g exactly 0 they use 0.1 mm and stay finite.
    EXPECT_NEAR(TreeSurvival(10, 2, 0), 0.98353007368865342, 1e-13);
    EXPECT_EQ(TreeSurvival(10, 2, 0), TreeSurvival(10, 2, 0.1));
    EXPECT_NEAR(TreeSurvival(13, 2, 0), 0.98519090368548501, 1e-13);
    EXPECT_EQ(TreeSurvival(13, 2, 0), TreeSurvival(13, 2, 0.1));
    // Only exactly 0 is replaced.
    EXPECT_NE(TreeSurvival(13, 2, 1e-9), TreeSurvival(13, 2, 0.1));
}

TEST(TreeSurvival, TakesAShrinkingTreeOfSpecies4_21_22AsNotGrowing)
{
    for (int s : {4, 21, 22}) {
        SCOPED_TRACE(s);
        const double S = TreeSurvival(s, 20, -1.5);
        EXPECT_FALSE(std::isnan(S));
        EXPECT_EQ(S, TreeSurvival(s, 20, 0));
    }
    EXPECT_NEAR(TreeSurvival(4, 20, -1.5), 0.98206469175069511, 1e-13);
}
