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
#include "mathfn/exp_pow.h"
#include "text_reports/line_writer.h"
#include "state/run_observer.h"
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
    if (outint > 0 && kyr % outint == 0) std::fprintf(EchoFile, "\n Simulation year: %d", kyr);

    StandBiomass = 0;
    CanopyWork work;
    LayerLeafArea.fill(0);
    LayerReals CumLeafArea{};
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
