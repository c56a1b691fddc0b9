// The program's placing of crown slices into layer windows and its binning, against the plain
// rule they speed up: every visited layer compares every slice, rows 225 down to 1 and trees
// 1..ntrees, in a table of every tree's slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "canopy/canopy_parts.h"
#include "canopy/layer_windows.h"
#include "support/test_support.h"

namespace {
struct Stand {
    int ntrees;
    double tallest;   // height of the tallest tree, m
    double shortest;  // height of the shortest tree, m
    bool roundHeights;
};

// The windows holding height y, by the plain rule: [first, end), first == end when none.
// Fails the test if the windows holding it are not one run.
std::pair<int, int> PlainWindows(double y, const Stand& stand)
{
    int first = -1, end = -1;
    double d = stand.tallest;
    int visited = 0;
    for (int k = kLayers; k >= 1; --k) {
        const int j = visited++;
        if (d - 0.1 < y && y <= 0.1 + d) {
            if (first < 0) first = j;
            EXPECT_TRUE(end < 0) << "the windows holding " << y << " are not one run";
        } else if (first >= 0 && end < 0) {
            end = j;
        }
        d = d - 0.2;
        if (d < stand.shortest) break;
    }
    if (first < 0) return {0, 0};
    return {first, end < 0 ? visited : end};
}

// A slice of the plain table: its tree, height and leaf area.
struct PlainSlice {
    double height = 0, leafArea = 0;
};

// A stand drawn from `st`'s stream: heights between `shortest` and `tallest`, crowns cut into
// 0.2 m slices from the top, and in every third tree a few slices moved onto the exact edges of
// the layer windows (or just above them). table[h][t] is slice h of tree t (h = 1.. count[t]).
struct DrawnStand {
    std::vector<std::vector<PlainSlice>> table;
    std::vector<int> count;
};

DrawnStand Draw(ModelState& st, const Stand& stand)
{
    DrawnStand drawn;
    drawn.table.assign(kLayerSlots, std::vector<PlainSlice>(static_cast<size_t>(stand.ntrees) + 1));
    drawn.count.assign(static_cast<size_t>(stand.ntrees) + 1, 0);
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
            drawn.table[h][t] = {z >= base ? z : base, t % 7 == 0 ? 0 : st.ran2()};
            if (z < base) break;
        }
        drawn.count[t] = std::min(h, kLayers);
        if (t % 3 == 0) {
            drawn.count[t] = std::max(drawn.count[t], 8);
            for (int r = 1; r <= 8; ++r) {
                const int j = static_cast<int>(st.ran2() * kLayers);
                const double y = r % 2 ? lower[j] : upper[j];
                drawn.table[r][t] = {r % 4 == 3 ? std::nextafter(y, 100.0) : y, 0.5 + r};
            }
        }
    }
    return drawn;
}

// The stand drawn for `stand` from a stream started at `seed`.
DrawnStand DrawnFor(const Stand& stand, int seed)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.idum = seed;
    return Draw(st, stand);
}

const Stand kStands[] = {
    {300, 24.7, 1.0, false}, {450, 31.2, 1.0, true}, {600, 18.0, 12.5, false},
    {350, 52.3, 47.0, false}, {200, 6.24, 1.0, true},
    {250, 47.5, 1.0, false},  // all 225 layers visited
};
}  // namespace

TEST(LayerWindows, PlaceEveryHeightAsThePlainRuleFromAnyStart)
{
    int inTwo = 0, inNone = 0;
    for (const Stand& stand : kStands) {
        SCOPED_TRACE(stand.ntrees);
        const DrawnStand drawn = DrawnFor(stand, 1000 + stand.ntrees);
        std::vector<double> heights = {stand.tallest + 0.1, stand.tallest + 0.3, stand.shortest - 0.2, -1,
                                       0, 1e300, -1e300, INFINITY, -INFINITY, NAN};
        for (int t = 1; t <= stand.ntrees; ++t) {
            for (int h = 1; h <= drawn.count[t]; ++h) heights.push_back(drawn.table[h][t].height);
        }
        const LayerWindows windows(stand.tallest, stand.shortest, 0.2);
        const int visited = windows.Visited();
        for (double y : heights) {
            SCOPED_TRACE(y);
            const auto [first, end] = PlainWindows(y, stand);
            inTwo += end - first == 2;
            inNone += end == first;
            // Starts: the guess, both ends, and a far one; a run that holds nothing may be
            // given as any empty run, so only a held height's run is compared whole.
            for (const int start : {windows.Guess(y), 0, visited, visited / 3}) {
                int f = start, e = start;
                windows.Place(y, f, e);
                ASSERT_EQ(e - f, end - first) << "start " << start;
                if (end > first) {
                    ASSERT_EQ(f, first) << "start " << start;
                }
            }
        }
    }
    EXPECT_GT(inTwo, 0);   // the stands did put heights into two windows ...
    EXPECT_GT(inNone, 0);  // ... and into none
}

