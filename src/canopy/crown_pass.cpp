// The per-tree half of Canopy: each tree's biomass, basal area and fertility demand, its height
// and crown length, its leaf area, the raise of its crown base when last year's profile was too
// dark at the bottom for the species, and the cutting of its crown into LayerStep-thick slices
// filed in Slices with the layer windows that hold them.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "canopy/canopy_parts.h"
#include "canopy/crown.h"
#include "canopy/layer_windows.h"
#include "canopy/leaf_area.h"
#include "canopy/light_response.h"
#include "mathfn/exp_pow.h"
#include "state/stop_request.h"
#include "state/tree_measures.h"
#include "threads/tree_pool.h"

namespace {
// Crown width after the crown base rose by x, for crown length CL before the raise.
double RaisedCrownWidth(int form, double width, double CL, double x)
{
    if (form == 4) return width;  // a cylinder keeps its width
    if (CL <= 0) return form >= 1 && form <= 3 ? 0 : width;  // the shaped crowns shrink to nothing
    const double r = width / 2;
    double w = 0;
    switch (form) {
    case 1: w = 2 * (r - std::sqrt((CL - x) / (CL / (r * r)))); break;       // paraboloid
    case 2: w = 2 * (r - std::sqrt(r * r * (1 - x * x / (CL * CL)))); break;  // half ellipsoid
    case 3: w = r * x / CL * 2; break;                                        // cone
    default: break;
    }
    return width - w;
}

// Each species' crown profile and the share of its leaf area above the crown base; and the
// distinct profiles, each species' its place among them (-1: none).
struct SpeciesProfiles {
    std::array<CrownProfile, kSpeciesSlots> profile{};
    std::array<bool, kSpeciesSlots> hasProfile{};
    std::array<double, kSpeciesSlots> shareAtBase{};
    static constexpr int kMostDistinct = 4;  // the catalogue has two
    std::array<CrownProfile, kMostDistinct> distinct{};
    int distinctCount = 0;
    std::array<int, kSpeciesSlots> distinctOf{};
    SpeciesProfiles()
    {
        for (int s = 0; s < kSpeciesSlots; ++s) {
            hasProfile[s] = CrownProfileOf(s, profile[s]);
            shareAtBase[s] = hasProfile[s] ? LeafShareAbove(profile[s], 1) : -99;
            distinctOf[s] = -1;
            if (!hasProfile[s]) continue;
            for (int g = 0; g < distinctCount && distinctOf[s] < 0; ++g) {
                if (distinct[g].power == profile[s].power && distinct[g].coef == profile[s].coef)
                    distinctOf[s] = g;
            }
            if (distinctOf[s] < 0) {
                if (distinctCount == kMostDistinct) throw std::logic_error("more crown profiles than the pass keeps");
                distinctOf[s] = distinctCount;
                distinct[distinctCount++] = profile[s];
            }
        }
    }
};

// What the pass reads besides the tree itself: fixed for the call.
struct PassSetting {
    const SpeciesProfiles& species;
    const std::array<bool, LightMin.size()>& raiseClass;
    const LayerWindows& windows;
    const std::vector<double>& height;
};

// One tree's shares of the stand sums, added in tree order.
struct TreeSums {
    double biomass;      ///< woody biomass, kg
    double basal;        ///< basal area, m2
    double fertDemand;   ///< woody-biomass increment at potential growth, kg per year
};

// One tree's slices on their way: heights, depths and shares, by slice 1..225.
struct Cut {
    std::array<double, kLayerSlots> height, topDepth, bottomDepth, topShare, bottomShare;
    std::array<int, kLayerSlots> ownTop;  ///< the slices whose top is not the bottom of the slice above
    int count;      ///< slices
    int open;       ///< slices whose bottom lies inside the crown, 1..open
    int ownTops;    ///< entries of ownTop
    bool atBase;    ///< the last slice reaches below the crown base
    double A;       ///< the tree's leaf area, m2
    TreeSums sums;  ///< the tree's shares of the stand sums
};

// Tree i of the pass up to its leaf shares: its shares of the stand sums, its crown length, the
// raise of its crown base and its slices' heights and depths, kept in cut. Writes only tree i's
// fields of the record, so that trees can be cut side by side.
// powD and powGrown: Pow(D, 2.393) of the tree's diameter D and of D + its potential growth.
void CutTreeTop(ModelState& st, int i, const PassSetting& set, Cut& cut, double powD, double powGrown)
{
    const double step = st.LayerStep;
    const int s = st.TreeSpec[i];
    const double D = st.dbh[i];
    const double B = BiomassOfPower(powD);
    TreeSums sums;
    sums.biomass = B;
    sums.basal = BasalArea(D);
    sums.fertDemand = BiomassOfPower(powGrown) - B;

    const double H = set.height[static_cast<size_t>(i)];
    double CL = H - st.CrownBase[i];
    st.CrownLength[i] = CL;
    const double A = TreeLeafArea(s, D, H, CL, CL / H);  // before any raise

    const int cls = st.LightClass[s];
    if (cls >= 0 && cls < static_cast<int>(set.raiseClass.size()) && set.raiseClass[cls]) {
        // Keep at least one step of crown; a shorter crown is thereby lengthened to one step.
        double base = st.CrownBase[i] + step;
        if (step > H - base) base = H - step;
        st.CrownBase[i] = base;
        double x = step;
        if (CL < x) x = CL;
        if (x < 0) x = 0;
        st.CrownWidth[i] = RaisedCrownWidth(st.CrownForm[s], st.CrownWidth[i], CL, x);
        CL = H - st.CrownBase[i];
        st.CrownLength[i] = CL;
    }

    // Slices from the top down, each z one step lower than the last. A crown deeper than 225
    // slices (45 m) ends at the 225th: lower slices would lie under the profile's lowest layer.
    // First the slices' heights and the depths of their tops and bottoms, then (CutTrees) the
    // shares at the bottoms' depths in runs over several trees, then (FileTree) the leaf areas.
    // The share above a slice's top is usually the share above the previous slice's bottom,
    // computed from the same depth; it is then reused, which changes no bit.
    const double base = st.CrownBase[i];
    double z = H;
    int count = 0;
    int ownTops = 0;
    bool atBase = false;  // the last slice reaches below the crown base
    for (int h = 1; h <= kLayers; ++h) {
        const double above = z;  // the bottom of the slice above (the top of the tree for h = 1)
        z = z - step;
        count = h;
        double top = z + step;
        if (z >= base) {
            cut.height[h] = z;
            cut.bottomDepth[h] = (H - z) / CL;
        } else {
            // The last slice is recorded at the base, its top one step above the slice's bottom.
            top = base + (step - (base - z));
            cut.height[h] = base;
            atBase = true;
        }
        // A top at the height of the bottom of the slice above has its depth, and its share.
        if (h == 1 || std::bit_cast<std::uint64_t>(top) != std::bit_cast<std::uint64_t>(above)) {
            cut.ownTop[ownTops++] = h;
            cut.topDepth[h] = (H - top) / CL;
        }
        if (atBase) break;
    }
    cut.count = count;
    cut.open = atBase ? count - 1 : count;
    cut.ownTops = ownTops;
    cut.atBase = atBase;
    cut.A = A;
    cut.sums = sums;
}

// The rest of tree i's cut, its bottom shares 1..open in cut.bottomShare: the other shares and
// the filing of its slices in part `part` of Slices.
void FileTree(ModelState& st, int i, const PassSetting& set, Cut& cut, int part)
{
    const auto& profile = set.species.profile;
    const auto& hasProfile = set.species.hasProfile;
    const auto& shareAtBase = set.species.shareAtBase;
    const int s = st.TreeSpec[i];
    const int count = cut.count;
    const int ownTops = cut.ownTops;
    const double A = cut.A;
    if (hasProfile[s]) {
        const CrownProfile& curve = profile[s];
        if (cut.atBase) cut.bottomShare[count] = shareAtBase[s];
        std::copy_n(&cut.bottomShare[1], count - 1, &cut.topShare[2]);
        for (int k = 0; k < ownTops; ++k) {
            const int h = cut.ownTop[k];
            cut.topShare[h] = LeafShareAbove(curve, cut.topDepth[h]);
        }
    } else {  // no crown profile: every share is -99
        std::fill_n(cut.bottomShare.begin() + 1, count, -99.0);
        std::fill_n(cut.topShare.begin() + 1, count, -99.0);
    }
    // Each slice is placed from where the one above it was: a step or two of the walk on.
    // The slices' heights never rise down the crown.
    int first = set.windows.Guess(cut.height[1]);
    int end = first;
    set.windows.Place(cut.height[1], first, end);
    for (int h = 1; h <= count; ++h) {
        const double y = cut.height[h];
        if (h > 1) set.windows.PlaceLower(y, first, end);
        st.Slices.Add(part, h,
                      {A * cut.bottomShare[h] - A * cut.topShare[h], i, static_cast<std::int16_t>(first),
                       static_cast<std::int16_t>(end)});
    }
    st.SliceCount[i] = count;
}

// Trees first..last cut and filed in order, handing each tree's sums to done(i, sums). The two
// powers of each tree's biomass are taken for chunks of trees in runs of PowEach, and the
// bottom shares of batches of trees in one run per crown profile: the same bits as one tree at
// a time.
template <class Done>
void CutTrees(ModelState& st, int first, int last, const PassSetting& set, int part, Done done)
{
    constexpr int kChunk = 64;
    std::array<double, kChunk> powD, powGrown;
    // The leaf shares of a batch of trees, by crown profile, in one run each: the same values
    // as tree by tree.
    constexpr int kBatch = 8;
    constexpr size_t kRun = kBatch * kLayers;
    constexpr int kGroups = SpeciesProfiles::kMostDistinct;
    const int groups = set.species.distinctCount;
    std::array<Cut, kBatch> cuts;
    std::array<int, kBatch> offset;
    std::array<int, kGroups> length{};
    std::array<std::array<double, kRun>, kGroups> depths, shares;  // only the lengths' beginnings are read
    int batched = 0;
    const auto finish = [&](int firstTree) {
        for (int g = 0; g < groups; ++g) {
            LeafSharesAbove(set.species.distinct[g], depths[g].data(), shares[g].data(), length[g]);
        }
        for (int b = 0; b < batched; ++b) {
            Cut& cut = cuts[static_cast<size_t>(b)];
            const int g = set.species.distinctOf[st.TreeSpec[firstTree + b]];
            if (g >= 0) {
                std::copy_n(shares[static_cast<size_t>(g)].begin() + offset[static_cast<size_t>(b)], cut.open,
                            &cut.bottomShare[1]);
            }
            FileTree(st, firstTree + b, set, cut, part);
            done(firstTree + b, cut.sums);
        }
        batched = 0;
        length.fill(0);
    };
    int batchFirst = first;
    for (int c = first; c <= last; c += kChunk) {
        const int n = std::min(kChunk, last - c + 1);
        for (int k = 0; k < n; ++k) {
            const int i = c + k;
            const int s = st.TreeSpec[i];
            const double D = st.dbh[i];
            const double dinc = PotentialGrowth(st.GrowthRate[s], st.HtB2[s], st.HtB3[s], D);
            powD[static_cast<size_t>(k)] = D;
            powGrown[static_cast<size_t>(k)] = D + dinc;
        }
        mathfn::PowEach(powD.data(), 2.393, powD.data(), n);
        mathfn::PowEach(powGrown.data(), 2.393, powGrown.data(), n);
        for (int k = 0; k < n; ++k) {
            stop_request::AbandonYearIfRequested();
            const int i = c + k;
            const int g = set.species.distinctOf[st.TreeSpec[i]];
            Cut& cut = cuts[static_cast<size_t>(batched)];
            CutTreeTop(st, i, set, cut, powD[static_cast<size_t>(k)], powGrown[static_cast<size_t>(k)]);
            if (g >= 0) {
                int& len = length[static_cast<size_t>(g)];
                offset[static_cast<size_t>(batched)] = len;
                std::copy_n(&cut.bottomDepth[1], cut.open, depths[static_cast<size_t>(g)].begin() + len);
                len += cut.open;
            }
            if (++batched == kBatch) {
                finish(batchFirst);
                batchFirst = i + 1;
            }
        }
    }
    finish(batchFirst);
}
}  // namespace

