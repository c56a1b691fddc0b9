// The per-tree half of Canopy: each tree's biomass, basal area and fertility demand, its height
// and crown length, its leaf area, the raise of its crown base when last year's profile was too
// dark at the bottom for the species, and the cutting of its crown into LayerStep-thick slices
// recorded in SliceHt and SliceLeafArea.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "canopy/canopy_parts.h"
#include "canopy/crown.h"
#include "canopy/leaf_area.h"
#include "canopy/light_response.h"
#include "state/stop_request.h"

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

    // The slice tables hold the record's nmax trees (and at least those on the plot).
    const int columns = std::max(st.ntrees, std::min(st.nmax, kMaxTrees));
    st.SliceHt.Fit(columns);
    st.SliceLeafArea.Fit(columns);

    // Each species' crown profile, and the share above the crown base (depth 1), once per call.
    std::array<CrownProfile, kSpeciesSlots> profile{};
    std::array<bool, kSpeciesSlots> hasProfile{};
    std::array<double, kSpeciesSlots> shareAtBase{};
    for (int s = 0; s < kSpeciesSlots; ++s) {
        hasProfile[s] = CrownProfileOf(s, profile[s]);
        shareAtBase[s] = hasProfile[s] ? LeafShareAbove(profile[s], 1) : -99;
    }

    const double step = st.LayerStep;
    for (int i = 1; i <= st.ntrees; ++i) {
        stop_request::AbandonYearIfRequested();
        const int s = st.TreeSpec[i];
        const double D = st.dbh[i];
        const double B = 0.1193 * std::pow(D, 2.393);
        st.StandBiomass += B;
        work.SpecBasal[s] += (D / 200) * (D / 200) * 3.14159;
        const double dinc = PotentialGrowth(st.GrowthRate[s], st.HtB2[s], st.HtB3[s], D);
        work.FertDemand += 0.1193 * std::pow(D + dinc, 2.393) - B;

        double H = (st.HtB2[s] * D + 137 - st.HtShape[s] * st.HtB3[s] * (D * D)) / 100;
        if (H < 1) H = 1;
        double CL = H - st.CrownBase[i];
        st.CrownLength[i] = CL;
        const double A = TreeLeafArea(s, D, H, CL, CL / H);  // before any raise

        const int cls = st.LightClass[s];
        if (cls >= 0 && cls < static_cast<int>(raiseClass.size()) && raiseClass[cls]) {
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

        if (H > work.TallestHt) work.TallestHt = H;
        if (H < work.ShortestHt) work.ShortestHt = H;

        // Slices from the top down, each z one step lower than the last. A crown deeper than 225
        // slices (45 m) ends at the 225th: lower slices would lie under the profile's lowest layer.
        // The share above a slice's top is usually the share above the previous slice's bottom,
        // computed from the same depth; it is then reused, which changes no bit.
        const double base = st.CrownBase[i];
        const CrownProfile& curve = profile[s];
        const bool shaped = hasProfile[s];
        double z = H;
        // No share is known before the first slice: a NaN sentinel could equal a depth of 0 / 0
        // bit for bit on some machines and hand back a share never computed.
        bool known = false;
        double prevDepth = 0;
        double prevShare = 0;
        const auto ShareAbove = [&](double depth) {
            if (!shaped) return -99.0;  // no crown profile: every share is -99
            if (!known || std::bit_cast<std::uint64_t>(depth) != std::bit_cast<std::uint64_t>(prevDepth)) {
                prevShare = LeafShareAbove(curve, depth);
                known = true;
            }
            prevDepth = depth;
            return prevShare;
        };
        int h = 1;
        for (; h <= kLayers; ++h) {
            z = z - step;
            if (z >= base) {
                const double top = ShareAbove((H - (z + step)) / CL);
                const double bottom = ShareAbove((H - z) / CL);
                st.SliceLeafArea[h][i] = A * bottom - A * top;
                st.SliceHt[h][i] = z;
                continue;
            }
            // The last slice reaches below the crown base and is recorded at the base.
            const double t = base + (step - (base - z));
            const double top = ShareAbove((H - t) / CL);
            st.SliceLeafArea[h][i] = A * shareAtBase[s] - A * top;
            st.SliceHt[h][i] = base;
            break;
        }
        st.SliceCount[i] = h <= kLayers ? h : kLayers;
    }
}
