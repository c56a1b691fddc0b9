// Establishment of new stems: the stem count and its draw, the species draws, the freed cells,
// the spacing of a species' stems, the fields of a new stem, the room on the plot and the
// Echo.txt, Log.txt and Regen.txt lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "canopy/crown.h"
#include "driver/year_run.h"
#include "support/test_support.h"

namespace {
// Light response of class 1 in full light: seeds of w / kFullLight give a species weight of w.
constexpr double kFullLight = 0.9974627324863833;

// A 20 x 20 m plot in a non-log year, in a 2 x 2 grid of 10-m cells, with room for 50 trees
// and four species in full light whose weights are all 0 until a test gives seeds. Each draw
// of a species gives exactly one stem (PlotArea x RegenScale / SeedZone10 = 1).
std::unique_ptr<TestPlot> RegenPlot()
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.kyr = 1;
    st.logint = 5;
    st.PlotArea = 400;
    st.SampleArea = 400;
    st.nmax = 50;
    st.ncells = 4;
    st.cellsize = 10;
    st.nspec = 4;
    const char* codes[] = {"", "BOJ", "BOP", "EPB", "EPR"};
    for (int sp = 1; sp <= 4; ++sp) {
        st.SpecCode[sp] = codes[sp];
        st.LightClass[sp] = 1;
        st.NutriClass[sp] = 1;
        st.DroughtFact[sp] = 1;
        st.DegdFact[sp] = 1;
        st.RegenScale[sp] = 1;
        st.SeedZone10[sp] = 400;
        st.HtShape[sp] = 1;
        st.HtB2[sp] = 2 * (2500.0 - 137) / 60;
        st.HtB3[sp] = (2500.0 - 137) / (60 * 60);
    }
    st.NutriFact = {0, 1, 1, 1};
    for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = 1;
    st.idum = 21942;
    st.iff = 0;
    return plot;
}

void SetWeight(ModelState& st, int sp, double w) { st.Seeds[sp] = w / kFullLight; }

std::unique_ptr<TestPlot> Twin(int seed = 21942)
{
    auto twin = MakeTestPlot();
    (*twin)->idum = seed;
    (*twin)->iff = 0;
    return twin;
}
}  // namespace

