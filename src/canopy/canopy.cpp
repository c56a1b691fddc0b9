// The yearly canopy routine: after the per-tree pass (crown_pass.cpp) it bins the crown slices
// into the 225 height layers, turns the leaf area above each layer into the light reaching it,
// computes the stand's leaf-area index and the fertility factor of each nutrient class, and
// writes Echo.txt, Tracer.txt, Profile.txt (last year) and LogLeafArea.txt (log years).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "canopy/canopy_parts.h"
#include "output/line_writer.h"
#include "state/run_observer.h"
#include "state/stop_request.h"

void BinLayerLeafArea(const SliceTable& SliceHt, const SliceTable& SliceLeafArea, const TreeInts& SliceCount,
                      int ntrees, double TallestHt, double ShortestHt, double LayerStep, LayerReals& LayerLeafArea)
{
    // Windows of the visited layers, in visiting order j = 0, 1, ... (layer 225 - j). The bounds
    // never increase from one layer to the next, so the layers holding a height form one run:
    // those past the last window whose lower bound is not below it, up to the first whose upper
    // bound is below it.
    std::array<double, kLayers> lower{};
    std::array<double, kLayers> upper{};
    const double e = LayerStep * 0.5;
    double d = TallestHt;
    int visited = 0;
    for (int k = kLayers; k >= 1; --k) {
        lower[visited] = d - e;
        upper[visited] = e + d;
        ++visited;
        d = d - LayerStep;
        if (d < ShortestHt) break;
    }

    // The trees holding a slice in row h are those of SliceCount h or more: gathered row by row
    // from the deepest crowns up, kept in index order (`holding`). byCount lists the trees by
    // slice count, in index order within a count: those of count h are byCount[start[h]] ..
    // byCount[start[h + 1] - 1].
    std::array<int, kLayerSlots + 1> start{};
    for (int t = 1; t <= ntrees; ++t) ++start[SliceCount[t] + 1];
    for (int h = 1; h <= kLayerSlots; ++h) start[h] += start[h - 1];
    std::vector<int> byCount(static_cast<size_t>(ntrees));
    std::array<int, kLayerSlots> next{};
    std::copy(start.begin(), start.end() - 1, next.begin());
    for (int t = 1; t <= ntrees; ++t) byCount[next[SliceCount[t]]++] = t;
    std::vector<int> holding, merged;
    holding.reserve(static_cast<size_t>(ntrees));
    merged.reserve(static_cast<size_t>(ntrees));

    // Rows from 225 down, trees in index order: each layer receives its slices in that order.
    // A slice of no leaf area changes no sum and is passed over. The run of windows holding a
    // slice is found by walking from the layer its height points to, with the exact bounds.
    const double perStep = 1 / LayerStep;  // only points the walk's start
    for (int h = kLayers; h >= 1; --h) {
        stop_request::AbandonYearIfRequested();
        if (start[h + 1] > start[h]) {
            merged.resize(holding.size() + static_cast<size_t>(start[h + 1] - start[h]));
            std::merge(holding.begin(), holding.end(), byCount.begin() + start[h], byCount.begin() + start[h + 1],
                       merged.begin());
            holding.swap(merged);
        }
        const std::span<const double> areas = SliceLeafArea[h];
        const std::span<const double> heights = SliceHt[h];
        for (const int t : holding) {
            const double area = areas[t];
            if (area == 0) continue;
            const double y = heights[t];
            const double guess = (TallestHt - y) * perStep + 0.5;  // mostly the first window itself
            int first = guess > 0 ? (guess < visited ? static_cast<int>(guess) : visited) : 0;
            while (first > 0 && lower[first - 1] < y) --first;
            while (first < visited && !(lower[first] < y)) ++first;
            int end = first;
            while (end < visited && y <= upper[end]) ++end;
            for (int j = first; j < end; ++j) LayerLeafArea[kLayers - j] += area;
        }
    }
}

std::array<double, 4> FertilityFactors(double SoilFert, double FertDemand)
{
    const double RelFert = FertDemand > SoilFert ? SoilFert / FertDemand : 1;
    std::array<double, 4> f{};
    f[1] = RelFert * 3.6 - 0.6274 - 1.994 * (RelFert * RelFert);
    f[2] = RelFert * 2.77 - 0.2352 - 1.55 * (RelFert * RelFert);
    f[3] = RelFert * 1.789 + 0.2133 - 1.014 * (RelFert * RelFert);
    for (int c = 1; c <= 3; ++c) {
        if (f[c] < 0) f[c] = 0;
    }
    return f;
}

