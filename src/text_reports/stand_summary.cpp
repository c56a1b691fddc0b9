// Compact stand summary for Punch.txt: one labelled line with the year, stand density, basal
// area, woody biomass and leaf-area index, then stems per ha in ten 10-cm diameter classes and
// the basal area of each species in lines of ten values. Every tree counts, whatever its
// diameter. Reads the tree list and the canopy totals; changes nothing.
#include <array>
#include <cstdio>

#include "text_reports/line_writer.h"
#include "state/model_state.h"
#include "text_reports/year_reports.h"
#include "state/tree_measures.h"

namespace {
constexpr int kClasses = 10;
}  // namespace

void WriteStandSummary(std::FILE* punchFile, const ModelState& st)
{
    std::array<double, kClasses + 1> classes{};
    SpeciesReals spba{};
    double totba = 0, density = 0, woodha = 0;

    if (st.ntrees >= 1) {
        for (int it = 1; it <= st.ntrees; ++it) {
            const double d = st.dbh[it];
            const int sp = st.TreeSpec[it];
            classes[TenCmClass(d, kClasses)] += 1;
            const double ba = BasalArea(d);
            totba += ba;
            spba[sp] += ba;
        }
        for (int cls = 1; cls <= kClasses; ++cls) classes[cls] = classes[cls] / st.PlotAreaHa;
        for (int sp = 1; sp <= st.nspec; ++sp) spba[sp] = spba[sp] / st.PlotAreaHa;
        totba = totba / st.PlotAreaHa;
        density = st.ntrees / st.PlotAreaHa;
        woodha = st.StandBiomass / 1000 / st.PlotAreaHa;
    }

    LineWriter punch(punchFile);
    // clang-format off
    punch.Add("\n kyr,TotalStandDensity_ha,TotBasAreaHa,TotWoodBiomHa,CumLai %4d %10.2lf %7.2lf %7.2lf %6.2lf", st.kyr, density, totba, woodha, st.StandLai);
    // clang-format on
    punch.Add("\n     ");
    for (int cls = 1; cls <= kClasses; ++cls) punch.Add("%7.1lf", classes[cls]);
    punch.Add("\n     ");
    int perline = 0;
    for (int sp = 1; sp <= st.nspec; ++sp) {
        punch.Add("%6.2lf", spba[sp]);
        if (++perline == 10) {  // ten values to a line
            punch.Add("\n     ");
            perline = 0;
        }
    }
    punch.Write();
}
