// The program's per-tree canopy pass against the plain rule it speeds up: each slice's shares
// computed afresh from its two depths by the written formula, on random crowns of every kind
// (short, long, raised, of no length), compared bit for bit; and the leaf share itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "canopy/canopy_parts.h"
#include "canopy/crown.h"
#include "canopy/leaf_area.h"
#include "canopy/light_response.h"
#include "support/test_support.h"
#include "threads/tree_pool.h"

namespace {
// Equal bits, or both NaN (a NaN's sign and payload are the machine's business).
bool SameValue(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

struct Expected {
    double CrownBase, CrownWidth, CrownLength;
    int SliceCount;
    std::array<double, kLayerSlots> SliceHt{}, SliceLeafArea{};
};

// The share of the leaf area above relative depth x as written: F(x) = 1 - exp(coef x^power),
// 0 at a finite depth below 0 and at a depth that is not a number, -99 without a profile.
double PlainShare(int s, double x)
{
    double power = 0;
    double coef = 0;
    if ((s >= 1 && s <= 11) || (s >= 13 && s <= 20) || (s >= 22 && s <= 27)) {
        power = 2.151;
        coef = -6.8694;
    } else if (s == 12 || s == 21) {
        power = 3.5629;
        coef = -4.6277;
    } else {
        return -99;
    }
    if (std::isnan(x)) return 0;
    if (x < 0 && std::isfinite(x)) return 0;
    return 1 - std::exp(coef * std::pow(x, power));
}

// The layer windows holding height y, by the plain rule: window j (layer 225 - j) at d = the
// tallest height less j steps, holding d - 0.1 < y <= 0.1 + d, down to the first d below the
// shortest height. [first, end); first == end when none.
std::pair<int, int> PlainWindows(double y, double tallest, double shortest)
{
    int first = -1, end = -1, visited = 0;
    double d = tallest;
    for (int k = kLayers; k >= 1; --k) {
        const int j = visited++;
        const bool holds = d - 0.1 < y && y <= 0.1 + d;
        if (holds && first < 0) first = j;
        if (!holds && first >= 0 && end < 0) end = j;
        d = d - 0.2;
        if (d < shortest) break;
    }
    if (first < 0) return {0, 0};
    return {first, end < 0 ? visited : end};
}

// One tree of the pass, step by step as the rule reads.
Expected LiteralTree(const ModelState& st, int i, bool raise)
{
    Expected e{};
    const int s = st.TreeSpec[i];
    const double D = st.dbh[i];
    const double step = st.LayerStep;
    double H = (st.HtB2[s] * D + 137 - st.HtShape[s] * st.HtB3[s] * (D * D)) / 100;
    if (H < 1) H = 1;
    double CL = H - st.CrownBase[i];
    e.CrownBase = st.CrownBase[i];
    e.CrownWidth = st.CrownWidth[i];
    e.CrownLength = CL;
    const double A = TreeLeafArea(s, D, H, CL, CL / H);
    if (raise) {
        double base = e.CrownBase + step;
        if (step > H - base) base = H - step;
        e.CrownBase = base;
        double x = step;
        if (CL < x) x = CL;
        if (x < 0) x = 0;
        const double r = e.CrownWidth / 2;
        double w = 0;
        const int form = st.CrownForm[s];
        if (CL <= 0) {
            w = form == 4 ? 0 : e.CrownWidth;
        } else if (form == 1) {
            w = 2 * (r - std::sqrt((CL - x) / (CL / (r * r))));
        } else if (form == 2) {
            w = 2 * (r - std::sqrt(r * r * (1 - x * x / (CL * CL))));
        } else if (form == 3) {
            w = r * x / CL * 2;
        }
        e.CrownWidth = e.CrownWidth - w;
        CL = H - e.CrownBase;
        e.CrownLength = CL;
    }
    double z = H;
    e.SliceCount = kLayers;
    for (int h = 1; h <= kLayers; ++h) {
        z = z - step;
        if (z >= e.CrownBase) {
            e.SliceLeafArea[h] = A * PlainShare(s, (H - z) / CL) - A * PlainShare(s, (H - (z + step)) / CL);
            e.SliceHt[h] = z;
            continue;
        }
        const double t = e.CrownBase + (step - (e.CrownBase - z));
        e.SliceLeafArea[h] = A * PlainShare(s, 1) - A * PlainShare(s, (H - t) / CL);
        e.SliceHt[h] = e.CrownBase;
        e.SliceCount = h;
        break;
    }
    return e;
}
}  // namespace

TEST(CrownPass, SlicesEveryCrownAsThePlainRuleBitForBit)
{
    // Species with each crown profile (1, 12, 21), a fitted crown length (3) and none (28);
    // form s % 4 + 1. Two height curves: up to 25 m, and up to 60 m for crowns beyond 45 m.
    // The pass as one loop, and split over threads in ranges of a few trees: the same slices in
    // the same order, and the same stand sums to the bit.
    const int species[] = {1, 3, 12, 21, 28};
    struct Split {
        int threads, minTrees;
    };
    for (const Split split : {Split{1, 1}, Split{3, 7}, Split{8, 1}}) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "last year dark: every crown raised" : "full light");
            SCOPED_TRACE(std::to_string(split.threads) + " threads");
            TreePool pool(split.threads, split.minTrees);
            auto plot = MakeTestPlot();
            ModelState& st = **plot;
            st.idum = dark ? 4242 : 4243;
            st.AvailLight.fill(dark ? 0.01 : 1);
            for (int s : species) {
                const bool tall = s == 28 || s == 21;
                const double HtMax = tall ? 6000 : 2500, DbhMax = tall ? 100 : 60;
                st.HtB2[s] = 2 * (HtMax - 137) / DbhMax;
                st.HtB3[s] = (HtMax - 137) / (DbhMax * DbhMax);
                st.HtShape[s] = 1;
                st.GrowthRate[s] = 150;
                st.LightClass[s] = 1 + s % 5;
                st.CrownForm[s] = 1 + s % 4;
            }
            for (int i = 1; i <= 400; ++i) {
                const int s = species[i % 5];
                const double D = i % 50 == 0 ? 0.3 : 0.5 + st.ran2() * 99;
                const double H =
                    std::max(1.0, (st.HtB2[s] * D + 137 - st.HtShape[s] * st.HtB3[s] * (D * D)) / 100);
                double base = st.ran2() * H;
                switch (i % 11) {
                case 1: base = H; break;                       // no crown left
                case 2: base = H + 0.7; break;                 // base above the top
                case 3: base = H - 0.13; break;                // shorter than one step
                case 4: base = H - 0.2; break;                 // exactly one step
                case 5: base = 0; break;                       // down to the ground
                case 6: base = std::round(base * 5) / 5; break;  // on a step of the top's grid
                case 7: if (i % 3 == 0) base = NAN; break;       // no number: one slice, at the base
                default: break;
                }
                st.TreeSpec[i] = s;
                st.dbh[i] = D;
                st.CrownBase[i] = base;
                st.CrownWidth[i] = 0.5 + st.ran2() * 6;
                st.ntrees = i;
            }
            std::vector<Expected> expected(st.ntrees + 1);
            for (int i = 1; i <= st.ntrees; ++i) expected[i] = LiteralTree(st, i, dark);

