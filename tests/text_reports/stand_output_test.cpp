// The periodic stand output: tree-list, basal-area and size-class rows and the Print.txt table,
// on small plots worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "text_reports/year_reports.h"

namespace {
// The fixed head of every Print.txt stand table, up to the first species row.
const std::string kTableHead =
    "\n\n Aggregate statistics: \n"
    "\n Species                 Dbh distribution (number of stems/ha)                 Density Basal area  RIV2000"
    "\n --------+--------------------------------------------------------------------+-------+----------+--------+"
    "\n            >= < | >=  < | > < | >= < | >= < | >= < | >= < | >= < | >= < | >=           (m**2/ha)"
    "\n           0.5 1 |  1  9 | 9 20| 20 30| 30 40| 40 50| 50 60| 60 70| 70 80| 80 "
    "\n         +-------+-------+-----+------+------+------+------+------+------+----+";
// The rule ends in a newline, so the Total row after it starts with a plain blank, while species
// rows bring their own newline. In an empty plot the rule follows kTableHead directly.
const std::string kTotalRule =
    "\n ----------------+-------+-----+------+------+------+------+------+------+----+-------+----------+--------+\n";

// Plot "Demo" number 7 in output year 10, two species with simple height curves, no trees.
std::unique_ptr<TestPlot> OutputPlot(double plotArea)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.plotname = "Demo";
    st.plotnum = 7;
    st.PlotArea = plotArea;
    // The area is held twice and the two must agree: 400 m2 is 0.04 ha, which makes one stem count
    // as 25/ha.
    st.PlotAreaHa = plotArea / 10000;
    st.kyr = 10;
    // With an interval of 5, year 10 is an output year and year 7 is not; the tests of the result
    // rows rely on that.
    st.outint = 5;
    // Species are numbered from 1. The test that uses species 40 raises nspec to match.
    st.nspec = 2;
    st.SpecCode[1] = "BOJ";
    st.SpecCode[2] = "BOP";
    st.HtB2[1] = 20;  // H(25 cm) = (137 + 500 - 125) / 100 = 5.12 m
    st.HtB3[1] = 0.2;
    st.HtShape[1] = 1;
    st.HtB2[2] = 10;  // H(5 cm) = (137 + 50 - 1.25) / 100 = 1.8575 m
    st.HtB3[2] = 0.1;
    // HtShape acts as a factor on the squared term: 0.2 x 625 x 1 = 125 for species 1 and 0.1 x 25
    // x 0.5 = 1.25 for species 2.
    st.HtShape[2] = 0.5;
    return plot;
}

// Crown sizes are stored as given and not checked against the height curve: 2 + 3.12 meets the
// 5.12 m of a 25 cm stem of species 1, but a test may pass a crown that does not reach the top.
void AddTree(ModelState& st, int id, int sp, double d, double base, double length, double width, double x,
             double y)
{
    // Trees are numbered from 1 and ntrees is the index of the last one, so it goes up before the
    // slot is filled.
    const int it = ++st.ntrees;
    st.TreeID[it] = id;
    st.TreeSpec[it] = sp;
    st.dbh[it] = d;
    st.CrownBase[it] = base;
    st.CrownLength[it] = length;
    st.CrownWidth[it] = width;
    st.X_pos[it] = x;
    st.Y_pos[it] = y;
}

// The id equals the slot the tree will take, since ntrees + 1 is worked out before the call raises
// ntrees. Crown and position are fillers for tests that look at species and diameter.
void AddTree(ModelState& st, int sp, double d) { AddTree(st, st.ntrees + 1, sp, d, 1, 1, 1, 0, 0); }

// Splits at tabs only. Two tabs in a row give an empty field, which keeps the column numbers
// steady. Newlines stay inside fields, so where several rows are passed, the last field of one row
// also holds the first of the next.
std::vector<std::string> Fields(const std::string& row)
{
    std::vector<std::string> fields;
    std::stringstream in(row);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}
}  // namespace

