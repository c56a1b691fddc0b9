// The program's binning of crown slices into layers against the plain rule it speeds up: every
// visited layer compares every slice cell, rows 225 down to 1 and trees 1..ntrees, in tables
// cleared beforehand. The program reads only each tree's own slices, whatever lies below them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "canopy/canopy_parts.h"
#include "support/test_support.h"

namespace {
void LiteralBinning(const SliceTable& SliceHt, const SliceTable& SliceLeafArea, int ntrees, double TallestHt,
                    double ShortestHt, double LayerStep, LayerReals& LayerLeafArea)
{
    double d = TallestHt;
    const double e = LayerStep * 0.5;
    for (int k = kLayers; k >= 1; --k) {
        for (int h = kLayers; h >= 1; --h) {
            for (int t = 1; t <= ntrees; ++t) {
                if (d - e < SliceHt[h][t] && SliceHt[h][t] <= e + d) LayerLeafArea[k] += SliceLeafArea[h][t];
            }
        }
        d = d - LayerStep;
        if (d < ShortestHt) break;
    }
}

struct Stand {
    int ntrees;
    double tallest;   // height of the tallest tree, m
    double shortest;  // height of the shortest tree, m
    bool roundHeights;
};

// Fills the slice tables of `st` with a stand drawn from its stream: heights between `shortest`
// and `tallest`, crowns cut into 0.2 m slices from the top, and in every third tree a few slices
// moved onto the exact edges of the layer windows (or just above them). The tables are fitted
// (and so cleared) first; each tree's slice count is set.
void FillStand(ModelState& st, const Stand& stand)
{
    st.SliceHt.Fit(stand.ntrees);
    st.SliceLeafArea.Fit(stand.ntrees);
    const double step = 0.2;
    std::array<double, kLayers> lower{}, upper{};
    double d = stand.tallest;
    for (int j = 0; j < kLayers; ++j) {
        lower[j] = d - step * 0.5;
        upper[j] = step * 0.5 + d;
        d = d - step;
    }
    for (int t = 1; t <= stand.ntrees; ++t) {
        double H = stand.shortest + st.ran2() * (stand.tallest - stand.shortest);
        if (stand.roundHeights) H = std::round(H * 10) / 10;
        if (t == 1) H = stand.tallest;
        if (t == 2) H = stand.shortest;
        const double base = st.ran2() * H;
        double z = H;
        int h = 1;
        for (; h <= kLayers; ++h) {
            z = z - step;
            st.SliceLeafArea[h][t] = t % 7 == 0 ? 0 : st.ran2();
            st.SliceHt[h][t] = z >= base ? z : base;
            if (z < base) break;
        }
        st.SliceCount[t] = std::min(h, kLayers);
        if (t % 3 == 0) {
            st.SliceCount[t] = std::max(st.SliceCount[t], 8);
            for (int r = 1; r <= 8; ++r) {
                const int j = static_cast<int>(st.ran2() * kLayers);
                const double y = r % 2 ? lower[j] : upper[j];
                st.SliceHt[r][t] = r % 4 == 3 ? std::nextafter(y, 100.0) : y;
                st.SliceLeafArea[r][t] = 0.5 + r;
            }
        }
    }
}

// Number of visited layer windows holding height y, by the plain rule.
int WindowsHolding(double y, const Stand& stand)
{
    int n = 0;
    double d = stand.tallest;
    for (int k = kLayers; k >= 1; --k) {
        n += d - 0.1 < y && y <= 0.1 + d;
        d = d - 0.2;
        if (d < stand.shortest) break;
    }
    return n;
}
}  // namespace

TEST(LayerBinning, MatchesThePlainRuleBitForBit)
{
    const Stand stands[] = {
        {300, 24.7, 1.0, false}, {450, 31.2, 1.0, true}, {600, 18.0, 12.5, false},
        {350, 52.3, 47.0, false}, {200, 6.24, 1.0, true},
        {250, 47.5, 1.0, false},  // all 225 layers visited: the walk starts past the last window
    };
    int inTwo = 0, inNone = 0;
    for (const Stand& stand : stands) {
        SCOPED_TRACE(stand.ntrees);
        auto plot = MakeTestPlot();
        ModelState& st = **plot;
        st.idum = 1000 + stand.ntrees;
        FillStand(st, stand);
        for (int h = 1; h <= kLayers; ++h) {
            for (int t = 1; t <= stand.ntrees; ++t) {
                const double y = st.SliceHt[h][t];
                if (st.SliceLeafArea[h][t] == 0 || y < stand.shortest || y > stand.tallest) continue;
                const int n = WindowsHolding(y, stand);
                inTwo += n == 2;
                inNone += n == 0;
            }
        }
        LayerReals plain{};
        LiteralBinning(st.SliceHt, st.SliceLeafArea, stand.ntrees, stand.tallest, stand.shortest, 0.2, plain);
        // Left-overs below each tree's slices (an earlier, deeper crown) are never read.
        for (int t = 1; t <= stand.ntrees; ++t) {
            for (int h = st.SliceCount[t] + 1; h <= kLayers; ++h) {
                st.SliceHt[h][t] = stand.shortest + (h % 9) * 0.37;
                st.SliceLeafArea[h][t] = 1e6;
            }
        }
        LayerReals fast{};
        BinLayerLeafArea(st.SliceHt, st.SliceLeafArea, st.SliceCount, stand.ntrees, stand.tallest, stand.shortest,
                         0.2, fast);
        int filled = 0;
        for (int k = 0; k <= kLayers; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[k]), std::bit_cast<std::uint64_t>(plain[k]));
            filled += plain[k] > 0;
        }
        EXPECT_GT(filled, 20);
    }
    EXPECT_GT(inTwo, 0);   // the stands did put slices into two windows ...
    EXPECT_GT(inNone, 0);  // ... and into none
}
