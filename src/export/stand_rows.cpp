// The per-species stand values of StandOutput, recomputed from the tree list at the point
// where it writes them. The operations and their order are those of the text reports, so that
// every value here is the one they print before rounding (the export tests compare them).
#include "export/stand_rows.h"

#include <cmath>

std::vector<SpeciesStand> StandBySpecies(const ModelState& st, const std::vector<double>& leafArea)
{
    int nall = 0;
    double totba = 0;
    SpeciesInts spstems{};
    SpeciesReals spba{};
    SpeciesReals spbiomass{};
    SpeciesReals spleaf{};
    std::array<std::array<int, kStandClasses + 1>, kSpeciesSlots> spclass{};
    for (int it = 1; it <= st.ntrees; ++it) {
        const int sp = st.TreeSpec[it];
        const double d = st.dbh[it];
        nall += 1;
        if (d >= kStandClassMin) {
            spstems[sp] += 1;
            spclass[sp][StandClass(d)] += 1;
            const double ba = BasalArea(d);
            spba[sp] += ba;
            totba += ba;
        }
        spbiomass[sp] += TreeBiomass(d);
        spleaf[sp] += leafArea[it];
    }

    std::vector<SpeciesStand> rows;
    for (int sp = 1; sp <= st.nspec; ++sp) {
        const double riv = ImportanceValue(spstems[sp], nall, spba[sp], totba);
        if (spclass[sp][1] == 0 && riv == 0) continue;  // no row in the text reports either
        SpeciesStand row;
        row.sp = sp;
        row.stemsPerHa = spstems[sp] / st.PlotAreaHa;
        row.basalAreaPerHa = spba[sp] / st.PlotAreaHa;
        row.biomassPerHa = spbiomass[sp] / st.PlotAreaHa;
        row.leafArea = spleaf[sp];
        row.importance = riv;
        for (int cls = 1; cls <= kStandClasses; ++cls) row.classPerHa[cls] = spclass[sp][cls] / st.PlotAreaHa;
        rows.push_back(row);
    }
    return rows;
}
