// The stand outputs of a year computed from the tree list exactly as the text reports compute
// them (the same lower diameter limit of 0.5 cm, the same classes, the same 3.14159, the same
// order of the sums), without their rounding.
#pragma once

#include <array>
#include <vector>

#include "state/model_state.h"
#include "state/tree_measures.h"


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

// A tree's leaf area, biomass and height: state/tree_measures.h.
