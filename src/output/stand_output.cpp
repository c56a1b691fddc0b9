// Periodic picture of the stand: one row per tree to the tree-list file, basal area per species
// to the basal-area file, stems per ha by diameter class and species to the size-class file,
// and the "Simulation year" table to Print.txt with each species' diameter distribution,
// density, basal area and importance value and the stand totals. Stems below 0.5 cm are listed
// and counted among all stems, but fall in no class. Reads the tree list, the species table and
// the canopy totals; changes nothing.
#include <array>
#include <cstdio>

#include "state/model_state.h"
#include "state/run_observer.h"
#include "state/species_catalogue.h"

namespace {
constexpr int kClasses = 10;
using ClassCounts = std::array<int, kClasses + 1>;  // classes 1..10

// Lower bounds of the diameter classes, cm; the upper bound of a class is the next one's lower
// bound, and class 10 is open above.
constexpr double kClassFloor[kClasses + 1] = {0, 0.5, 1, 9, 20, 30, 40, 50, 60, 70, 80};

// Class 1..10 of a diameter of at least 0.5 cm, by comparison so that a bound falls exactly in
// the class it opens.
int DiameterClass(double d)
{
    int cls = 1;
    while (cls < kClasses && d >= kClassFloor[cls + 1]) ++cls;
    return cls;
}
}  // namespace

