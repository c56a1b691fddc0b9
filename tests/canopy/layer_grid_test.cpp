// The nearest layer found from the layer grid against the plain rule it speeds up: every layer
// above the ground compared from 225 down, the strictly nearer one kept, none from 100 m on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canopy/layer_grid.h"
#include "support/test_support.h"

namespace {
int PlainNearest(const LayerReals& LayerHt, double z, int previous)
{
    int knear = previous;
    double best = 100;
    for (int k = kLayers; k >= 1; --k) {
        if (LayerHt[k] < 0) continue;
        const double dist = std::fabs(z - LayerHt[k]);
        if (dist < best) {
            best = dist;
            knear = k;
        }
    }
    return knear;
}

// The grid Canopy builds under a tallest tree of height `top`.
LayerReals CanopyGrid(double top, double step)
{
    LayerReals ht{};
    ht[kLayers] = top;
    for (int k = kLayers; k >= 2; --k) {
        ht[k - 1] = ht[k] - step;
        if (ht[k - 1] <= 0) ht[k - 1] = -99;
    }
    return ht;
}

// Heights to look up on grid `ht`: each layer's height, the midpoints between neighbours and
// the doubles next to both, points beyond the top and under the ground, out of reach and not
// numbers, and random heights.
std::vector<double> Probes(const LayerReals& ht, ModelState& st)
{
    std::vector<double> z = {0, -0.0, -1, -99, -150, 1e300, -1e300, INFINITY, -INFINITY, NAN};
    for (int k = 1; k <= kLayers; ++k) {
        z.push_back(ht[k]);
        z.push_back(ht[k] + 99.99999);
        z.push_back(ht[k] + 100);
        z.push_back(ht[k] - 100);
        if (k < kLayers) {
            const double mid = (ht[k] + ht[k + 1]) / 2;
            for (double m : {mid, std::nextafter(mid, -1e9), std::nextafter(mid, 1e9)}) z.push_back(m);
        }
    }
    for (int i = 0; i < 500; ++i) z.push_back((st.ran2() * 1.4 - 0.2) * (std::fabs(ht[kLayers]) + 1));
    return z;
}

struct Grid { const char* name; LayerReals ht; double step; };

// Grids Canopy builds, and grids it never builds (scanned layer by layer).
std::vector<Grid> TestGrids(ModelState& st)
{
    std::vector<Grid> grids = {
        {"a 25 m stand", CanopyGrid(25.3, 0.2), 0.2},
        {"a 60 m stand: every layer above the ground", CanopyGrid(60.01, 0.2), 0.2},
        {"a seedling stand", CanopyGrid(1.0, 0.2), 0.2},
        {"no tree: only the top layer, at 0", CanopyGrid(0, 0.2), 0.2},
        {"no layer above the ground", CanopyGrid(-3, 0.2), 0.2},
        {"tops beyond reach: steps lost to rounding", CanopyGrid(1e17, 0.2), 0.2},
        {"a top of 250 m: layers beyond reach of the ground", CanopyGrid(250, 0.2), 0.2},
        {"another step", CanopyGrid(13.7, 0.35), 0.35},
        {"a step of a tenth of a micrometre", CanopyGrid(10, 1e-7), 1e-7},
        {"a step wider than the reach", CanopyGrid(1000, 300), 300},
        {"an infinite top", CanopyGrid(INFINITY, 0.2), 0.2},
    };
    for (int i = 0; i < 40; ++i) grids.push_back({"random", CanopyGrid(1 + st.ran2() * 60, 0.2), 0.2});
    LayerReals rising{}, bumpy = CanopyGrid(30, 0.2), holes = CanopyGrid(30, 0.2), broken = CanopyGrid(30, 0.2);
    for (int k = 1; k <= kLayers; ++k) rising[k] = k * 0.1;
    bumpy[200] = bumpy[201];
    holes[180] = -99;
    broken[100] = NAN;
    grids.push_back({"layer k at k / 10 m", rising, 0.2});
    grids.push_back({"two layers at one height", bumpy, 0.2});
    grids.push_back({"a layer under ground amid others", holes, 0.2});
    grids.push_back({"a height not a number", broken, 0.2});
    grids.push_back({"the grid of another step", CanopyGrid(30, 0.2), 0.25});
    grids.push_back({"a step of 0", CanopyGrid(30, 0.2), 0});
    return grids;
}
}  // namespace

TEST(NearestLayer, MatchesThePlainScanOnEveryGrid)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.idum = 777;
    const std::vector<Grid> grids = TestGrids(st);
    int found = 0, kept = 0;
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        const NearestLayerFinder finder(g.ht, g.step);
        int previous = 17;
        for (double z : Probes(g.ht, st)) {
            SCOPED_TRACE(z);
            const int plain = PlainNearest(g.ht, z, previous);
            ASSERT_EQ(finder.Find(z, previous), plain);
            found += plain != previous;
            kept += plain == previous;
            previous = plain;
        }
    }
    EXPECT_GT(found, 10000);
    EXPECT_GT(kept, 100);  // heights out of reach did keep the previous layer
}

TEST(NearestLayer, WalksRisingHeightsToTheLayersOfThePlainScan)
{
    // Light samples of crowns: from a start, heights rising by repeated addition of the grid's
    // step (or of another step), each nearest layer found from the crossing of the sample before.
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.idum = 4242;
    int walked = 0, kept = 0;
    for (const Grid& g : TestGrids(st)) {
        SCOPED_TRACE(g.name);
        const NearestLayerFinder finder(g.ht, g.step);
        if (!finder.OnGrid()) continue;
        int previous = 17;
        for (double z0 : Probes(g.ht, st)) {
            if (!std::isfinite(z0)) continue;
            const double step = st.ran2() < 0.8 ? g.step : 0.01 + st.ran2() * 3;
            int c = finder.Crossing(z0);
            double z = z0;
            for (int i = 0; i < 8 && std::isfinite(z); ++i, z = z + step) {
                if (i > 0) finder.WalkUp(z, c);
                // The highest layer at or below z, or one under the ground.
                ASSERT_TRUE(c == 0 || g.ht[c] < 0 || g.ht[c] <= z) << z0 << " sample " << i;
                ASSERT_TRUE(c == kLayers || !(g.ht[c + 1] <= z)) << z0 << " sample " << i;
                const NearestLayerFinder::Nearest near = finder.Around(z, c);
                const int plain = PlainNearest(g.ht, z, previous);
                ASSERT_EQ(near.dist < kLayerReach ? near.layer : previous, plain) << z0 << " sample " << i;
                walked += plain != previous;
                kept += near.dist >= kLayerReach;
                previous = plain;
            }
        }
    }
    EXPECT_GT(walked, 200000);
    EXPECT_GT(kept, 10000);  // samples out of reach did keep the previous layer
}
