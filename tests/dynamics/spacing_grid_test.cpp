// The spacing test of new stems by cells against the plain rule it speeds up: every stem filed
// so far compared, sqrt(dy^2 + dx^2) < 0.2.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dynamics/spacing_grid.h"
#include "support/test_support.h"

namespace {
bool PlainCrowded(double x, double y, const std::vector<int>& filed, const std::vector<double>& xs,
                  const std::vector<double>& ys)
{
    for (int k : filed) {
        if (std::sqrt((y - ys[k]) * (y - ys[k]) + (x - xs[k]) * (x - xs[k])) < 0.2) return true;
    }
    return false;
}
}  // namespace

TEST(SpacingGrid, FindsACrowdedPositionExactlyAsThePlainTest)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.idum = 31;
    struct Case { const char* name; double side; double spread; };
    const Case cases[] = {
        {"a 400 m2 plot", 20, 20},
        {"a hectare", 100, 100},
        {"a crowded metre", 20, 1},
        {"stems outside the square", 5, 12},
        {"a plot wider than 256 cells of 0.202 m", 1000, 1000},
        {"a square too large for cells: one cell", 1e7, 30},
        {"a square of no side", 0, 3},
        {"a square whose side is not a number", NAN, 3},
    };
    int crowded = 0, free = 0;
    // Reset from case to case (other cells) and from round to round (the same cells): it must
    // answer as a new grid.
    SpacingGrid reused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpacingGrid grid(c.side, 0.2);
        std::vector<double> xs(1), ys(1);  // entry 0 unused
        std::vector<int> filed;
        for (int round = 0; round < 3; ++round) {
            grid.Clear();
            reused.Reset(c.side, 0.2);
            filed.clear();
            for (int i = 0; i < 1500; ++i) {
                double x = (st.ran2() - (c.spread > c.side ? 0.3 : 0)) * c.spread;
                double y = (st.ran2() - (c.spread > c.side ? 0.3 : 0)) * c.spread;
                if (i % 5 == 1 && !filed.empty()) {  // at the spacing from a filed stem, or a hair nearer
                    const int k = filed[static_cast<size_t>(st.ran2() * filed.size())];
                    const double dx = i % 3 == 0 ? 0.2 : 0.2 * std::cos(i);
                    const double dy = i % 3 == 0 ? 0 : 0.2 * std::sin(i);
                    x = xs[k] + dx;
                    y = ys[k] + dy;
                    if (i % 2) x = std::nextafter(x, xs[k]);
                }
                if (i == 700) x = NAN;
                if (i == 701) y = INFINITY;
                if (i == 702) x = -1e300;
                const bool plain = PlainCrowded(x, y, filed, xs, ys);
                ASSERT_EQ(grid.Crowded(x, y, xs, ys), plain) << i << " at " << x << ", " << y;
                ASSERT_EQ(reused.Crowded(x, y, xs, ys), plain) << i << " at " << x << ", " << y;
                crowded += plain;
                free += !plain;
                if (i % 4 != 3) {  // file three in four, as the stems that stay
                    const int entry = static_cast<int>(xs.size());
                    xs.push_back(x);
                    ys.push_back(y);
                    filed.push_back(entry);
                    grid.Add(entry, x, y);
                    reused.Add(entry, x, y);
                }
            }
        }
    }
    EXPECT_GT(crowded, 1000);
    EXPECT_GT(free, 1000);
}
