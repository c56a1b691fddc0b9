// The yearly canopy routine: after the per-tree pass (crown_pass.cpp) it bins the crown slices
// into the 225 height layers, turns the leaf area above each layer into the light reaching it,
// computes the stand's leaf-area index and the fertility factor of each nutrient class, and
// keeps the stand sums per ha and the cumulative leaf area in the year's facts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "canopy/canopy_parts.h"
#include "mathfn/exp_pow.h"
#include "state/stop_request.h"

void BinLayerLeafArea(const SliceRows& Slices, LayerReals& LayerLeafArea)
{
    // Rows from 225 down, trees in index order within a row: each layer receives its slices in
    // that order. A slice of no leaf area adds an exact nothing.
    for (int h = kLayers; h >= 1; --h) {
        stop_request::AbandonYearIfRequested();
        for (int part = 0; part < Slices.Parts(); ++part) {
            for (const CrownSlice& slice : Slices.PartRow(part, h)) {
                for (int j = slice.first; j < slice.end; ++j) LayerLeafArea[kLayers - j] += slice.leafArea;
            }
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
    CanopyFacts& f = facts.canopy;
    f.Reset();
    StandBiomass = 0;
    CanopyWork work;
    LayerLeafArea.fill(0);
    LayerReals& CumLeafArea = f.cumLeafArea;
    CumLeafArea.fill(0);
    const int N = ntrees;

    CrownPass(*this, work);
    BinLayerLeafArea(Slices, LayerLeafArea);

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
            litLight = mathfn::Exp(arg);
            litArg = arg;
            lit = true;
        }
        AvailLight[k - 1] = litLight;
    }
    StandLai = CumLeafArea[1] / SampleArea;

    NutriFact = FertilityFactors(SoilFert, work.FertDemand);

    // Per-hectare stand values.
    const double m = 10000 / PlotArea;
    f.stemsPerHa = static_cast<double>(N) / nplots * m;
    f.biomassPerHa = (StandBiomass / 1000) / nplots * m;
    for (int s = 1; s <= nspec; ++s) f.basalPerHa[s] = work.SpecBasal[s] / nplots * m;
    f.done = true;
}