            st.pool = &pool;
            CanopyWork work;
            CrownPass(st, work);
            EXPECT_EQ(st.Slices.Parts(), pool.RangesFor(st.ntrees));
            int deep = 0, noLength = 0, placed = 0, noNumber = 0;
            // The stand sums as one loop adds them, tree by tree.
            double biomass = 0, demand = 0;
            SpeciesReals basal{};
            for (int i = 1; i <= st.ntrees; ++i) {
                const int s = st.TreeSpec[i];
                const double D = st.dbh[i];
                const double B = 0.1193 * std::pow(D, 2.393);
                biomass += B;
                basal[s] += (D / 200) * (D / 200) * 3.14159;
                const double dinc = PotentialGrowth(st.GrowthRate[s], st.HtB2[s], st.HtB3[s], D);
                demand += 0.1193 * std::pow(D + dinc, 2.393) - B;
            }
            EXPECT_TRUE(SameValue(st.StandBiomass, biomass));
            EXPECT_TRUE(SameValue(work.FertDemand, demand));
            for (int s : species) EXPECT_TRUE(SameValue(work.SpecBasal[s], basal[s])) << s;
            for (int i = 1; i <= st.ntrees; ++i) {
                SCOPED_TRACE(i);
                const Expected& e = expected[i];
                EXPECT_TRUE(SameValue(st.CrownBase[i], e.CrownBase));
                EXPECT_TRUE(SameValue(st.CrownWidth[i], e.CrownWidth));
                EXPECT_TRUE(SameValue(st.CrownLength[i], e.CrownLength));
                ASSERT_EQ(st.SliceCount[i], e.SliceCount);
                const std::vector<CrownSlice> slices = SlicesOfTree(st, i);
                ASSERT_EQ(static_cast<int>(slices.size()), e.SliceCount);
                for (int h = 1; h <= e.SliceCount; ++h) {
                    const CrownSlice& slice = slices[static_cast<size_t>(h - 1)];
                    ASSERT_TRUE(SameValue(slice.leafArea, e.SliceLeafArea[h])) << "slice " << h;
                    if (!std::isnan(e.CrownBase)) {
                        ASSERT_TRUE(std::isfinite(e.SliceLeafArea[h])) << "slice " << h;
                    }
                    const auto [first, end] = PlainWindows(e.SliceHt[h], work.TallestHt, work.ShortestHt);
                    ASSERT_EQ(slice.end - slice.first, end - first) << "slice " << h;
                    if (end > first) {
                        ASSERT_EQ(slice.first, first) << "slice " << h;
                    }
                    placed += end > first;
                }
                deep += e.SliceHt[kLayers] != 0;
                noNumber += std::isnan(e.CrownBase) && e.SliceCount == 1;
                noLength += e.CrownLength == 0;
            }
            EXPECT_GT(placed, 1000);
            EXPECT_GT(noNumber, 0);
            EXPECT_GT(deep, 0);      // some crowns ran past the 225th slice
            if (!dark) {
                EXPECT_GT(noLength, 0);  // and some had no length at all (a raise lengthens them)
            }
        }
    }
}