void ModelState::StandOutput()
{
    const bool rows = outint != 0 && kyr % outint == 0;

    int nall = 0;      // every stem of the list
    int ncounted = 0;  // stems of 0.5 cm and more
    double dbhsum = 0, totba = 0;
    std::array<double, kClasses + 1> classtot{};
    SpeciesInts spstems{};
    SpeciesReals spba{};
    std::array<ClassCounts, kSpeciesSlots> spclass{};

    std::fprintf(PrintFile, "\n");
    std::fprintf(PrintFile, "\n");
    std::fprintf(PrintFile, "\n Simulation year %d", kyr);

    for (int it = 1; it <= ntrees; ++it) {
        const int sp = TreeSpec[it];
        const double d = dbh[it];
        if (rows) {
            std::fprintf(TreeListFile, "\n %4d", kyr);
            std::fprintf(TreeListFile, "\t %s", plotname.c_str());
            std::fprintf(TreeListFile, "\t %4d", plotnum);
            std::fprintf(TreeListFile, "\t %6.1lf", PlotArea);
        }
        nall += 1;
        if (d >= 0.5) {
            const int cls = DiameterClass(d);
            spstems[sp] += 1;
            ncounted += 1;
            spclass[sp][cls] += 1;
            classtot[cls] += 1;
            dbhsum += d;
            const double r = d / 100 * 0.5;
            const double ba = 3.14159 * (r * r);
            spba[sp] += ba;
            totba += ba;
        }
        const double H = (137 + HtB2[sp] * d - HtB3[sp] * HtShape[sp] * (d * d)) / 100;
        if (rows) {
            std::fprintf(TreeListFile, "\t %4d", TreeID[it]);
            std::fprintf(TreeListFile, "\t %4d", sp);
            std::fprintf(TreeListFile, "\t %s", SpeciesNameFor(lang, sp, SpecCode[sp]));
            std::fprintf(TreeListFile, "\t %6.1lf", d);
            std::fprintf(TreeListFile, "\t %6.1lf", H);
            std::fprintf(TreeListFile, "\t %6.2lf", CrownBase[it]);
            std::fprintf(TreeListFile, "\t %6.2lf", CrownLength[it]);
            std::fprintf(TreeListFile, "\t %6.2lf", CrownWidth[it]);
            std::fprintf(TreeListFile, "\t %6.2lf", CrownLength[it] / H);
            std::fprintf(TreeListFile, "\t %6.2lf", CrownWidth[it] * 0.5);
            std::fprintf(TreeListFile, "\t %6.2lf", X_pos[it]);
            std::fprintf(TreeListFile, "\t %6.2lf", Y_pos[it]);
        }
    }

    const double biomass = ntrees != 0 ? StandBiomass : 0;
    const double lai = ntrees != 0 ? StandLai : 0;

    std::fprintf(PrintFile, "\n");
    std::fprintf(PrintFile, "\n Aggregate statistics: ");
    std::fprintf(PrintFile, "\n");
    // The table head as it is printed, one literal a line.
    // clang-format off
    std::fprintf(PrintFile, "\n Species                 Dbh distribution (number of stems/ha)                 Density Basal area  RIV2000");
    std::fprintf(PrintFile, "\n --------+--------------------------------------------------------------------+-------+----------+--------+");
    std::fprintf(PrintFile, "\n            >= < | >=  < | > < | >= < | >= < | >= < | >= < | >= < | >= < | >=           (m**2/ha)");
    std::fprintf(PrintFile, "\n           0.5 1 |  1  9 | 9 20| 20 30| 30 40| 40 50| 50 60| 60 70| 70 80| 80 ");
    std::fprintf(PrintFile, "\n         +-------+-------+-----+------+------+------+------+------+------+----+");
    // clang-format on

    for (int sp = 1; sp <= nspec; ++sp) {
        // Relative importance: mean of the density share among all stems (those below 0.5 cm
        // included) and the basal-area share among the counted stems; no basal area, no share.
        double riv = 0;
        if (nall > 0) {
            const double bashare = totba != 0 ? 100 * spba[sp] / totba : 0;
            riv = (100.0 * spstems[sp] / nall + bashare) * 0.5;
        }
        if (spclass[sp][1] == 0 && riv == 0) continue;

        ClassCounts perha{};
        for (int cls = 1; cls <= kClasses; ++cls) {
            perha[cls] = SaturatingInt(spclass[sp][cls] / PlotAreaHa + 0.5);  // rounded half up
        }
        const double density = spstems[sp] / PlotAreaHa;
        const double baha = spba[sp] / PlotAreaHa;
        const char* name = SpeciesNameFor(lang, sp, SpecCode[sp]);

        std::fprintf(PrintFile, "\n %6s", SpecCode[sp].c_str());
        std::fprintf(PrintFile, "   ");
        if (rows) {
            std::fprintf(SizeClassFile, "\n %6d", kyr);
            std::fprintf(SizeClassFile, "\t %20s", plotname.c_str());
            std::fprintf(SizeClassFile, "\t %6d", plotnum);
            if (lang == 1) {
                std::fprintf(SizeClassFile, " \t %26s", name);
            } else {
                std::fprintf(SizeClassFile, "\t %26s", name);
            }
            std::fprintf(BasalAreaFile, "\n %d", kyr);
            std::fprintf(BasalAreaFile, "\t %s", plotname.c_str());
            std::fprintf(BasalAreaFile, "\t %d", plotnum);
            std::fprintf(BasalAreaFile, "\t %26s", name);
        }
        std::fprintf(PrintFile, "%7d", perha[1]);
        std::fprintf(PrintFile, "%8d", perha[2]);
        std::fprintf(PrintFile, "%6d", perha[3]);
        for (int cls = 4; cls <= 9; ++cls) std::fprintf(PrintFile, "%7d", perha[cls]);
        std::fprintf(PrintFile, "%5d", perha[10]);
        std::fprintf(PrintFile, "%8.0lf %10.2lf %8.2lf", density, baha, riv);
        if (rows) {
            std::fprintf(SizeClassFile, "\t\t %6d", perha[1]);
            for (int cls = 2; cls <= kClasses; ++cls) std::fprintf(SizeClassFile, "\t %6d", perha[cls]);
            std::fprintf(BasalAreaFile, "\t %18.2lf", baha);
        }
    }

    for (int cls = 1; cls <= kClasses; ++cls) classtot[cls] = classtot[cls] / PlotAreaHa;
    const double alldensity = nall / PlotAreaHa;
    const double counteddensity = ncounted / PlotAreaHa;
    const double totbaha = totba / PlotAreaHa;
    const double woodha = biomass / 1000 / PlotAreaHa;
    const double laiplot = lai / nplots;
    // Stems below 0.5 cm add nothing to the sum but count in the divisor.
    const double meandbh = nall > 0 ? dbhsum / nall : 0;

    // clang-format off
    std::fprintf(PrintFile, "\n ----------------+-------+-----+------+------+------+------+------+------+----+-------+----------+--------+");
    // clang-format on
    std::fprintf(PrintFile, "\n");
    std::fprintf(PrintFile, " Total    ");
    std::fprintf(PrintFile, "%7.0lf", classtot[1]);
    std::fprintf(PrintFile, "%8.0lf", classtot[2]);
    std::fprintf(PrintFile, "%6.0lf", classtot[3]);
    for (int cls = 4; cls <= 9; ++cls) std::fprintf(PrintFile, "%7.0lf", classtot[cls]);
    std::fprintf(PrintFile, "%5.0lf", classtot[10]);
    std::fprintf(PrintFile, "%8.0lf", counteddensity);
    std::fprintf(PrintFile, "%11.2lf", totbaha);

    if (rows) {
        std::fprintf(SizeClassFile, "\n %6d", kyr);
        std::fprintf(SizeClassFile, "\t %20s", plotname.c_str());
        std::fprintf(SizeClassFile, "\t %6d", plotnum);
        std::fprintf(SizeClassFile, "\t                              Total");
        std::fprintf(SizeClassFile, "\t\t %6.0lf", classtot[1]);
        for (int cls = 2; cls <= kClasses; ++cls) std::fprintf(SizeClassFile, "\t %6.0lf", classtot[cls]);
    }

    std::fprintf(PrintFile, "\n");
    std::fprintf(PrintFile, "\n Stand estimates:");
    std::fprintf(PrintFile, "\n");
    std::fprintf(PrintFile, " Density for all stems (including less than 0.5 cm in dbh): %8.0lf", alldensity);
    std::fprintf(PrintFile, "/ha");
    std::fprintf(PrintFile, "\n");
    std::fprintf(PrintFile, " Mean dbh: %8.2lf", meandbh);
    std::fprintf(PrintFile, "cm     Total woody biomass %9.3lf", woodha);
    std::fprintf(PrintFile, " MG/ha      Leaf-area index: %7.3lf", laiplot);
    if (observer) observer->StandOutputDone(*this);
}
