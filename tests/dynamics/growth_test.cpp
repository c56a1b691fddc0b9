// Diameter growth: the light factor sampled over the crown, the species-17 divisor, the
// slow-growth counter, the chance of natural death and the trace rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "canopy/crown.h"
#include "canopy/light_response.h"
#include "dynamics/survival.h"
#include "driver/year_run.h"
#include "support/test_support.h"
#include "state/input_error.h"
#include "threads/tree_pool.h"

namespace {
// Height of a 20-cm tree on the test species' height curve, m.
constexpr double kHeight20 = 14.497777777777777;
// Light response of class 1 in full light.
constexpr double kFullLight = 0.9974627324863833;

// Species slot s as a 25-m, 60-cm species of light class 1 and nutrient class 1, with this
// year's climate and fertility factors at 1.
void SetSpecies(ModelState& st, int s)
{
    st.HtMax[s] = 2500;
    st.DbhMax[s] = 60;
    st.HtShape[s] = 1;
    st.HtB2[s] = 2 * (2500.0 - 137) / 60;
    st.HtB3[s] = (2500.0 - 137) / (60 * 60);
    st.GrowthRate[s] = 170;
    st.AgeMax[s] = 300;
    st.LightClass[s] = 1;
    st.NutriClass[s] = 1;
    st.DroughtFact[s] = 1;
    st.DegdFact[s] = 1;
}

// A plot in a non-trace year with species 1 and 17 and a profile of layers 0.1 m apart
// (layer k at k/10 m), all dark unless a test lights them.
std::unique_ptr<TestPlot> GrowthPlot()
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.kyr = 1;
    st.logint = 5;
    st.nspec = 17;
    SetSpecies(st, 1);
    SetSpecies(st, 17);
    st.NutriFact = {0, 1, 1, 1};
    for (int k = 1; k <= kLayers; ++k) {
        st.LayerHt[k] = k * 0.1;
        st.AvailLight[k] = 0;
    }
    return plot;
}

void AddTree(ModelState& st, int s, double d, double base)
{
    const int it = ++st.ntrees;
    st.TreeID[it] = it;
    st.TreeSpec[it] = s;
    st.dbh[it] = d;
    st.CrownBase[it] = base;
}

// The light factor a tree of diameter d grew with, all other factors being 1.
double GrownAlgf(const ModelState& st, int it, double d)
{
    const int s = st.TreeSpec[it];
    return (st.dbh[it] - d) / PotentialGrowth(st.GrowthRate[s], st.HtB2[s], st.HtB3[s], d);
}
}  // namespace