TEST(CrownPass, GivesACrownOfNoLengthAllItsLeafAreaInItsOneSlice)
{
    // A crown base at the top: the one slice's top lies at depth 0 / 0, whose share is 0, so the
    // slice holds A F(1), the crown's whole share, at the crown base.
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.HtB2[8] = 2 * (3300 - 137) / 100.0;
    st.HtB3[8] = (3300 - 137) / (100.0 * 100.0);
    st.HtShape[8] = 1;
    st.GrowthRate[8] = 130;
    st.LightClass[8] = 1;
    st.AvailLight.fill(1);
    st.ntrees = 1;
    st.TreeSpec[1] = 8;
    st.dbh[1] = 30;
    const double H = (st.HtB2[8] * 30 + 137 - st.HtB3[8] * (30 * 30)) / 100;
    st.CrownBase[1] = H;
    CanopyWork work;
    CrownPass(st, work);
    const double A = TreeLeafArea(8, 30, H, 0, 0);
    EXPECT_EQ(st.SliceCount[1], 1);
    const std::vector<CrownSlice> slices = SlicesOfTree(st, 1);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0].first, 0);  // at the top: the tallest layer's window
    EXPECT_EQ(slices[0].end, 1);
    EXPECT_TRUE(SameValue(slices[0].leafArea, A * PlainShare(8, 1) - A * 0));
    EXPECT_GT(slices[0].leafArea, 0.99 * A);
}

TEST(LeafShare, IsTheWrittenFormulaBitForBit)
{
    // Depths of every kind: the top, the base, inside, outside, a hair off 0, and not numbers.
    std::vector<double> depths = {0.0, -0.0, 1.0, 0.5, 1e-300, -1e-300, 4.9e-324, -4.9e-324, 2.0, 1e300,
                                  -1.0, -1e300, INFINITY, -INFINITY, NAN, -NAN};
    std::uint64_t u = 12345;
    for (int i = 0; i < 20000; ++i) {
        u = u * 6364136223846793005ULL + 1442695040888963407ULL;
        const double x = static_cast<double>(u >> 11) / 9007199254740992.0;  // 0 <= x < 1
        depths.push_back(i % 10 == 0 ? std::nextafter(x, -1.0) : i % 10 == 1 ? x * 1.5 - 0.25 : x);
    }
    for (int s : {0, 1, 8, 12, 21, 26, 27, 28, 30, 37, 49}) {
        CrownProfile profile;
        const bool shaped = CrownProfileOf(s, profile);
        for (double x : depths) {
            SCOPED_TRACE(s);
            SCOPED_TRACE(x);
            ASSERT_TRUE(SameValue(CrownLeafFraction(s, x), PlainShare(s, x)));
            if (shaped) {
                ASSERT_TRUE(SameValue(LeafShareAbove(profile, x), PlainShare(s, x)));
            }
        }
        if (shaped) {  // all the depths at once
            std::vector<double> shares(depths.size());
            LeafSharesAbove(profile, depths.data(), shares.data(), static_cast<int>(depths.size()));
            for (size_t k = 0; k < depths.size(); ++k) {
                ASSERT_TRUE(SameValue(shares[k], PlainShare(s, depths[k]))) << depths[k];
            }
        }
        EXPECT_EQ(shaped, PlainShare(s, 0.5) != -99);
    }
    EXPECT_EQ(CrownLeafFraction(8, NAN), 0);  // a crown of no length: nothing above its top
    EXPECT_EQ(CrownLeafFraction(8, -INFINITY), 1);
    EXPECT_EQ(CrownLeafFraction(8, INFINITY), 1);
}
