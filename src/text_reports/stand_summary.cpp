// Compact stand summary for Punch.txt: one labelled line with the year, stand density, basal
// area, woody biomass and leaf-area index, then stems per ha in ten 10-cm diameter classes and
// the basal area of each species in lines of ten values. Every tree counts, whatever its
// diameter. Reads the tree list and the canopy totals; changes nothing.
#include <array>
#include <cstdio>

#include "text_reports/line_writer.h"
#include "state/model_state.h"
#include "state/tree_measures.h"

namespace {
constexpr int kClasses = 10;
}  // namespace

void ModelState::StandSummary()
{
    std::array<double, kClasses + 1> classes{};
    SpeciesReals spba{};
    double totba = 0, density = 0, woodha = 0;

    if (ntrees >= 1) {
        for (int it = 1; it <= ntrees; ++it) {
            const double d = dbh[it];
            const int sp = TreeSpec[it];
            classes[TenCmClass(d, kClasses)] += 1;
            const double ba = BasalArea(d);
            totba += ba;
            spba[sp] += ba;
        }
        for (int cls = 1; cls <= kClasses; ++cls) classes[cls] = classes[cls] / PlotAreaHa;
        for (int sp = 1; sp <= nspec; ++sp) spba[sp] = spba[sp] / PlotAreaHa;
        totba = totba / PlotAreaHa;
        density = ntrees / PlotAreaHa;
        woodha = StandBiomass / 1000 / PlotAreaHa;
    }

    LineWriter punch(PunchFile);
    // clang-format off
    punch.Add("\n kyr,TotalStandDensity_ha,TotBasAreaHa,TotWoodBiomHa,CumLai %4d %10.2lf %7.2lf %7.2lf %6.2lf", kyr, density, totba, woodha, StandLai);
    // clang-format on
    punch.Add("\n     ");
    for (int cls = 1; cls <= kClasses; ++cls) punch.Add("%7.1lf", classes[cls]);
    punch.Add("\n     ");
    int perline = 0;
    for (int sp = 1; sp <= nspec; ++sp) {
        punch.Add("%6.2lf", spba[sp]);
        if (++perline == 10) {  // ten values to a line
            punch.Add("\n     ");
            perline = 0;
        }
    }
    punch.Write();
}