// 400 m2: one 25 cm birch (25 stems/ha in class 20-30), three 5 cm white birches (75 in class
// 1-9) and one of 0.3 cm, which is listed and counted among all stems (125/ha, RIV density
// share 3/5, mean dbh 40/5) but in no class, density or basal area.
TEST(StandOutput, WritesAllFourReportsOfASmallPlot)
{
    auto plot = OutputPlot(400);
    ModelState& st = **plot;
    AddTree(st, 11, 1, 25, 2, 3.12, 4, 1.5, 2.25);
    // The three stems together have 0.1473 m2/ha, printed as 0.15. The Total row rounds the exact
    // sum, 1.2272 + 0.1473 = 1.3745, to 1.37; adding the printed 1.23 and 0.15 would give 1.38.
    AddTree(st, 12, 2, 5, 1, 0.8575, 1.5, 10, 12.5);
    AddTree(st, 13, 2, 5, 1, 0.8575, 1.5, 15, 3);
    AddTree(st, 14, 2, 5, 1, 0.8575, 1.5, 0, 0);
    // This stem is in the density divisor of the RIV but in no species row, so the two printed
    // values add up to 90 and not 100. It also adds nothing to the 40 cm of summed diameters,
    // though it counts among the 5 stems that divide them.
    AddTree(st, 15, 2, 0.3, 0.5, 0.7, 0.2, 19.99, 19.99);
    // Biomass and leaf area are set by hand because the report takes them from the state and does
    // not derive them from the trees; the leaf-area index is printed unchanged.
    st.StandBiomass = 2000;
    st.StandLai = 2.5;

    // The four files have the same type, so a swapped pair would still compile. The order is
    // print, tree list, size classes, basal area, which is not the order of the checks below.
    WriteStandOutput(Reports(st).PrintFile, Reports(st).TreeListFile, Reports(st).SizeClassFile, Reports(st).BasalAreaFile, Reports(st).lang, st);

    // After the name come dbh, height, crown base, length and width, then length over height, half
    // the width, and the position. For tree 11 that is 3.12 / 5.12 = 0.61 and 4 / 2 = 2.00.
    EXPECT_EQ(FileText(Reports(st).TreeListFile),
              "\n   10\t Demo\t    7\t  400.0\t   11\t    1\t Yellow_birch\t   25.0\t    5.1\t   2.00\t   3.12\t   4.00\t   0.61\t   2.00\t   1.50\t   2.25"
              "\n   10\t Demo\t    7\t  400.0\t   12\t    2\t White_birch\t    5.0\t    1.9\t   1.00\t   0.86\t   1.50\t   0.46\t   0.75\t  10.00\t  12.50"
              "\n   10\t Demo\t    7\t  400.0\t   13\t    2\t White_birch\t    5.0\t    1.9\t   1.00\t   0.86\t   1.50\t   0.46\t   0.75\t  15.00\t   3.00"
              "\n   10\t Demo\t    7\t  400.0\t   14\t    2\t White_birch\t    5.0\t    1.9\t   1.00\t   0.86\t   1.50\t   0.46\t   0.75\t   0.00\t   0.00"
              "\n   10\t Demo\t    7\t  400.0\t   15\t    2\t White_birch\t    0.3\t    1.4\t   0.50\t   0.70\t   0.20\t   0.50\t   0.10\t  19.99\t  19.99");
    // 3.14159 x 0.125^2 / 0.04 = 1.2272 and 3 x 3.14159 x 0.025^2 / 0.04 = 0.1473 m2/ha.
    EXPECT_EQ(FileText(Reports(st).BasalAreaFile),
              "\n 10\t Demo\t 7\t               Yellow_birch\t               1.23"
              "\n 10\t Demo\t 7\t                White_birch\t               0.15");
    // In English the species rows have a blank between the plot number and the tab, and the Total
    // row has none. The empty column after the name comes from the two tabs.
    EXPECT_EQ(FileText(Reports(st).SizeClassFile),
              "\n     10\t                 Demo\t      7 \t               Yellow_birch\t\t      0\t      0\t      0\t     25\t      0\t      0\t      0\t      0\t      0\t      0"
              "\n     10\t                 Demo\t      7 \t                White_birch\t\t      0\t     75\t      0\t      0\t      0\t      0\t      0\t      0\t      0\t      0"
              "\n     10\t                 Demo\t      7\t                              Total\t\t      0\t     75\t      0\t     25\t      0\t      0\t      0\t      0\t      0\t      0");
    // RIV: (100 x 1/5 + 100 x 0.015625/0.0175) / 2 = 54.64 and (100 x 3/5 + 100 x 0.001875/0.0175) / 2
    // = 35.36; biomass 2000 kg / 1000 / 0.04 ha = 50 Mg/ha.
    EXPECT_EQ(FileText(Reports(st).PrintFile),
              "\n\n\n Simulation year 10" + kTableHead +
                  "\n    BOJ         0       0     0     25      0      0      0      0      0    0      25       1.23    54.64"
                  "\n    BOP         0      75     0      0      0      0      0      0      0    0      75       0.15    35.36" +
                  kTotalRule +
                  " Total          0      75     0     25      0      0      0      0      0    0     100       1.37"
                  "\n\n Stand estimates:\n"
                  " Density for all stems (including less than 0.5 cm in dbh):      125/ha\n"
                  " Mean dbh:     8.00cm     Total woody biomass    50.000 MG/ha      Leaf-area index:   2.500");
    EXPECT_EQ(FileText(Reports(st).EchoFile), "");
}