void ModelState::Canopy()
{
    if (outint > 0 && kyr % outint == 0) std::fprintf(EchoFile, "\n Simulation year: %d", kyr);

    StandBiomass = 0;
    CanopyWork work;
    LayerLeafArea.fill(0);
    LayerReals CumLeafArea{};
    const int N = ntrees;

    CrownPass(*this, work);
    BinLayerLeafArea(SliceHt, SliceLeafArea, SliceCount, ntrees, work.TallestHt, work.ShortestHt, LayerStep,
                     LayerLeafArea);

    // Light reaching a layer is dimmed by the leaf area of all layers above it, not its own.
    // Under a layer without leaves the light is that of the layer above it: the same exp of the
    // same argument, taken again from the last one computed.
    CumLeafArea[kLayers] = LayerLeafArea[kLayers];
    AvailLight[kLayers] = 1;
    LayerHt[kLayers] = work.TallestHt;
    bool lit = false;  // no light computed yet
    double litArg = 0;
    double litLight = 0;
    for (int k = kLayers; k >= 2; --k) {
        CumLeafArea[k - 1] = LayerLeafArea[k - 1] + CumLeafArea[k];
        LayerHt[k - 1] = LayerHt[k] - LayerStep;
        if (LayerHt[k - 1] <= 0) {  // at or below the ground
            LayerHt[k - 1] = -99;
            AvailLight[k - 1] = -99;
            continue;
        }
        const double arg = -(CumLeafArea[k] * ExtCoef / SampleArea);
        if (!lit || std::bit_cast<std::uint64_t>(arg) != std::bit_cast<std::uint64_t>(litArg)) {
            litLight = std::exp(arg);
            litArg = arg;
            lit = true;
        }
        AvailLight[k - 1] = litLight;
    }
    StandLai = CumLeafArea[1] / SampleArea;

    NutriFact = FertilityFactors(SoilFert, work.FertDemand);

    // Per-hectare stand values of the trace.
    const double m = 10000 / PlotArea;
    const double S = static_cast<double>(N) / nplots * m;
    const double W = (StandBiomass / 1000) / nplots * m;
    double T = 0;
    for (int s = 1; s <= nspec; ++s) {
        work.SpecBasal[s] = work.SpecBasal[s] / nplots * m;
        T += work.SpecBasal[s];
    }
    LineWriter tracer(TracerFile);
    tracer.Add("\n %d %lf %lf %lf", kyr, S, W, T);
    tracer.Add("\n %4d", kyr);
    for (int s = 1; s <= nspec; ++s) tracer.Add(" %6.2lf", work.SpecBasal[s]);
    tracer.Write();

    if (kyr == nyears) {
        LineWriter profile(ProfileFile);
        profile.Add("\n Relative height Leaf area index");
        profile.Add("\n ---------------+---------------");
        for (int k = kLayers; k >= 1; --k) {
            profile.Add("\n %11d %14.3lf", k, LayerLeafArea[k] / SampleArea);
        }
        profile.Write();
    }

    if (logint > 0 && kyr % logint == 0) {
        LineWriter leaf(LeafAreaFile);
        leaf.Add("\n");
        leaf.Add("\n");
        leaf.Add("  Actual leaf-area index profile and available light profile for plot: %20s %4d",
                 plotname.c_str(), plotnum);
        leaf.Add("\n");
        leaf.Add("\n                                     Cumulative   Available light");
        leaf.Add("\n  Relative height Leaf area index leaf area index (prop. full sun)");
        leaf.Add("\n  ---------------+---------------+---------------+----------------");
        for (int k = kLayers; k >= 1; --k) {
            if (AvailLight[k] < 0) continue;  // at or below the ground
            leaf.Add("\n  %10d", k);
            leaf.Add("%16.2lf", LayerLeafArea[k] / SampleArea);
            leaf.Add("%16.2lf", CumLeafArea[k] / SampleArea);
            leaf.Add("%16.2lf", AvailLight[k]);
            leaf.Write();
        }
        if (observer) observer->LightProfileDone(*this);
        if (itrans == 1) {
            // The diagonal profile of the transect mode is not computed: every layer shows 0.
            leaf.Add("\n ");
            leaf.Add("\n  Diagonal leaf area profile (mxs= %d", SaturatingInt(mxs));
            leaf.Add("\n");
            leaf.Add("\n  Relative height leaf-area index");
            leaf.Add("\n  ---------------+---------------+");
            for (int k = kLayers; k >= 1; --k) {
                leaf.Add("\n  %10d", k);
                leaf.Add("\n%18.2lf", 0.0);
            }
        }
        leaf.Write();
    }
}
