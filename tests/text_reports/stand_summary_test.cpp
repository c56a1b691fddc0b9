// The stand summary in Punch.txt: the labelled line, the 10-cm class line and the species line
// in rows of ten.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "text_reports/year_reports.h"

namespace {
std::unique_ptr<TestPlot> SummaryPlot(double plotArea, int nspec)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.PlotArea = plotArea;
    st.PlotAreaHa = plotArea / 10000;
    st.kyr = 10;
    st.nspec = nspec;
    return plot;
}

void AddTree(ModelState& st, int sp, double d)
{
    const int it = ++st.ntrees;
    st.TreeSpec[it] = sp;
    st.dbh[it] = d;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int k = 0; k < times; ++k) text += piece;
    return text;
}

const std::string kLabel = "\n kyr,TotalStandDensity_ha,TotBasAreaHa,TotWoodBiomHa,CumLai";
}  // namespace

// 400 m2: stems of 0.3 and 9.99 cm in class 1, 10 cm in class 2, 95 and 250 cm in class 10;
// every stem counts, also the one below 0.5 cm.
TEST(StandSummary, WritesTheThreePiecesOfASmallPlot)
{
    auto plot = SummaryPlot(400, 2);
    ModelState& st = **plot;
    AddTree(st, 1, 0.3);
    AddTree(st, 1, 10);
    AddTree(st, 1, 95);
    AddTree(st, 2, 250);
    AddTree(st, 2, 9.99);
    st.StandBiomass = 1500;
    st.StandLai = 3.456;
    WriteStandSummary(Reports(st).PunchFile, st);
    // Basal area 3.14159 (d/200)^2: species 1 0.716682 m2, species 2 4.916573 m2; / 0.04 ha.
    EXPECT_EQ(FileText(Reports(st).PunchFile),
              kLabel + "   10     125.00  140.83   37.50   3.46"
                       "\n        50.0   25.0    0.0    0.0    0.0    0.0    0.0    0.0    0.0   50.0"
                       "\n      17.92122.91");
}

TEST(StandSummary, DiameterClassesAreTenCentimetresWide)
{
    struct Case {
        double d;
        int cls;
    };
    const Case cases[] = {{0.3, 1}, {9.99, 1}, {10, 2},   {19.99, 2}, {89.99, 9},
                          {90, 10}, {95, 10},  {250, 10}, {1e30, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        auto plot = SummaryPlot(10000, 1);
        ModelState& st = **plot;
        AddTree(st, 1, c.d);
        WriteStandSummary(Reports(st).PunchFile, st);
        const std::string text = FileText(Reports(st).PunchFile);
        const size_t line = text.find("\n     ", 1) + 6;  // the class line, 7 characters a value
        for (int k = 1; k <= 10; ++k) {
            EXPECT_EQ(text.substr(line + 7 * (k - 1), 7), k == c.cls ? "    1.0" : "    0.0") << "class " << k;
        }
    }
}

// Empty plot: zeros everywhere but the leaf-area index that the latest canopy left. With 10
// species the line ends on the break; with 12 two values run on to the next line.
TEST(StandSummary, EmptyPlotAndTheSpeciesLineInRowsOfTen)
{
    struct Case {
        int nspec;
        std::string species;
    };
    const Case cases[] = {
        {3, "\n     " + Repeat("  0.00", 3)},
        {10, "\n     " + Repeat("  0.00", 10) + "\n     "},
        {12, "\n     " + Repeat("  0.00", 10) + "\n     " + Repeat("  0.00", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nspec);
        auto plot = SummaryPlot(400, c.nspec);
        ModelState& st = **plot;
        st.StandBiomass = 99;  // ignored on an empty plot
        st.StandLai = 0.25;
        WriteStandSummary(Reports(st).PunchFile, st);
        EXPECT_EQ(FileText(Reports(st).PunchFile),
                  kLabel + "   10       0.00    0.00    0.00   0.25\n     " + Repeat("    0.0", 10) + c.species);
    }
}