void CrownPass(ModelState& st, CanopyWork& work)
{
    // Last year's profile decides the raise alike for every tree of a light class: the scan
    // from the top stops at the ground (-99) or at the first layer darker than the class bears.
    std::array<bool, LightMin.size()> raiseClass{};
    for (size_t c = 0; c < LightMin.size(); ++c) {
        for (int k = kLayers; k >= 1; --k) {
            if (st.AvailLight[k] < 0) break;
            if (st.AvailLight[k] < LightMin[c]) {
                raiseClass[c] = true;
                break;
            }
        }
    }

    // Each species' crown profile, and the share above the crown base (depth 1): fixed by the
    // catalogue, so worked out once.
    static const SpeciesProfiles species;

    // Every tree's height first: the tallest and the shortest fix the layer windows into which
    // each slice is placed as it is cut.
    std::vector<double> height(static_cast<size_t>(st.ntrees) + 1);
    for (int i = 1; i <= st.ntrees; ++i) {
        const int s = st.TreeSpec[i];
        const double D = st.dbh[i];
        double H = TreeHeight(st, s, D);
        if (H < 1) H = 1;
        height[static_cast<size_t>(i)] = H;
        if (H > work.TallestHt) work.TallestHt = H;
        if (H < work.ShortestHt) work.ShortestHt = H;
    }
    const LayerWindows windows(work.TallestHt, work.ShortestHt, st.LayerStep);
    const PassSetting set{species, raiseClass, windows, height};
    const int ranges = st.pool ? st.pool->RangesFor(st.ntrees) : 1;
    st.Slices.Clear(ranges);
    if (ranges == 1) {
        CutTrees(st, 1, st.ntrees, set, 0, [&](int i, const TreeSums& t) {
            st.StandBiomass += t.biomass;
            work.SpecBasal[st.TreeSpec[i]] += t.basal;
            work.FertDemand += t.fertDemand;
        });
        return;
    }

    // Split: each range of trees files its slices in a part of its own (a row is its parts in
    // order: tree order); the sums are joined in tree order, as the serial loop adds them.
    std::vector<TreeSums> sums(static_cast<size_t>(st.ntrees) + 1);
    st.pool->Run(ranges, [&](int r) {
        const auto [first, last] = TreeRange(st.ntrees, ranges, r);
        CutTrees(st, first, last, set, r,
                 [&](int i, const TreeSums& t) { sums[static_cast<size_t>(i)] = t; });
    });
    for (int i = 1; i <= st.ntrees; ++i) {
        const TreeSums& t = sums[static_cast<size_t>(i)];
        st.StandBiomass += t.biomass;
        work.SpecBasal[st.TreeSpec[i]] += t.basal;
        work.FertDemand += t.fertDemand;
    }
}