TEST(StandOutput, ClassBoundsFallInTheClassTheyOpen)
{
    struct Case {
        double d;
        int cls;  // 0: in no class
    };
    // Each class includes its lower bound and excludes its upper one, so 8.99 is in class 2 and 9
    // in class 3. Class 10 starts at 80 and has no upper end, which 250 and 1e300 check.
    const Case cases[] = {{0.49, 0}, {0.5, 1},    {0.99, 1}, {1, 2},   {8.99, 2},  {9, 3},     {19.99, 3},
                          {20, 4},   {29.99, 4},  {30, 5},   {40, 6},  {50, 7},    {60, 8},    {70, 9},
                          {79.99, 9}, {80, 10},   {250, 10}, {1e300, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        // On 10000 m2, one hectare, a single stem is exactly 1/ha, so each class must show 1 or 0
        // with no rounding involved.
        auto plot = OutputPlot(10000);
        ModelState& st = **plot;
        AddTree(st, 1, c.d);
        WriteStandOutput(Reports(st).PrintFile, Reports(st).TreeListFile, Reports(st).SizeClassFile, Reports(st).BasalAreaFile, Reports(st).lang, st);
        const std::string text = FileText(Reports(st).SizeClassFile);
        // Cuts the text in two: what stands before the word holds the species row, if there is
        // one, and the rest holds the totals. The check must come first, as substr throws when
        // given npos.
        const size_t total = text.find("Total");
        ASSERT_NE(total, std::string::npos);
        const std::vector<std::string> species = Fields(text.substr(0, total));
        const std::vector<std::string> totals = Fields(text.substr(total));
        if (c.cls == 0) {
            EXPECT_EQ(text.find("Yellow_birch"), std::string::npos);
            // Unlike the size classes, the basal-area file has no total row, so it stays empty.
            EXPECT_EQ(FileText(Reports(st).BasalAreaFile), "");
        }
        // Fields after the name: the empty Dbh_class@ column, then classes 1..10.
        for (int k = 1; k <= 10; ++k) {
            const int want = k == c.cls ? 1 : 0;
            // A stem in no class has no species row, and the fields before Total are then too few:
            // at(5) would throw.
            if (c.cls != 0) {
                // Fields 0 to 4 are year, plot, number, name and the empty column, so class 1 is
                // field 5. The field of class 10 runs on into the next row's year, but stoi stops
                // at the newline.
                EXPECT_EQ(std::stoi(species.at(4 + k)), want) << "class " << k;
            }
            // This text starts at the word Total, field 0, with the empty column as field 1; class
            // 1 is therefore field 2.
            EXPECT_EQ(std::stoi(totals.at(1 + k)), want) << "total of class " << k;
        }
    }
}

// One stem per ha is the unit: 1 stem on 400 m2 is 25/ha, 3 are 75, 2 on 300 m2 round 66.67 up to 67.
TEST(StandOutput, RoundsStemsPerHectareHalfUp)
{
    struct Case {
        double area;
        int stems;
        const char* printed;
    };
    const Case cases[] = {{400, 1, "     25"}, {400, 3, "     75"}, {300, 2, "     67"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stems);
        auto plot = OutputPlot(c.area);
        ModelState& st = **plot;
        for (int k = 0; k < c.stems; ++k) AddTree(st, 1, 25);
        WriteStandOutput(Reports(st).PrintFile, Reports(st).TreeListFile, Reports(st).SizeClassFile, Reports(st).BasalAreaFile, Reports(st).lang, st);
        const std::vector<std::string> row = Fields(FileText(Reports(st).SizeClassFile));
        // Field 8 is 4 + 4, the fourth class. The compared text includes the blanks, so the column
        // width of 7 is checked too.
        EXPECT_EQ(row.at(8), c.printed) << "class 20-30";
        EXPECT_NE(FileText(Reports(st).PrintFile).find("\n    BOJ         0       0     0" + std::string(c.printed)),
                  std::string::npos);
    }
}

TEST(StandOutput, EmptyPlotWritesZeroTotalsOnly)
{
    auto plot = OutputPlot(400);
    ModelState& st = **plot;
    st.StandBiomass = 123;  // left by an earlier stand; an empty plot reports none
    st.StandLai = 4;
    WriteStandOutput(Reports(st).PrintFile, Reports(st).TreeListFile, Reports(st).SizeClassFile, Reports(st).BasalAreaFile, Reports(st).lang, st);
    EXPECT_EQ(FileText(Reports(st).TreeListFile), "");
    EXPECT_EQ(FileText(Reports(st).BasalAreaFile), "");
    // The size-class file keeps its Total row even with no trees, whereas the other two result
    // files stay empty.
    EXPECT_EQ(FileText(Reports(st).SizeClassFile),
              "\n     10\t                 Demo\t      7\t                              Total\t\t      0\t      0\t      0\t      0\t      0\t      0\t      0\t      0\t      0\t      0");
    // The mean diameter of no stems must print as 0.00, not as the result of dividing zero by
    // zero.
    EXPECT_EQ(FileText(Reports(st).PrintFile),
              "\n\n\n Simulation year 10" + kTableHead + kTotalRule +
                  " Total          0       0     0      0      0      0      0      0      0    0       0       0.00"
                  "\n\n Stand estimates:\n"
                  " Density for all stems (including less than 0.5 cm in dbh):        0/ha\n"
                  " Mean dbh:     0.00cm     Total woody biomass     0.000 MG/ha      Leaf-area index:   0.000");
}

// Stems that all stay below 0.5 cm have no basal area; no species is reported, and the stand
// estimates still count them.
TEST(StandOutput, StandOfStemsBelowHalfACentimetreReportsNoSpecies)
{
    auto plot = OutputPlot(400);
    ModelState& st = **plot;
    AddTree(st, 1, 0.3);
    AddTree(st, 2, 0.4);
    WriteStandOutput(Reports(st).PrintFile, Reports(st).TreeListFile, Reports(st).SizeClassFile, Reports(st).BasalAreaFile, Reports(st).lang, st);
    const std::string print = FileText(Reports(st).PrintFile);
    // The basal area of the whole stand, a divisor in the RIV, is zero here, so no species row may
    // be worked out from it.
    EXPECT_EQ(print.find("BOJ"), std::string::npos);
    EXPECT_EQ(print.find("BOP"), std::string::npos);
    EXPECT_NE(print.find(" Total          0       0     0      0      0      0      0      0      0    0       0       0.00"),
              std::string::npos);
    // Two stems on 0.04 ha make 50/ha. The mean is 0.00 and not 0.35 because stems below 0.5 cm
    // add nothing to the summed diameters.
    EXPECT_NE(print.find("in dbh):       50/ha\n Mean dbh:     0.00cm"), std::string::npos);
    EXPECT_EQ(FileText(Reports(st).BasalAreaFile), "");
    const std::string trees = FileText(Reports(st).TreeListFile);
    // Every tree row begins with a newline, so the count of newlines is the count of listed trees.
    EXPECT_EQ(std::count(trees.begin(), trees.end(), '\n'), 2);
}

// French names, byte for byte, in all three files; no blank before the name in the size-class
// row; a species beyond the catalogue is named by its code.
TEST(StandOutput, FrenchNamesAndSpeciesBeyondTheCatalogue)
{
    auto plot = OutputPlot(10000);
    ModelState& st = **plot;
    Reports(st).lang = 2;
    st.nspec = 40;
    st.SpecCode[5] = "ERE";
    st.SpecCode[40] = "XYZ";
    // A 12 cm stem falls in class 3, from 9 to 20, and on one hectare has 3.14159 x 0.06^2 =
    // 0.0113 m2/ha, printed as 0.01.
    AddTree(st, 5, 12);
    AddTree(st, 40, 12);
    WriteStandOutput(Reports(st).PrintFile, Reports(st).TreeListFile, Reports(st).SizeClassFile, Reports(st).BasalAreaFile, Reports(st).lang, st);
    // The reports write each accented letter as one ISO 8859-1 byte, so the name has 13 bytes and
    // gets 13 blanks to fill 26. In UTF-8 it would have 15 and the padding would differ.
    const std::string ere = "Erable_\xe0_\xe9pis";
    // The tree list writes names without padding, unlike the basal-area and size-class files.
    EXPECT_NE(FileText(Reports(st).TreeListFile).find("\t    5\t " + ere + "\t   12.0"), std::string::npos);
    EXPECT_NE(FileText(Reports(st).TreeListFile).find("\t   40\t XYZ\t   12.0"), std::string::npos);
    EXPECT_EQ(FileText(Reports(st).BasalAreaFile),
              "\n 10\t Demo\t 7\t " + std::string(26 - ere.size(), ' ') + ere + "\t               0.01"
              "\n 10\t Demo\t 7\t                        XYZ\t               0.01");
    const std::string sizes = FileText(Reports(st).SizeClassFile);
    EXPECT_NE(sizes.find("\t      7\t " + std::string(26 - ere.size(), ' ') + ere + "\t\t      0\t      0\t      1"),
              std::string::npos);
    EXPECT_NE(sizes.find("\t      7\t                        XYZ\t\t"), std::string::npos);
    // The print table shows the species code in French too, not the name.
    EXPECT_NE(FileText(Reports(st).PrintFile).find("\n    ERE   "), std::string::npos);
}

// Rows go to the result files only in output years; Print.txt gets the table at every call.
TEST(StandOutput, ResultRowsOnlyInOutputYears)
{
    auto plot = OutputPlot(10000);
    ModelState& st = **plot;
    st.kyr = 7;
    AddTree(st, 1, 25);
    WriteStandOutput(Reports(st).PrintFile, Reports(st).TreeListFile, Reports(st).SizeClassFile, Reports(st).BasalAreaFile, Reports(st).lang, st);
    EXPECT_EQ(FileText(Reports(st).TreeListFile), "");
    EXPECT_EQ(FileText(Reports(st).BasalAreaFile), "");
    // Outside output years even the Total row is left out, which an empty plot in an output year
    // still gets.
    EXPECT_EQ(FileText(Reports(st).SizeClassFile), "");
    EXPECT_NE(FileText(Reports(st).PrintFile).find("\n Simulation year 7"), std::string::npos);
    EXPECT_NE(FileText(Reports(st).PrintFile).find("\n    BOJ"), std::string::npos);
}
