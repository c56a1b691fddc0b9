// The two halves of the yearly canopy routine and the working sums they hand over: the per-tree
// pass (crown_pass.cpp) and the binning of crown slices into the stand's layers (canopy.cpp).
#pragma once

#include <array>

#include "state/model_state.h"

// Stand sums of one Canopy call, gathered by the per-tree pass.
struct CanopyWork {
    SpeciesReals SpecBasal{};  ///< basal area per species, m2 on the plot (per ha once reported)
    double FertDemand = 0;     ///< woody-biomass increment at potential growth, kg per plot per year
    double TallestHt = 0;      ///< greatest tree height of the pass, m
    double ShortestHt = 50;    ///< smallest tree height of the pass, m
};

// Per-tree pass over trees 1..ntrees: biomass, basal area and fertility demand, crown length,
// the crown raise under last year's light, and the crown slices into SliceHt / SliceLeafArea
// (rows 1..SliceCount of each tree; the tables are first fitted to the record's nmax trees).
// Adds to StandBiomass and to `work`.
void CrownPass(ModelState& st, CanopyWork& work);

// Adds each slice's leaf area to every layer whose window holds the slice's height; the slices
// of tree t are rows 1..SliceCount[t] (0..225), the rest of the tables is never read. Layers are
// visited from 225 down, each at d = TallestHt less one LayerStep per layer (by repeated
// subtraction), with the window d - LayerStep/2 < height <= LayerStep/2 + d, and the visit stops
// once d falls below ShortestHt. Within a layer the slices are added in the order rows 225 down to
// 1, trees 1..ntrees, which fixes the rounding of the sums.
void BinLayerLeafArea(const SliceTable& SliceHt, const SliceTable& SliceLeafArea, const TreeInts& SliceCount,
                      int ntrees, double TallestHt, double ShortestHt, double LayerStep, LayerReals& LayerLeafArea);

// Fertility factors of the nutrient classes 1..3 for a soil supplying SoilFert against the stand's
// FertDemand (both kg per plot per year).
std::array<double, 4> FertilityFactors(double SoilFert, double FertDemand);
