// The stand outputs of a year computed from the tree list exactly as the text reports compute
// them (the same lower diameter limit of 0.5 cm, the same classes, the same 3.14159, the same
// order of the sums), without their rounding.
#pragma once

#include <array>
#include <vector>

#include "state/model_state.h"

inline constexpr int kStandClasses = 10;
// Lower bounds of the diameter classes of Print.txt and the size-class file, cm; class 10 is
// open above.
inline constexpr std::array<double, kStandClasses + 1> kStandClassFloor = {0, 0.5, 1, 9, 20, 30, 40, 50, 60, 70, 80};

struct SpeciesStand {
    int sp = 0;
    double stemsPerHa = 0;        ///< stems of 0.5 cm and more
    double basalAreaPerHa = 0;    ///< m2/ha, stems of 0.5 cm and more
    double biomassPerHa = 0;      ///< kg/ha, every stem
    double leafArea = 0;          ///< m2 on the plot, every stem
    double importance = 0;        ///< relative importance, as Print.txt's RIV2000
    std::array<double, kStandClasses + 1> classPerHa{};  ///< stems/ha per class 1..10
};

// The species with a row in Print.txt, in species order.
std::vector<SpeciesStand> StandBySpecies(const ModelState& st, const std::vector<double>& leafArea);

// Leaf area of every tree 1..ntrees (slot 0 unused), m2: the sum of its crown slices as the
// last Canopy() cut them.
std::vector<double> TreeLeafAreas(const ModelState& st);

// Woody biomass of a tree of diameter d (cm), kg, as Canopy() sums it.
double TreeBiomass(double d);

// Height of a tree of species sp and diameter d (cm), m, as the tree list gives it.
double TreeHeight(const ModelState& st, int sp, double d);
