// The sizes of the model's tables and their types: 1-based tables of species, trees, profile
// layers and months, slot 0 unused.
#pragma once

#include <array>

inline constexpr int kSpeciesSlots = 51;   // species 1..50 (49 species and the closing line)
inline constexpr int kMaxSpecies = 49;
inline constexpr int kTreeSlots = 10001;   // trees 1..10000
inline constexpr int kMaxTrees = 10000;
inline constexpr int kLayers = 225;        // profile layers 1..225, 225 at the top
inline constexpr int kLayerSlots = kLayers + 1;
inline constexpr int kGapSlots = 10001;    // freed positions 1..10000
inline constexpr int kMaxGaps = 10000;
inline constexpr int kShuffleSlots = 5001; // ran2 shuffle table 1..5000
inline constexpr int kRan2Seed = 21942;     // every record restarts ran2 from this seed
inline constexpr int kMonthSlots = 13;     // January = 1 .. December = 12

using SpeciesReals = std::array<double, kSpeciesSlots>;
using SpeciesInts = std::array<int, kSpeciesSlots>;
using TreeReals = std::array<double, kTreeSlots>;
using TreeInts = std::array<int, kTreeSlots>;
using LayerReals = std::array<double, kLayerSlots>;
using MonthReals = std::array<double, kMonthSlots>;
