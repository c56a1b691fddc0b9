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
// the crown raise under last year's light, and the crown slices, filed in st.Slices (rows
// 1..SliceCount of each tree) with the layer windows (layer_windows.h) of the call's tallest and
// shortest tree. Adds to StandBiomass and to `work`.
// With st.pool and a plot large enough, ranges of trees are cut side by side, each filing its
// slices in a part of its own, and the sums are added in tree order: the same bits either way.
void CrownPass(ModelState& st, CanopyWork& work);

// Adds each slice's leaf area to every layer whose window holds the slice's height, in the order
// rows 225 down to 1, trees 1..ntrees within a row, which fixes the rounding of the sums.
void BinLayerLeafArea(const SliceRows& Slices, LayerReals& LayerLeafArea);

// Fertility factors of the nutrient classes 1..3 for a soil supplying SoilFert against the stand's
// FertDemand (both kg per plot per year).
std::array<double, 4> FertilityFactors(double SoilFert, double FertDemand);
