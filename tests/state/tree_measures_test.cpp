// The derived measures every step and output shares: the class bounds and the limits of the
// shares, where a wrong comparison or a missing guard would move a tree or divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state/tree_measures.h"

TEST(TreeMeasures, DiameterClassesTakeEachBoundIntoTheClassItOpens)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double d;
        int classes, tenCm, stand;
    } cases[] = {
        {0.5, 15, 1, 1},    {0.999, 15, 1, 1}, {1.0, 15, 1, 2},     {8.999, 15, 1, 2},  {9.0, 15, 1, 3},
        {9.999, 10, 1, 3},  {10.0, 10, 2, 3},  {20.0, 10, 3, 4},    {79.99, 10, 8, 9},  {80.0, 10, 9, 10},
        {90.0, 10, 10, 10}, {139.9, 15, 14, 10}, {140.0, 15, 15, 10}, {1e300, 15, 15, 10}, {nan, 15, 1, 1},
        {-5.0, 10, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(TenCmClass(c.d, c.classes), c.tenCm);
        EXPECT_EQ(StandClass(c.d), c.stand);
    }
}

TEST(TreeMeasures, ImportanceValueIsTheMeanOfTheTwoSharesAndZeroWithoutStems)
{
    EXPECT_EQ(ImportanceValue(0, 0, 0, 0), 0);
    EXPECT_EQ(ImportanceValue(3, 4, 0, 0), 37.5);   // no basal area: the density share alone, halved
    EXPECT_EQ(ImportanceValue(1, 4, 3, 4), 50.0);   // (25 + 75) / 2
    EXPECT_EQ(ImportanceValue(2, 2, 1, 1), 100.0);
}

TEST(TreeMeasures, HeightAndBasalAreaAtBreastHeightAndAtTheCurvesPeak)
{
    // The height curve of HtMax 3000 cm, DbhMax 60 cm, HtShape 1: 1.37 m at no diameter and
    // HtMax at DbhMax; a stem of 200 cm has a basal area of pi (3.14159) m2.
    const double HtB2 = 2 * (3000.0 - 137) / 60, HtB3 = (3000.0 - 137) / (60.0 * 60);
    EXPECT_DOUBLE_EQ(TreeHeight(HtB2, HtB3, 1, 0), 1.37);
    EXPECT_DOUBLE_EQ(TreeHeight(HtB2, HtB3, 1, 60), 30.0);
    EXPECT_EQ(BasalArea(200), 3.14159);
    EXPECT_DOUBLE_EQ(CutBasalArea(200.0f, 10000), 3.141592653589793);
}
