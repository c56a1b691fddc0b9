// The per-species stand values of StandOutput, recomputed from the tree list at the point
// where it writes them. The operations and their order are those of the text reports, so that
// every value here is the one they print before rounding (the export tests compare them).
#include "export/stand_rows.h"

#include <cmath>

#include "mathfn/exp_pow.h"

namespace {
int DiameterClass(double d)
{
    int cls = 1;
    while (cls < kStandClasses && d >= kStandClassFloor[cls + 1]) ++cls;
    return cls;
}
}  // namespace

double TreeBiomass(double d) { return 0.1193 * mathfn::Pow(d, 2.393); }

double TreeHeight(const ModelState& st, int sp, double d)
{
    return (137 + st.HtB2[sp] * d - st.HtB3[sp] * st.HtShape[sp] * (d * d)) / 100;
}

std::vector<double> TreeLeafAreas(const ModelState& st)
{
    std::vector<double> area(static_cast<size_t>(st.ntrees) + 1, 0.0);
    for (int h = 1; h <= kLayers; ++h) {
        for (const CrownSlice& slice : st.Slices[h]) {
            if (slice.tree <= st.ntrees) area[static_cast<size_t>(slice.tree)] += slice.leafArea;
        }
    }
    return area;
}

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
        if (d >= 0.5) {
            spstems[sp] += 1;
            spclass[sp][DiameterClass(d)] += 1;
            const double r = d / 100 * 0.5;
            const double ba = 3.14159 * (r * r);
            spba[sp] += ba;
            totba += ba;
        }
        spbiomass[sp] += TreeBiomass(d);
        spleaf[sp] += leafArea[it];
    }

    std::vector<SpeciesStand> rows;
    for (int sp = 1; sp <= st.nspec; ++sp) {
        double riv = 0;
        if (nall > 0) {
            const double bashare = totba != 0 ? 100 * spba[sp] / totba : 0;
            riv = (100.0 * spstems[sp] / nall + bashare) * 0.5;
        }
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
