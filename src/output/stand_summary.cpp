// Compact stand summary for Punch.txt: one labelled line with the year, stand density, basal
// area, woody biomass and leaf-area index, then stems per ha in ten 10-cm diameter classes and
// the basal area of each species in lines of ten values. Every tree counts, whatever its
// diameter. Reads the tree list and the canopy totals; changes nothing.
#include <array>
#include <cstdio>

#include "output/line_writer.h"
#include "state/model_state.h"

namespace {
constexpr int kClasses = 10;

// Class 1..10 of a diameter: 10 cm wide, class 10 open above. The class is limited while
// still a real number, so no diameter can overflow the conversion.
int SummaryClass(double d)
{
    double k = d / 10 + 1;
    if (k > kClasses) k = kClasses;
    if (!(k >= 1)) k = 1;  // diameters are positive; keeps any other value inside the table
    return static_cast<int>(k);
}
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
            classes[SummaryClass(d)] += 1;
            const double r = d / 100 * 0.5;
            const double ba = 3.14159 * (r * r);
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
