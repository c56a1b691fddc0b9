// Periodic picture of the stand: one row per tree to the tree-list file, basal area per species
// to the basal-area file, stems per ha by diameter class and species to the size-class file,
// and the "Simulation year" table to Print.txt with each species' diameter distribution,
// density, basal area and importance value and the stand totals. Stems below 0.5 cm are listed
// and counted among all stems, but fall in no class. Reads the tree list, the species table and
// the canopy totals; changes nothing.
#include <array>
#include <cstdio>

#include "text_reports/line_writer.h"
#include "state/model_state.h"
#include "text_reports/year_reports.h"
#include "state/catalogue.h"
#include "state/tree_measures.h"

namespace {
constexpr int kClasses = kStandClasses;
using ClassCounts = std::array<int, kClasses + 1>;  // classes 1..10
}  // namespace

void WriteStandOutput(std::FILE* printFile, std::FILE* treeList, std::FILE* sizeClass, std::FILE* basalArea, int lang,
                      const ModelState& st)
{
    const bool rows = st.outint != 0 && st.kyr % st.outint == 0;

    int nall = 0;      // every stem of the list
    int ncounted = 0;  // stems of 0.5 cm and more
    double dbhsum = 0, totba = 0;
    std::array<double, kClasses + 1> classtot{};
    SpeciesInts spstems{};
    SpeciesReals spba{};
    std::array<ClassCounts, kSpeciesSlots> spclass{};

    LineWriter print(printFile);
    print.Add("\n");
    print.Add("\n");
    print.Add("\n Simulation year %d", st.kyr);
    print.Write();

    LineWriter row(treeList);
    for (int it = 1; it <= st.ntrees; ++it) {
        const int sp = st.TreeSpec[it];
        const double d = st.dbh[it];
        if (rows) {
            row.Add("\n %4d", st.kyr);
            row.Add("\t %s", st.plotname.c_str());
            row.Add("\t %4d", st.plotnum);
            row.Add("\t %6.1lf", st.PlotArea);
        }
        nall += 1;
        if (d >= kStandClassMin) {
            const int cls = StandClass(d);
            spstems[sp] += 1;
            ncounted += 1;
            spclass[sp][cls] += 1;
            classtot[cls] += 1;
            dbhsum += d;
            const double ba = BasalArea(d);
            spba[sp] += ba;
            totba += ba;
        }
        const double H = TreeHeight(st, sp, d);
        if (rows) {
            row.Add("\t %4d", st.TreeID[it]);
            row.Add("\t %4d", sp);
            row.Add("\t %s", SpeciesNameFor(lang, sp, st.SpecCode[sp]));
            row.Add("\t %6.1lf", d);
            row.Add("\t %6.1lf", H);
            row.Add("\t %6.2lf", st.CrownBase[it]);
            row.Add("\t %6.2lf", st.CrownLength[it]);
            row.Add("\t %6.2lf", st.CrownWidth[it]);
            row.Add("\t %6.2lf", st.CrownLength[it] / H);
            row.Add("\t %6.2lf", st.CrownWidth[it] * 0.5);
            row.Add("\t %6.2lf", st.X_pos[it]);
            row.Add("\t %6.2lf", st.Y_pos[it]);
            row.Write();
        }
    }

    const double biomass = st.ntrees != 0 ? st.StandBiomass : 0;
    const double lai = st.ntrees != 0 ? st.StandLai : 0;

    print.Add("\n");
    print.Add("\n Aggregate statistics: ");
    print.Add("\n");
    // The table head as it is printed, one literal a line.
    // clang-format off
    print.Add("\n Species                 Dbh distribution (number of stems/ha)                 Density Basal area  RIV2000");
    print.Add("\n --------+--------------------------------------------------------------------+-------+----------+--------+");
    print.Add("\n            >= < | >=  < | > < | >= < | >= < | >= < | >= < | >= < | >= < | >=           (m**2/ha)");
    print.Add("\n           0.5 1 |  1  9 | 9 20| 20 30| 30 40| 40 50| 50 60| 60 70| 70 80| 80 ");
    print.Add("\n         +-------+-------+-----+------+------+------+------+------+------+----+");
    // clang-format on
    print.Write();

    LineWriter sizes(sizeClass);
    LineWriter basal(basalArea);
    for (int sp = 1; sp <= st.nspec; ++sp) {
        // Relative importance: mean of the density share among all stems (those below 0.5 cm
        // included) and the basal-area share among the counted stems; no basal area, no share.
        const double riv = ImportanceValue(spstems[sp], nall, spba[sp], totba);
        if (spclass[sp][1] == 0 && riv == 0) continue;

        ClassCounts perha{};
        for (int cls = 1; cls <= kClasses; ++cls) {
            perha[cls] = SaturatingInt(spclass[sp][cls] / st.PlotAreaHa + 0.5);  // rounded half up
        }
        const double density = spstems[sp] / st.PlotAreaHa;
        const double baha = spba[sp] / st.PlotAreaHa;
        const char* name = SpeciesNameFor(lang, sp, st.SpecCode[sp]);

        print.Add("\n %6s", st.SpecCode[sp].c_str());
        print.Add("   ");
        if (rows) {
            sizes.Add("\n %6d", st.kyr);
            sizes.Add("\t %20s", st.plotname.c_str());
            sizes.Add("\t %6d", st.plotnum);
            if (lang == 1) {
                sizes.Add(" \t %26s", name);
            } else {
                sizes.Add("\t %26s", name);
            }
            basal.Add("\n %d", st.kyr);
            basal.Add("\t %s", st.plotname.c_str());
            basal.Add("\t %d", st.plotnum);
            basal.Add("\t %26s", name);
        }
        print.Add("%7d", perha[1]);
        print.Add("%8d", perha[2]);
        print.Add("%6d", perha[3]);
        for (int cls = 4; cls <= 9; ++cls) print.Add("%7d", perha[cls]);
        print.Add("%5d", perha[10]);
        print.Add("%8.0lf %10.2lf %8.2lf", density, baha, riv);
        print.Write();
        if (rows) {
            sizes.Add("\t\t %6d", perha[1]);
            for (int cls = 2; cls <= kClasses; ++cls) sizes.Add("\t %6d", perha[cls]);
            sizes.Write();
            basal.Add("\t %18.2lf", baha);
            basal.Write();
        }
    }

    for (int cls = 1; cls <= kClasses; ++cls) classtot[cls] = classtot[cls] / st.PlotAreaHa;
    const double alldensity = nall / st.PlotAreaHa;
    const double counteddensity = ncounted / st.PlotAreaHa;
    const double totbaha = totba / st.PlotAreaHa;
    const double woodha = biomass / 1000 / st.PlotAreaHa;
    const double laiplot = lai / st.nplots;
    // Stems below 0.5 cm add nothing to the sum but count in the divisor.
    const double meandbh = nall > 0 ? dbhsum / nall : 0;

    // clang-format off
    print.Add("\n ----------------+-------+-----+------+------+------+------+------+------+----+-------+----------+--------+");
    // clang-format on
    print.Add("\n");
    print.Add(" Total    ");
    print.Add("%7.0lf", classtot[1]);
    print.Add("%8.0lf", classtot[2]);
    print.Add("%6.0lf", classtot[3]);
    for (int cls = 4; cls <= 9; ++cls) print.Add("%7.0lf", classtot[cls]);
    print.Add("%5.0lf", classtot[10]);
    print.Add("%8.0lf", counteddensity);
    print.Add("%11.2lf", totbaha);
    print.Write();

    if (rows) {
        sizes.Add("\n %6d", st.kyr);
        sizes.Add("\t %20s", st.plotname.c_str());
        sizes.Add("\t %6d", st.plotnum);
        sizes.Add("\t                              Total");
        sizes.Add("\t\t %6.0lf", classtot[1]);
        for (int cls = 2; cls <= kClasses; ++cls) sizes.Add("\t %6.0lf", classtot[cls]);
        sizes.Write();
    }

    print.Add("\n");
    print.Add("\n Stand estimates:");
    print.Add("\n");
    print.Add(" Density for all stems (including less than 0.5 cm in dbh): %8.0lf", alldensity);
    print.Add("/ha");
    print.Add("\n");
    print.Add(" Mean dbh: %8.2lf", meandbh);
    print.Add("cm     Total woody biomass %9.3lf", woodha);
    print.Add(" MG/ha      Leaf-area index: %7.3lf", laiplot);
    print.Write();
}
