// Crown width and crown length by species, at a tree of 20 cm and 15 m in a stand of 500 stems
// and 20 m2 per hectare, against values worked out by hand from the fitted equations.
#include <gtest/gtest.h>

#include "canopy/crown.h"

TEST(CrownEquations, CrownWidthBySpecies)
{
    struct Case { int spec; double d; double N; double B; double width; };
    const Case cases[] = {
        {1, 20, 500, 20, 6.417926},   // the same at any density and basal area
        {1, 20, 1, 300, 6.417926},
        {2, 20, 500, 20, 4.571829},   // 4.5718
        {3, 20, 500, 20, 3.704001},
        {4, 20, 500, 20, 3.924014},  {11, 20, 500, 20, 3.924014},
        {5, 20, 500, 20, 8.065100},  {6, 20, 500, 20, 8.065100},  {25, 20, 500, 20, 8.065100},
        {7, 20, 500, 20, 4.948090},
        {8, 20, 500, 20, 6.259835},
        {9, 20, 500, 20, 4.270200},  {23, 20, 500, 20, 4.270200}, {24, 20, 500, 20, 4.270200},
        {10, 20, 500, 20, 4.881000},
        {12, 20, 500, 20, 3.776758},
        {14, 20, 500, 20, 3.729731},
        {17, 20, 500, 20, 4.557871},
        {18, 20, 500, 20, 4.762003}, {26, 20, 500, 20, 4.762003},
        {21, 20, 500, 20, 3.183041},
        {22, 20, 500, 20, 29.293628},
        {27, 20, 500, 20, 3.659610},
        {29, 20, 500, 20, 3.253491},
        {31, 20, 500, 20, 4.368021},
        // species without a width equation
        {0, 20, 500, 20, 0.2},  {13, 20, 500, 20, 0.2}, {15, 20, 500, 20, 0.2}, {16, 20, 500, 20, 0.2},
        {19, 20, 500, 20, 0.2}, {20, 20, 500, 20, 0.2}, {28, 20, 500, 20, 0.2}, {30, 20, 500, 20, 0.2},
        {32, 20, 500, 20, 0.2}, {37, 20, 500, 20, 0.2}, {49, 20, 500, 20, 0.2},
        // a width of 0 or less becomes 0.2
        {2, 20, 500, 300, 0.2},    // 4.5718 - 280 x 0.022022 = -1.594
        {12, 0.5, 500, 0, 0.2},    // -0.0223
        {4, 0.5, 0, 20, 0.2},      // ln 0: minus infinity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_NEAR(CrownWidthOf(c.spec, c.d, c.N, c.B), c.width, 5e-7);
    }
}

TEST(CrownEquations, CrownLengthBySpecies)
{
    struct Case { int spec; double length; };
    const Case cases[] = {
        {1, 8.292220},
        {2, 5.453194},   // 5.4532
        {3, 8.465167},
        {4, 5.574800},  {11, 5.574800},
        {5, 14.322000}, {6, 14.322000}, {25, 14.322000},
        {7, 8.200821},
        {8, 10.332501},
        {9, 7.220390},  {23, 7.220390}, {24, 7.220390},
        {10, 10.707552},
        {12, 7.529914},
        {14, 7.417676},
        {17, 5.101706}, {18, 5.101706}, {31, 5.101706},
        {21, 6.581267},
        {22, 5.487121},
        {26, 10.876435},
        {27, 8.827000},
        {29, 5.514697},
        // no equation: -99, used as it is
        {0, -99}, {13, -99}, {15, -99}, {16, -99}, {19, -99}, {20, -99}, {28, -99}, {30, -99}, {32, -99},
        {37, -99}, {49, -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_NEAR(CrownLengthOf(c.spec, 20, 20, 15, 500), c.length, 5e-7);
    }
    // No lower bound: a short tree of species 26 gets a negative length.
    EXPECT_NEAR(CrownLengthOf(26, 2, 20, 1.5, 500), 0.254282 * 2 - 2.25126 + 0.536137 * 1.5, 1e-12);
    EXPECT_LT(CrownLengthOf(26, 2, 20, 1.5, 500), 0);
}