TEST(Regeneration, DrawsTheFractionOfTheWeightsAsOneMoreStem)
{
    // W = 2.3: the first draw u gives floor(u + 2.3) stems. The seeds below start the stream
    // at u = 0.696 and u = 0.703.
    struct Case { int seed; int stems; };
    const Case cases[] = {{95, 2}, {31, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        auto plot = RegenPlot();
        ModelState& st = **plot;
        SetWeight(st, 1, 2.3);
        st.idum = c.seed;
        RunStep(st, YearStep::regeneration, Outputs(st));
        EXPECT_EQ(st.ntrees, c.stems);
        // Not a log year: the Regen.txt row holds the year only, Log.txt gets nothing.
        EXPECT_EQ(FileText(Reports(st).RegenFile), "\n   1");
        EXPECT_EQ(FileText(Reports(st).LogFile), "");
    }
}

TEST(Regeneration, GivesADrawEqualToAShareBoundToTheNextSpeciesWithWeight)
{
    // Species 1 has no weight, so P_1 = 0; the species draw is made exactly 0. W = 0.4.
    struct Case { double weight2; int species; };
    const Case cases[] = {{0.2, 2}, {0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.species);
        auto plot = RegenPlot();
        ModelState& st = **plot;
        st.kyr = 5;
        SetWeight(st, 2, c.weight2);
        SetWeight(st, 3, 0.4 - c.weight2);
        st.ran2();               // builds the shuffle table
        st.iyran2 = 0;           // the next draw reads slot 1 ...
        st.irran2[1] = 500000;   // ... u = 0.70, one stem; the draw after reads slot 26 ...
        st.irran2[26] = 0;       // ... r = 0
        RunStep(st, YearStep::regeneration, Outputs(st));
        ASSERT_EQ(st.ntrees, 1);
        EXPECT_EQ(st.TreeSpec[1], c.species);
        if (c.species == 3) {
            EXPECT_EQ(FileText(Reports(st).LogFile),
                      "\n "
                      "\n "
                      "\n     nposs:    50     nstot:     1     ns:     1"
                      "\n "
                      "\n      ks  msp    xs   num/sq.m"
                      "\n     ---+-----+------+--------+"
                      "\n       1   BOJ   0.00     0"
                      "\n       2   BOP   0.00     0"
                      "\n       3   EPB   0.40     1"
                      "\n       4   EPR   0.00     0");
            EXPECT_EQ(FileText(Reports(st).RegenFile), "\n   5   0   0   1   0");
        }
    }
}

TEST(Regeneration, AFullPlotReturnsAtOnceWithoutDrawing)
{
    auto plot = RegenPlot();
    ModelState& st = **plot;
    st.kyr = 5;
    SetWeight(st, 1, 3);
    st.ntrees = st.nmax;
    RunStep(st, YearStep::regeneration, Outputs(st));
    EXPECT_EQ(st.ntrees, st.nmax);
    EXPECT_EQ(st.idum, 21942);
    EXPECT_EQ(st.iff, 0);
    EXPECT_EQ(FileText(Reports(st).LogFile), "\n ");
    EXPECT_EQ(FileText(Reports(st).EchoFile), "");
    EXPECT_EQ(FileText(Reports(st).RegenFile), "");
}

TEST(Regeneration, NoWeightEndsTheCallAfterTheLightLinesAndOneDraw)
{
    auto plot = RegenPlot();
    ModelState& st = **plot;
    for (int sp = 1; sp <= 4; ++sp) st.Seeds[sp] = 1;
    // The darkest layer with any light is 0.04, below class 1's threshold: no response.
    for (int k = 1; k <= kLayers; ++k) st.AvailLight[k] = 0.5;
    st.AvailLight[1] = -99;  // below ground and unlit layers do not count
    st.AvailLight[2] = 0;
    st.AvailLight[3] = 0.04;
    RunStep(st, YearStep::regeneration, Outputs(st));
    std::string echo;
    for (int sp = 1; sp <= 4; ++sp) echo += "\n \n RegenAvailLight, alrf, RegFact    0.04    0.00    0.00";
    EXPECT_EQ(FileText(Reports(st).EchoFile), echo);
    EXPECT_EQ(FileText(Reports(st).RegenFile), "");
    EXPECT_EQ(st.ntrees, 0);
    auto twin = Twin();
    (*twin)->ran2();
    EXPECT_EQ(st.idum, (*twin)->idum);
}

TEST(Regeneration, PlacesTheFirstStemsInTheMostRecentlyFreedCells)
{
    auto plot = RegenPlot();
    ModelState& st = **plot;
    SetWeight(st, 1, 3);  // u = 0.856 from the record seed: three stems, all of species 1
    st.ngaps = 2;
    st.GapX[1] = 15;  // cell (2, 1)
    st.GapY[1] = 5;
    st.GapX[2] = 5;   // cell (1, 2), on top
    st.GapY[2] = 15;
    RunStep(st, YearStep::regeneration, Outputs(st));
    ASSERT_EQ(st.ntrees, 3);
    EXPECT_EQ(st.ngaps, 0);

    // The same stream by hand: the stem count, three species draws, then per stem its
    // diameter, its cell when the stack is empty, and its offsets in the cell.
    auto twin = Twin();
    ModelState& ref = **twin;
    ref.ran2();
    for (int k = 0; k < 3; ++k) ref.ran2();
    const double z1 = ref.rnorm();
    const double x1 = ref.ran2() * 10, y1 = 10 + ref.ran2() * 10;
    const double z2 = ref.rnorm();
    const double x2 = 10 + ref.ran2() * 10, y2 = ref.ran2() * 10;
    const double z3 = ref.rnorm();
    const double ix = std::floor(ref.ran2() * 2) + 1, iy = std::floor(ref.ran2() * 2) + 1;
    const double x3 = (ix - 1) * 10 + ref.ran2() * 10, y3 = (iy - 1) * 10 + ref.ran2() * 10;
    EXPECT_EQ(st.dbh[1], 2.5 + 0.25 * z1);
    EXPECT_EQ(st.dbh[2], 2.5 + 0.25 * z2);
    EXPECT_EQ(st.dbh[3], 2.5 + 0.25 * z3);
    EXPECT_EQ(st.X_pos[1], x1);
    EXPECT_EQ(st.Y_pos[1], y1);
    EXPECT_EQ(st.X_pos[2], x2);
    EXPECT_EQ(st.Y_pos[2], y2);
    EXPECT_EQ(st.X_pos[3], x3);
    EXPECT_EQ(st.Y_pos[3], y3);
    EXPECT_EQ(st.idum, ref.idum);
}

TEST(Regeneration, GivesANewStemItsIdentifierHeightAndCrownFromTheStandSoFar)
{
    auto plot = RegenPlot();
    ModelState& st = **plot;
    st.ntrees = 2;
    st.dbh[1] = 30;
    st.dbh[2] = 40;
    st.nused = 5;  // identifiers 1..5 issued on this plot so far
    for (int k = 3; k <= 10; ++k) {  // stale values of earlier trees
        st.NatMortFact[k] = 0.7;
        st.nogro[k] = -3;
        st.CrownBase[k] = 4;
    }
    // From the record seed: four stems, one of BOP (crown width from the basal area), then
    // three of EPR (crown width from the density).
    SetWeight(st, 2, 3);
    SetWeight(st, 4, 1);
    RunStep(st, YearStep::regeneration, Outputs(st));
    ASSERT_EQ(st.ntrees, 6);
    double basal = 3.14159 * ((30.0 / 200) * (30.0 / 200)) + 3.14159 * ((40.0 / 200) * (40.0 / 200));
    for (int t = 3; t <= 6; ++t) {
        SCOPED_TRACE(t);
        const int sp = st.TreeSpec[t];
        EXPECT_EQ(sp, t == 3 ? 2 : 4);
        const double d = st.dbh[t];
        EXPECT_EQ(st.TreeID[t], 3 + t);
        EXPECT_EQ(st.NatMortFact[t], 0);
        EXPECT_EQ(st.nogro[t], 0);
        EXPECT_EQ(st.CrownBase[t], 0);
        EXPECT_NEAR(st.CrownLength[t], (137 + st.HtB2[sp] * d - st.HtB3[sp] * (d * d)) / 100, 1e-12);
        basal += 3.14159 * ((d / 200) * (d / 200));
        EXPECT_DOUBLE_EQ(st.CrownWidth[t], CrownWidthOf(sp, d, t * 10000.0 / 400, basal * 10000 / 400));
    }
    EXPECT_EQ(st.nused, 9);
}

TEST(Regeneration, KeepsTheStemsOfASpeciesAtLeast20CentimetresApart)
{
    auto plot = RegenPlot();
    ModelState& st = **plot;
    st.ncells = 1;
    st.cellsize = 1;  // every stem in the same square metre
    SetWeight(st, 1, 10);
    RunStep(st, YearStep::regeneration, Outputs(st));
    ASSERT_EQ(st.ntrees, 10);
    for (int a = 1; a <= 10; ++a) {
        for (int b = a + 1; b <= 10; ++b) {
            const double dx = st.X_pos[a] - st.X_pos[b], dy = st.Y_pos[a] - st.Y_pos[b];
            EXPECT_GE(std::sqrt(dy * dy + dx * dx), 0.2) << a << " " << b;
        }
        EXPECT_GE(st.X_pos[a], 0);
        EXPECT_LT(st.X_pos[a], 1);
    }
}

TEST(Regeneration, GivesUpTheSpacingAfter10000Tries)
{
    auto plot = RegenPlot();
    ModelState& st = **plot;
    st.ncells = 1;
    st.cellsize = 0.1;  // no two points of the cell are 0.2 m apart
    SetWeight(st, 1, 2);
    RunStep(st, YearStep::regeneration, Outputs(st));
    ASSERT_EQ(st.ntrees, 2);

    auto twin = Twin();
    ModelState& ref = **twin;
    for (int k = 0; k < 3; ++k) ref.ran2();  // count and two species draws
    for (int stem = 1; stem <= 2; ++stem) {
        ref.rnorm();
        ref.ran2();
        ref.ran2();
        const int tries = stem == 1 ? 1 : 10000;
        double rx = 0, ry = 0;
        for (int k = 0; k < tries; ++k) {
            rx = ref.ran2();
            ry = ref.ran2();
        }
        EXPECT_EQ(st.X_pos[stem], rx * 0.1);  // the last try stays
        EXPECT_EQ(st.Y_pos[stem], ry * 0.1);
    }
    EXPECT_EQ(st.idum, ref.idum);
}

TEST(Regeneration, EstablishesStemsOnlyWhileThePlotHasRoom)
{
    auto plot = RegenPlot();
    ModelState& st = **plot;
    st.kyr = 5;
    st.nmax = 3;
    st.ntrees = 1;
    st.dbh[1] = 20;
    st.Seeds[1] = 1e300;     // a weight far beyond any stem count
    st.RegenScale[1] = 3;    // three stems per draw
    RunStep(st, YearStep::regeneration, Outputs(st));
    EXPECT_EQ(st.ntrees, 3);
    const std::string log = FileText(Reports(st).LogFile);
    EXPECT_NE(log.find("nposs:     2     nstot: 2147483647     ns:     2"), std::string::npos);
    EXPECT_NE(log.find("\n       4   EPR   0.00     0"), std::string::npos);
    EXPECT_EQ(FileText(Reports(st).RegenFile), "\n   5   2   0   0   0");

    // The count, two species draws and two stems; the four dropped stems draw nothing.
    auto twin = Twin();
    ModelState& ref = **twin;
    for (int k = 0; k < 3; ++k) ref.ran2();
    for (int stem = 1; stem <= 2; ++stem) {
        ref.rnorm();
        for (int k = 0; k < 4; ++k) ref.ran2();
    }
    EXPECT_EQ(st.idum, ref.idum);
}
