// The per-tree half of Canopy: each tree's biomass, basal area and fertility demand, its height
// and crown length, its leaf area, the raise of its crown base when last year's profile was too
// dark at the bottom for the species, and the cutting of its crown into LayerStep-thick slices
// filed in Slices with the layer windows that hold them.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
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

// Each species' crown profile and the share of its leaf area above the crown base.
struct SpeciesProfiles {
    std::array<CrownProfile, kSpeciesSlots> profile{};
    std::array<bool, kSpeciesSlots> hasProfile{};
    std::array<double, kSpeciesSlots> shareAtBase{};
    SpeciesProfiles()
    {
        for (int s = 0; s < kSpeciesSlots; ++s) {
            hasProfile[s] = CrownProfileOf(s, profile[s]);
            shareAtBase[s] = hasProfile[s] ? LeafShareAbove(profile[s], 1) : -99;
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
};

// Tree i of the pass: its crown length, the raise of its crown base and its slices, filed in part
// `part` of Slices; returns its shares of the stand sums. Writes only tree i's fields of the
// record, so that trees can be cut side by side.
TreeSums CutTree(ModelState& st, int i, const PassSetting& set, Cut& cut, int part)
{
    const auto& profile = set.species.profile;
    const auto& hasProfile = set.species.hasProfile;
    const auto& shareAtBase = set.species.shareAtBase;
    const double step = st.LayerStep;
    const int s = st.TreeSpec[i];
    const double D = st.dbh[i];
    const double B = TreeBiomass(D);
    TreeSums sums;
    sums.biomass = B;
    sums.basal = BasalArea(D);
    const double dinc = PotentialGrowth(st.GrowthRate[s], st.HtB2[s], st.HtB3[s], D);
    sums.fertDemand = TreeBiomass(D + dinc) - B;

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
    // First the slices' heights and the depths of their tops and bottoms, then the shares at
    // those depths in two runs of calls (the calls do not wait on one another), then the leaf
    // areas. The share above a slice's top is usually the share above the previous slice's
    // bottom, computed from the same depth; it is then reused, which changes no bit.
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
    const int open = atBase ? count - 1 : count;  // slices whose bottom lies inside the crown
    if (hasProfile[s]) {
        const CrownProfile& curve = profile[s];
        LeafSharesAbove(curve, &cut.bottomDepth[1], &cut.bottomShare[1], open);
        if (atBase) cut.bottomShare[count] = shareAtBase[s];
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
    return sums;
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
        Cut cut;
        for (int i = 1; i <= st.ntrees; ++i) {
            stop_request::AbandonYearIfRequested();
            const TreeSums t = CutTree(st, i, set, cut, 0);
            st.StandBiomass += t.biomass;
            work.SpecBasal[st.TreeSpec[i]] += t.basal;
            work.FertDemand += t.fertDemand;
        }
        return;
    }

    // Split: each range of trees files its slices in a part of its own (a row is its parts in
    // order: tree order); the sums are joined in tree order, as the serial loop adds them.
    std::vector<TreeSums> sums(static_cast<size_t>(st.ntrees) + 1);
    st.pool->Run(ranges, [&](int r) {
        Cut cut;
        const auto [first, last] = TreeRange(st.ntrees, ranges, r);
        for (int i = first; i <= last; ++i) {
            stop_request::AbandonYearIfRequested();
            sums[static_cast<size_t>(i)] = CutTree(st, i, set, cut, r);
        }
    });
    for (int i = 1; i <= st.ntrees; ++i) {
        const TreeSums& t = sums[static_cast<size_t>(i)];
        st.StandBiomass += t.biomass;
        work.SpecBasal[st.TreeSpec[i]] += t.basal;
        work.FertDemand += t.fertDemand;
    }
}