TEST(Growth, SamplesTheCrownEveryLayerStepFromItsBaseUpToItsTop)
{
    struct Case { const char* name; double length; std::vector<int> lit; double algf; };
    const Case cases[] = {
        // Samples at 13.498, 13.698, ..., 14.498 m: six, the repeated additions ending just
        // below the top. Lit: the layers nearest to samples 1, 3 and 6; the layers just below
        // the base and above the top are dark.
        {"1 m", 1, {135, 139, 145}, kFullLight * 3 / 6},
        // Samples at 14.298 m and at exactly the top, which still counts.
        {"0.2 m", 0.2, {145}, kFullLight / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plot = GrowthPlot();
        ModelState& st = **plot;
        AddTree(st, 1, 20, kHeight20 - c.length);
        for (int k : c.lit) st.AvailLight[k] = 1;
        RunStep(st, YearStep::growth, Outputs(st));
        EXPECT_NEAR(GrownAlgf(st, 1, 20), c.algf, 1e-12);
    }
}

TEST(Growth, FindsTheNearestLayerWithItsTieAndFallbackRules)
{
    auto plot = GrowthPlot();
    ModelState& st = **plot;
    for (int k = 1; k <= kLayers; ++k) st.LayerHt[k] = -99;  // below ground: never sampled
    // All dark (layer 1 is read when no layer was found yet in this call) but layer 100.
    st.LayerHt[99] = 299.5;
    st.LayerHt[100] = 300.5;  // as far from 300 m as layer 99
    st.AvailLight[100] = 1;
    // Crown bases above the tops: one sample each, at the base.
    AddTree(st, 1, 20, 500);  // nothing within 100 m, first search: layer 1, dark
    AddTree(st, 1, 20, 300);  // tie between layers 99 and 100: the higher one, lit
    AddTree(st, 1, 20, 500);  // nothing within 100 m: the layer of the previous sample
    // A seedling sampled from 0.9 m up: the below-ground layers would lie within 100 m, but
    // they do not count, so it keeps reading layer 100.
    AddTree(st, 1, 2.5, 0.9);
    RunStep(st, YearStep::growth, Outputs(st));
    EXPECT_EQ(st.dbh[1], 20);
    EXPECT_NEAR(GrownAlgf(st, 2, 20), kFullLight, 1e-12);
    EXPECT_EQ(st.dbh[3], st.dbh[2]);
    EXPECT_NEAR(GrownAlgf(st, 4, 2.5), kFullLight, 1e-12);
}

TEST(Growth, DividesTheLightSumOfSpecies17ByItsCrownLength)
{
    // A crown 2 m long holds eleven samples from 12.498 m to 14.498 m.
    struct Case { const char* name; int s; double base; bool allLit; double algf; };
    const Case cases[] = {
        {"17, all lit: 11 responses / 2 m, limited", 17, kHeight20 - 2, true, 1},
        {"17, base sample lit", 17, kHeight20 - 2, false, kFullLight / 2},
        {"other species, base sample lit: mean", 1, kHeight20 - 2, false, kFullLight / 11},
        {"17, base above the top: mean", 17, kHeight20 + 0.5, false, kFullLight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plot = GrowthPlot();
        ModelState& st = **plot;
        AddTree(st, c.s, 20, c.base);
        for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = c.allLit ? 1 : 0;
        st.AvailLight[c.base > kHeight20 ? 150 : 125] = 1;  // layer nearest the base
        RunStep(st, YearStep::growth, Outputs(st));
        EXPECT_NEAR(GrownAlgf(st, 1, 20), c.algf, 1e-12);
    }
}

TEST(Growth, CountsSlowYearsInARowAndClearsTheCountInANormalYear)
{
    auto plot = GrowthPlot();
    ModelState& st = **plot;
    for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = 1;
    AddTree(st, 1, 20, 10);
    // A year is slow when gf < 0.1 (low degree-days) or when the increment (about 0.69 cm)
    // is below a tenth of DbhMax / AgeMax (a short-lived species).
    struct Year { double DegdFact; double AgeMax; int nogro; };
    const Year years[] = {{0.05, 300, -1}, {0.05, 300, -2}, {1, 300, 0}, {1, 1, -1}, {0.09, 300, -2},
                          {0.11, 300, 0}};
    for (const Year& y : years) {
        SCOPED_TRACE(st.kyr);
        st.DegdFact[1] = y.DegdFact;
        st.AgeMax[1] = y.AgeMax;
        RunStep(st, YearStep::growth, Outputs(st));
        EXPECT_EQ(st.nogro[1], y.nogro);
        ++st.kyr;
    }
}

TEST(Growth, SetsTheChanceOfNaturalDeathFromTheNewDiameter)
{
    auto plot = GrowthPlot();
    ModelState& st = **plot;
    for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = 1;
    for (int s : {4, 28}) SetSpecies(st, s);
    st.nspec = 28;
    AddTree(st, 1, 20, 10);
    AddTree(st, 4, 55, 10);   // survival above 1 for a large tree of species 4: no death
    AddTree(st, 28, 20, 10);  // no survival equation: never dies of natural causes
    RunStep(st, YearStep::growth, Outputs(st));
    EXPECT_NEAR(st.NatMortFact[1], 1 - TreeSurvival(1, st.dbh[1], (st.dbh[1] - 20) * 10), 1e-12);
    EXPECT_GT(st.NatMortFact[1], 0);
    EXPECT_GT(TreeSurvival(4, st.dbh[2], (st.dbh[2] - 55) * 10), 1);
    EXPECT_EQ(st.NatMortFact[2], 0);
    EXPECT_EQ(st.NatMortFact[3], 0);
}

TEST(Growth, LeavesATreeInLightBelowItsThresholdAsItWas)
{
    auto plot = GrowthPlot();
    ModelState& st = **plot;
    for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = 0.049;  // class 1 needs 0.05
    AddTree(st, 1, 20, 10);
    st.nogro[1] = -3;
    RunStep(st, YearStep::growth, Outputs(st));
    EXPECT_EQ(st.dbh[1], 20);
    EXPECT_EQ(st.nogro[1], -4);
}

TEST(Growth, WritesTheTraceOnlyInTraceYears)
{
    auto plot = GrowthPlot();
    ModelState& st = **plot;
    st.kyr = 5;  // a trace year without trees: the header alone
    RunStep(st, YearStep::growth, Outputs(st));
    EXPECT_EQ(FileText(Reports(st).LogFile),
              "\n "
              "\n  Growth factor trace:         Number of trees:     0"
              "\n"
              "\n                                                Soil  Soil    Deg Potential Growth Realized "
              "\n        Tree spec   dbh   Stem   Height        moist  fert    day  growth   factor  growth   dbh"
              "\n         id  code  (t-1) height cr base  algf  const factor  fact    dm       gf     dinc    (t)   NatMortFact nogro"
              "\n        ----+----+------+------+-------+------+-----+------+-----+---------+------+--------+------+-----------+-----");
    EXPECT_EQ(FileText(Reports(st).LogExcelFile), "");

    for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = 1;
    AddTree(st, 1, 20, 10);
    st.TreeID[1] = 7;
    st.DroughtFact[1] = 0.9;
    st.NutriFact[1] = 0.8;
    st.DegdFact[1] = 0.7;
    st.kyr = 4;  // not a trace year: nothing written
    const std::string header = FileText(Reports(st).LogFile);
    RunStep(st, YearStep::growth, Outputs(st));
    EXPECT_EQ(FileText(Reports(st).LogFile), header);
    EXPECT_EQ(FileText(Reports(st).LogExcelFile), "");

    st.kyr = 5;
    st.dbh[1] = 20;
    RunStep(st, YearStep::growth, Outputs(st));
    const std::string log = FileText(Reports(st).LogFile);
    const std::string row =
        "\n           7    1  20.00   14.5    10.0   1.00  0.90   0.80  0.70    0.69    0.56    0.39    20.39     0.01       0";
    ASSERT_GE(log.size(), row.size());
    EXPECT_EQ(log.substr(log.size() - row.size()), row);
    EXPECT_NE(log.find("Number of trees:     1"), std::string::npos);
    EXPECT_EQ(FileText(Reports(st).LogExcelFile),
              "\n      5 \t    7 \t    1 \t  20.00 \t   14.5 \t    10.0 \t   1.00 \t  0.90 \t   0.80 \t  0.70 \t    "
              "0.69 \t    0.56 \t    0.39 \t    20.39 \t     0.01 \t       0");
}

namespace {
// Growth of every tree as the rule reads, without the trace: every light sample compares every
// layer above the ground and computes its light response afresh. Returns dbh, NatMortFact and
// nogro of trees 1..ntrees.
struct PlainGrowth {
    std::vector<double> dbh, NatMortFact;
    std::vector<int> nogro;
};
PlainGrowth PlainRule(const ModelState& st)
{
    PlainGrowth g{std::vector<double>(st.ntrees + 1), std::vector<double>(st.ntrees + 1),
                  std::vector<int>(st.ntrees + 1)};
    int knear = 1;
    for (int it = 1; it <= st.ntrees; ++it) {
        const int s = st.TreeSpec[it];
        const double D = st.dbh[it];
        const double H = (st.HtB2[s] * D + 137 - st.HtShape[s] * st.HtB3[s] * (D * D)) / 100;
        const int lc = st.LightClass[s];
        double z = st.CrownBase[it];
        int n = 0;
        double sum = 0;
        do {
            double best = 100;
            for (int k = kLayers; k >= 1; --k) {
                if (st.LayerHt[k] < 0) continue;
                const double dist = std::fabs(z - st.LayerHt[k]);
                if (dist < best) {
                    best = dist;
                    knear = k;
                }
            }
            double L = st.AvailLight[knear];
            if (L < LightMin[lc]) {
                L = LightMin[lc];
            } else if (L > 1) {
                L = 1;
            }
            double r = LightScale[lc] * (1 - std::exp(-((L - LightMin[lc]) * LightSlope[lc])));
            if (r < 0) r = 0;
            sum = sum + r;
            z = z + st.LayerStep;
            n = n + 1;
        } while (z <= H);
        double algf = sum / n;
        if (s == 17 && st.CrownBase[it] < H) algf = sum / (H - st.CrownBase[it]);
        if (algf > 1) algf = 1;
        const double gf = std::min(st.DroughtFact[s], st.NutriFact[st.NutriClass[s]]) * algf * st.DegdFact[s];
        const double dm = PotentialGrowth(st.GrowthRate[s], st.HtB2[s], st.HtB3[s], D);
        const double dinc = dm * gf;
        g.dbh[it] = D + dinc;
        g.NatMortFact[it] = 1 - TreeSurvival(s, D + dinc, dinc * 10);
        if (g.NatMortFact[it] < 0) g.NatMortFact[it] = 0;
        g.nogro[it] = (gf < 0.1 || dinc < 0.1 * st.DbhMax[s] / st.AgeMax[s]) ? st.nogro[it] - 1 : 0;
    }
    return g;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

TEST(Growth, MatchesThePlainRuleBitForBitOnRandomStands)
{
    // Stands of up to 400 trees of five species (light classes 1..5, species 17 among them) under
    // the profile Canopy builds (layer 225 at the tallest tree, one step down per layer) or under
    // another, with random light (some of it above full sun, below every class's minimum or -99).
    // Some crowns start above their tops, at or near the ground, under it or far above the
    // tallest layer, or at no number; in some stands one species grows far above every layer.
    // The last stands have no layer above the ground, only a top layer at 0, layers that the
    // step no longer separates, and another step. Each stand grows in one loop, and split over
    // threads in ranges of a few trees.
    TreePool pools[] = {TreePool(1), TreePool(3, 7), TreePool(8, 1)};
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE(round);
        TreePool& pool = pools[round % 3];
        SCOPED_TRACE(std::to_string(pool.Threads()) + " threads");
        auto plot = GrowthPlot();
        ModelState& st = **plot;
        st.pool = &pool;
        const int stand = round / 3;
        st.idum = 9000 + stand;
        const int species[] = {1, 4, 9, 12, 17};
        for (int i = 0; i < 5; ++i) {
            SetSpecies(st, species[i]);
            st.LightClass[species[i]] = 1 + i;
            st.DegdFact[species[i]] = 0.2 + st.ran2();
        }
        if (stand % 3 == 2) {  // species 12 up to 400 m tall
            st.HtShape[12] = 0;
            st.HtB2[12] = 1000;
        }
        const double tops[] = {-5, 0, 1e17};
        const double top =
            stand == 11 ? 0.5 : stand >= 12 && stand <= 14 ? tops[stand - 12] : 1 + st.ran2() * 30;
        if (stand == 15) st.LayerStep = 0.35;
        const bool regular = stand % 4 != 3;
        st.LayerHt[kLayers] = top;
        for (int k = kLayers; k >= 1; --k) {
            if (k < kLayers) {
                st.LayerHt[k] = regular ? st.LayerHt[k + 1] - st.LayerStep : top - (kLayers - k) * 0.2;
                if (st.LayerHt[k] <= 0) st.LayerHt[k] = -99;
            }
            st.AvailLight[k] = st.LayerHt[k] < 0 || st.ran2() < 0.02 ? -99 : st.ran2() * 1.1;
        }
        const int n = 1 + static_cast<int>(st.ran2() * 400);
        for (int i = 1; i <= n; ++i) {
            const double d = 0.5 + st.ran2() * 40;
            const double H = (st.HtB2[1] * d + 137 - st.HtB3[1] * (d * d)) / 100;
            double base = st.ran2() * H;
            if (i % 13 == 0) base = H + st.ran2();  // above the top: one sample at the base
            if (i % 17 == 0) base = H;
            if (i % 19 == 0) base = st.ran2() * 0.05;
            if (i % 23 == 0) base = -100 - st.ran2() * 100;
            if (i % 29 == 0) base = top + 100 + st.ran2() * 50;
            if (i % 31 == 0) base = i % 2 ? NAN : INFINITY;
            AddTree(st, species[i % 5], d, base);
            st.nogro[i] = -static_cast<int>(st.ran2() * 3);
        }
        const PlainGrowth plain = PlainRule(st);
        RunStep(st, YearStep::growth, Outputs(st));
        for (int i = 1; i <= st.ntrees; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(SameBits(st.dbh[i], plain.dbh[i]));
            ASSERT_TRUE(SameBits(st.NatMortFact[i], plain.NatMortFact[i]));
            ASSERT_EQ(st.nogro[i], plain.nogro[i]);
        }
    }
}

TEST(Growth, WritesTheSameTraceAndStopsAtTheSameTreeWhenSplit)
{
    // A trace year of 300 trees under the profile Canopy builds, some crowns out of reach of
    // every layer (they read the layer of the sample before them, across trees). Tree `stop`
    // (none, one in the first range, one in a late range) would get a diameter not above 0.
    // Split over threads, the trace rows before the stop, the stop's line and every tree's
    // diameter, chance of death and slow-growth count are those of the one loop.
    for (int stop : {0, 40, 260}) {
        SCOPED_TRACE(stop);
        std::string log[2], excel[2], message[2];
        std::vector<double> dbh[2], mort[2];
        std::vector<int> nogro[2];
        for (int split = 0; split < 2; ++split) {
            TreePool pool(split ? 4 : 1, 5);
            auto plot = GrowthPlot();
            ModelState& st = **plot;
            st.pool = &pool;
            st.kyr = 5;
            st.idum = 77;
            st.LayerHt[kLayers] = 30;
            for (int k = kLayers - 1; k >= 1; --k) {
                st.LayerHt[k] = st.LayerHt[k + 1] - st.LayerStep;
                if (st.LayerHt[k] <= 0) st.LayerHt[k] = -99;
            }
            for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = st.LayerHt[k] < 0 ? -99 : st.ran2();
            for (int i = 1; i <= 300; ++i) {
                const double d = 1 + st.ran2() * 40;
                AddTree(st, i % 3 == 0 ? 17 : 1, d, i % 37 == 0 ? 500 + i : st.ran2() * 10);
                st.nogro[i] = -(i % 3);
                st.NatMortFact[i] = 0.5;  // last year's
            }
            if (stop > 0) st.dbh[stop] = -5;
            try {
                RunStep(st, YearStep::growth, Outputs(st));
            } catch (const RunFailure& e) {
                message[split] = e.message;
            }
            log[split] = FileText(Reports(st).LogFile);
            excel[split] = FileText(Reports(st).LogExcelFile);
            dbh[split].assign(st.dbh.begin(), st.dbh.begin() + 301);
            mort[split].assign(st.NatMortFact.begin(), st.NatMortFact.begin() + 301);
            nogro[split].assign(st.nogro.begin(), st.nogro.begin() + 301);
        }
        EXPECT_EQ(message[0].empty(), stop == 0) << message[0];
        EXPECT_EQ(message[1], message[0]);
        EXPECT_EQ(log[1], log[0]);
        EXPECT_EQ(excel[1], excel[0]);
        EXPECT_EQ(dbh[1], dbh[0]);  // the trees after a stop keep what they had
        EXPECT_EQ(mort[1], mort[0]);
        EXPECT_EQ(nogro[1], nogro[0]);
        // The rows of the trees before the stop, and no others.
        const size_t rows = static_cast<size_t>(std::count(excel[0].begin(), excel[0].end(), '\n'));
        EXPECT_EQ(rows, stop == 0 ? 300u : static_cast<size_t>(stop - 1));
    }
}
