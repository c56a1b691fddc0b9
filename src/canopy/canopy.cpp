// The yearly canopy routine: after the per-tree pass (crown_pass.cpp) it bins the crown slices
// into the 225 height layers, turns the leaf area above each layer into the light reaching it,
// computes the stand's leaf-area index and the fertility factor of each nutrient class, and
// writes Echo.txt, Tracer.txt, Profile.txt (last year) and LogLeafArea.txt (log years).
#include <algorithm>
#include <cmath>

#include "canopy/canopy_parts.h"
#include "state/run_observer.h"
#include "state/stop_request.h"

void BinLayerLeafArea(const SliceTable& SliceHt, const SliceTable& SliceLeafArea, int ntrees,
                      double TallestHt, double ShortestHt, double LayerStep, LayerReals& LayerLeafArea)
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

    // Rows from 225 down, trees in index order: each layer receives its slices in that order.
    // A slice of no leaf area changes no sum and is passed over. The run of windows holding a
    // slice is found by walking from the layer its height points to, with the exact bounds.
    for (int h = kLayers; h >= 1; --h) {
        stop_request::AbandonYearIfRequested();
        for (int t = 1; t <= ntrees; ++t) {
            const double area = SliceLeafArea[h][t];
            if (area == 0) continue;
            const double y = SliceHt[h][t];
            const double guess = (TallestHt - y) / LayerStep;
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
    for (int h = 1; h <= kLayers; ++h) {
        std::fill(SliceHt[h].begin() + 1, SliceHt[h].begin() + 1 + ntrees, 0.0);
        std::fill(SliceLeafArea[h].begin() + 1, SliceLeafArea[h].begin() + 1 + ntrees, 0.0);
    }
    const int N = ntrees;

    CrownPass(*this, work);
    BinLayerLeafArea(SliceHt, SliceLeafArea, ntrees, work.TallestHt, work.ShortestHt, LayerStep,
                     LayerLeafArea);

    // Light reaching a layer is dimmed by the leaf area of all layers above it, not its own.
    CumLeafArea[kLayers] = LayerLeafArea[kLayers];
    AvailLight[kLayers] = 1;
    LayerHt[kLayers] = work.TallestHt;
    for (int k = kLayers; k >= 2; --k) {
        CumLeafArea[k - 1] = LayerLeafArea[k - 1] + CumLeafArea[k];
        AvailLight[k - 1] = std::exp(-(CumLeafArea[k] * ExtCoef / SampleArea));
        LayerHt[k - 1] = LayerHt[k] - LayerStep;
        if (LayerHt[k - 1] <= 0) {  // at or below the ground
            LayerHt[k - 1] = -99;
            AvailLight[k - 1] = -99;
        }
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
    std::fprintf(TracerFile, "\n %d %lf %lf %lf", kyr, S, W, T);
    std::fprintf(TracerFile, "\n %4d", kyr);
    for (int s = 1; s <= nspec; ++s) std::fprintf(TracerFile, " %6.2lf", work.SpecBasal[s]);

    if (kyr == nyears) {
        std::fprintf(ProfileFile, "\n Relative height Leaf area index");
        std::fprintf(ProfileFile, "\n ---------------+---------------");
        for (int k = kLayers; k >= 1; --k) {
            std::fprintf(ProfileFile, "\n %11d %14.3lf", k, LayerLeafArea[k] / SampleArea);
        }
    }

    if (logint > 0 && kyr % logint == 0) {
        std::fprintf(LeafAreaFile, "\n");
        std::fprintf(LeafAreaFile, "\n");
        std::fprintf(LeafAreaFile,
                     "  Actual leaf-area index profile and available light profile for plot: %20s %4d",
                     plotname.c_str(), plotnum);
        std::fprintf(LeafAreaFile, "\n");
        std::fprintf(LeafAreaFile, "\n                                     Cumulative   Available light");
        std::fprintf(LeafAreaFile, "\n  Relative height Leaf area index leaf area index (prop. full sun)");
        std::fprintf(LeafAreaFile, "\n  ---------------+---------------+---------------+----------------");
        for (int k = kLayers; k >= 1; --k) {
            if (AvailLight[k] < 0) continue;  // at or below the ground
            std::fprintf(LeafAreaFile, "\n  %10d", k);
            std::fprintf(LeafAreaFile, "%16.2lf", LayerLeafArea[k] / SampleArea);
            std::fprintf(LeafAreaFile, "%16.2lf", CumLeafArea[k] / SampleArea);
            std::fprintf(LeafAreaFile, "%16.2lf", AvailLight[k]);
        }
        if (observer) observer->LightProfileDone(*this);
        if (itrans == 1) {
            // The diagonal profile of the transect mode is not computed: every layer shows 0.
            std::fprintf(LeafAreaFile, "\n ");
            std::fprintf(LeafAreaFile, "\n  Diagonal leaf area profile (mxs= %d", SaturatingInt(mxs));
            std::fprintf(LeafAreaFile, "\n");
            std::fprintf(LeafAreaFile, "\n  Relative height leaf-area index");
            std::fprintf(LeafAreaFile, "\n  ---------------+---------------+");
            for (int k = kLayers; k >= 1; --k) {
                std::fprintf(LeafAreaFile, "\n  %10d", k);
                std::fprintf(LeafAreaFile, "\n%18.2lf", 0.0);
            }
        }
    }
}
