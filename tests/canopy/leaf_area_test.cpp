// Leaf area by species equation and its distribution down the crown.
#include <limits>

#include <gtest/gtest.h>

#include "canopy/leaf_area.h"

TEST(TreeLeafArea, GivesEachEquationGroupsArea)
{
    // A tree of 20 cm and 15 m with a 6 m crown (ratio 0.4); one species of each group.
    struct Case { int s; double area; };
    const Case cases[] = {
        {1, 86.70499556},  {2, 81.74108724},  {3, 22.69676281},  {4, 65.78925522},  {11, 65.78925522},
        {5, 50.44780111},  {6, 50.44780111},  {7, 70.28018162},  {8, 92.01779554},  {9, 92.01779554},
        {10, 109.2037454}, {12, 40.80113066}, {14, 30.73780297}, {17, 108.6654881}, {31, 108.6654881},
        {21, 50.12907792}, {22, 44.6729908},  {29, 44.6729908},  {13, 94.60030185}, {0, 94.60030185},
        {37, 94.60030185},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_NEAR(TreeLeafArea(c.s, 20, 15, 6, 0.4), c.area, c.area * 1e-9);
    }
}

TEST(TreeLeafArea, TakesANegativeCrownLengthAsNone)
{
    EXPECT_EQ(TreeLeafArea(3, 20, 15, -2, -2.0 / 15), 0);
    EXPECT_EQ(TreeLeafArea(21, 20, 15, -2, -2.0 / 15), 0);
    EXPECT_EQ(TreeLeafArea(12, 20, 15, -2, -2.0 / 15), TreeLeafArea(12, 20, 15, 0, 0));
    EXPECT_NEAR(TreeLeafArea(12, 20, 15, -2, -2.0 / 15), 31.44000371, 1e-7);
    // The crown ratio is passed on as it is.
    EXPECT_NEAR(TreeLeafArea(2, 20, 15, -2, -2.0 / 15), 31.29808079, 1e-7);
}

TEST(CrownLeafFraction, RunsFromNoneAtTheTopToNearlyAllAtTheBase)
{
    struct Case { int s; double atBase; };
    const Case cases[] = {{1, 0.9989608997}, {11, 0.9989608997}, {13, 0.9989608997}, {20, 0.9989608997},
                          {22, 0.9989608997}, {27, 0.9989608997}, {12, 0.9902227791}, {21, 0.9902227791}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(CrownLeafFraction(c.s, 0), 0);
        EXPECT_NEAR(CrownLeafFraction(c.s, 1), c.atBase, 1e-10);
        // A depth a rounding error above the top (a crown shorter than one slice, or a crown
        // base above the top) is the top: no leaf area above it, not NaN.
        EXPECT_EQ(CrownLeafFraction(c.s, -1e-17), 0);
        EXPECT_EQ(CrownLeafFraction(c.s, -0.3), 0);
        // A crown of no length puts every depth at an infinity; either one is the whole crown.
        EXPECT_EQ(CrownLeafFraction(c.s, std::numeric_limits<double>::infinity()), 1);
        EXPECT_EQ(CrownLeafFraction(c.s, -std::numeric_limits<double>::infinity()), 1);
    }
    EXPECT_NEAR(CrownLeafFraction(1, 0.5), 0.787048327, 1e-9);
    for (int s : {0, 28, 30, 32, 37, 40}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(CrownLeafFraction(s, 0), -99);
        EXPECT_EQ(CrownLeafFraction(s, 0.5), -99);
    }
}