TEST(LayerWindows, PlaceTheSlicesDownACrownAsThePlainRule)
{
    // Each tree's slices from the top down (the edge cases of the drawing moved to the end of
    // its list, so that the heights never rise), each placed from the slice above it; and
    // heights of +inf, as the crown of a tree of no finite height gives.
    for (const Stand& stand : kStands) {
        SCOPED_TRACE(stand.ntrees);
        const DrawnStand drawn = DrawnFor(stand, 3000 + stand.ntrees);
        const LayerWindows windows(stand.tallest, stand.shortest, 0.2);
        std::vector<std::vector<double>> crowns = {{INFINITY, INFINITY, stand.tallest, stand.shortest}};
        for (int t = 1; t <= stand.ntrees; ++t) {
            std::vector<double> heights;
            for (int h = 1; h <= drawn.count[t]; ++h) heights.push_back(drawn.table[h][t].height);
            std::sort(heights.begin(), heights.end(), std::greater<>());
            crowns.push_back(heights);
        }
        for (const std::vector<double>& heights : crowns) {
            int first = windows.Guess(heights[0]), end = first;
            windows.Place(heights[0], first, end);
            for (double y : heights) {
                SCOPED_TRACE(y);
                windows.PlaceLower(y, first, end);
                const auto [plainFirst, plainEnd] = PlainWindows(y, stand);
                ASSERT_EQ(end - first, plainEnd - plainFirst);
                if (plainEnd > plainFirst) {
                    ASSERT_EQ(first, plainFirst);
                }
            }
        }
    }
}

TEST(LayerBinning, AddsInTheOrderOfThePlainRuleBitForBit)
{
    for (const Stand& stand : kStands) {
        SCOPED_TRACE(stand.ntrees);
        const DrawnStand drawn = DrawnFor(stand, 2000 + stand.ntrees);

        // The plain rule over the whole table.
        LayerReals plain{};
        double d = stand.tallest;
        for (int k = kLayers; k >= 1; --k) {
            for (int h = kLayers; h >= 1; --h) {
                for (int t = 1; t <= stand.ntrees; ++t) {
                    if (h > drawn.count[t]) continue;  // no such slice: nothing to add
                    const PlainSlice& slice = drawn.table[h][t];
                    if (d - 0.1 < slice.height && slice.height <= 0.1 + d) plain[k] += slice.leafArea;
                }
            }
            d = d - 0.2;
            if (d < stand.shortest) break;
        }

        // The program's: the same slices filed by row in tree order, each with its windows; in
        // one part, or in parts of consecutive trees as a pass split over threads files them.
        SliceRows rows;
        for (int parts : {1, 3, 7, 40}) {
            SCOPED_TRACE(parts);
            rows.Add(0, 7, {1e6, 1, 3, 3});  // cleared before the filing: never added
            rows.Clear(parts);
            for (int t = 1; t <= stand.ntrees; ++t) {
                const int part = static_cast<int>(static_cast<long long>(t - 1) * parts / stand.ntrees);
                for (int h = 1; h <= drawn.count[t]; ++h) {
                    const auto [first, end] = PlainWindows(drawn.table[h][t].height, stand);
                    rows.Add(part, h, {drawn.table[h][t].leafArea, t, static_cast<std::int16_t>(first),
                                       static_cast<std::int16_t>(end)});
                }
            }
            LayerReals fast{};
            BinLayerLeafArea(rows, fast);
            int filled = 0;
            for (int k = 0; k <= kLayers; ++k) {
                SCOPED_TRACE(k);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[k]), std::bit_cast<std::uint64_t>(plain[k]));
                filled += plain[k] > 0;
            }
            EXPECT_GT(filled, 20);
        }
    }
}
