// Stress and chance deaths with their draws, the freed-position stack, the class table and
// the compaction of the tree list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/year_run.h"
#include "support/test_support.h"

namespace {
// A plot in a non-log year with two species: species 1 dies of stress for sure, species 2
// never does; the stream starts from its record seed.
std::unique_ptr<TestPlot> MortalityPlot()
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.kyr = 1;
    st.logint = 5;
    st.nmax = 20;
    st.nspec = 2;
    st.StressMortProb[1] = 1;
    st.StressMortProb[2] = 0;
    st.idum = 21942;
    st.iff = 0;
    return plot;
}

void AddTree(ModelState& st, int s, double d, int nogro, double NatMortFact)
{
    const int it = ++st.ntrees;
    st.TreeID[it] = 100 + it;
    st.TreeSpec[it] = s;
    st.dbh[it] = d;
    st.nogro[it] = nogro;
    st.NatMortFact[it] = NatMortFact;
    st.X_pos[it] = it;
    st.Y_pos[it] = 10 * it;
}

// A second stream from the same seed, to count and read the draws a step takes.
std::unique_ptr<TestPlot> Twin()
{
    auto twin = MakeTestPlot();
    (*twin)->idum = 21942;
    (*twin)->iff = 0;
    return twin;
}
}  // namespace

TEST(Mortality, DrawsOnceForAStressDeathAndTwiceForEveryOtherTree)
{
    auto plot = MortalityPlot();
    ModelState& st = **plot;
    AddTree(st, 1, 20, -1, 0);  // one slow year only: not tested for stress, two draws, lives
    AddTree(st, 1, 21, -2, 0);  // stress death: one draw
    AddTree(st, 2, 22, -2, 1);  // survives the stress test, natural death: two draws
    AddTree(st, 2, 23, 0, 0);   // lives: two draws
    RunStep(st, YearStep::mortality, Outputs(st));

    auto twin = Twin();
    for (int k = 0; k < 7; ++k) (*twin)->ran2();
    EXPECT_EQ(st.idum, (*twin)->idum);
    EXPECT_EQ(st.iyran2, (*twin)->iyran2);

    ASSERT_EQ(st.ntrees, 2);
    EXPECT_EQ(st.TreeID[1], 101);
    EXPECT_EQ(st.TreeID[2], 104);
    // Positions pushed in tree order: the last tree to die is on top.
    ASSERT_EQ(st.ngaps, 2);
    EXPECT_EQ(st.GapX[1], 2);
    EXPECT_EQ(st.GapY[1], 20);
    EXPECT_EQ(st.GapX[2], 3);
    EXPECT_EQ(st.GapY[2], 30);
}

TEST(Mortality, KillsOnlyWhenTheDrawIsBelowTheProbability)
{
    auto plot = MortalityPlot();
    ModelState& st = **plot;
    auto twin = Twin();
    const double u1 = (*twin)->ran2(), u2 = (*twin)->ran2();
    (*twin)->ran2();
    const double u4 = (*twin)->ran2();
    st.StressMortProb[1] = u1;
    AddTree(st, 1, 20, -2, u2);                          // both draws equal: lives
    AddTree(st, 2, 20, 0, std::nextafter(u4, 1.0));      // second draw just below: dies
    AddTree(st, 2, 20, 0, 0);                            // probability 0 never kills
    RunStep(st, YearStep::mortality, Outputs(st));
    ASSERT_EQ(st.ntrees, 2);
    EXPECT_EQ(st.TreeID[1], 101);
    EXPECT_EQ(st.TreeID[2], 103);
}

TEST(Mortality, WritesTheClassTableAndTheNaturalDeathLineInLogYears)
{
    auto plot = MortalityPlot();
    ModelState& st = **plot;
    st.kyr = 5;
    for (double d : {9.99, 10.0, 140.0, 250.0}) AddTree(st, 2, d, 0, 0);
    AddTree(st, 2, 55, 0, 1);   // natural death in class 6
    AddTree(st, 1, 3, -5, 0);   // stress death in class 1
    RunStep(st, YearStep::mortality, Outputs(st));
    EXPECT_EQ(FileText(Reports(st).LogFile),
              "\n "
              "\n Mortality by 10-cm size classes in the sample plot: "
              "\n"
              "\n      Dbh class:    5  15  25  35  45  55  65  75  85  95 105 115 125 135 145"
              "\n                  ---+---+---+---+---+---+---+---+---+---+---+---+---+---+---+"
              "\n          Alive:    2   1   0   0   0   1   0   0   0   0   0   0   0   0   2"
              "\n          Ndead:    0   0   0   0   0   1   0   0   0   0   0   0   0   0   0"
              "\n          Sdead:    1   0   0   0   0   0   0   0   0   0   0   0   0   0   0");
    EXPECT_EQ(FileText(Reports(st).NdeadFile),
              "\t   0\t   0\t   0\t   0\t   0\t   1\t   0\t   0\t   0\t   0\t   0\t   0\t   0\t   0\t   0\n");
    EXPECT_EQ(st.ntrees, 4);
}

TEST(Mortality, AnEmptyPlotOrAYearWithoutDeathsLeavesEverythingAsItWas)
{
    auto plot = MortalityPlot();
    ModelState& st = **plot;
    st.kyr = 5;
    RunStep(st, YearStep::mortality, Outputs(st));  // no trees: the header alone, no draw
    EXPECT_EQ(FileText(Reports(st).LogFile), "\n \n Mortality by 10-cm size classes in the sample plot: ");
    EXPECT_EQ(FileText(Reports(st).NdeadFile), "");
    EXPECT_EQ(st.idum, 21942);

    st.kyr = 6;
    AddTree(st, 2, 20, 0, 0);
    AddTree(st, 2, 30, 0, 0);
    st.dbh[3] = 7;  // a stale slot above the list, untouched when nobody dies
    RunStep(st, YearStep::mortality, Outputs(st));
    EXPECT_EQ(st.ntrees, 2);
    EXPECT_EQ(st.dbh[3], 7);
    EXPECT_EQ(st.ngaps, 0);
}

TEST(Mortality, AFullFreedPositionStackForgetsItsOldestEntry)
{
    auto plot = MortalityPlot();
    ModelState& st = **plot;
    for (int k = 1; k <= kMaxGaps; ++k) {
        st.GapX[k] = k;
        st.GapY[k] = -k;
    }
    st.ngaps = kMaxGaps;
    AddTree(st, 2, 20, 0, 1);
    st.X_pos[1] = 0.5;
    st.Y_pos[1] = 0.25;
    RunStep(st, YearStep::mortality, Outputs(st));
    EXPECT_EQ(st.ngaps, kMaxGaps);
    EXPECT_EQ(st.GapX[1], 2);
    EXPECT_EQ(st.GapY[1], -2);
    EXPECT_EQ(st.GapX[kMaxGaps - 1], kMaxGaps);
    EXPECT_EQ(st.GapX[kMaxGaps], 0.5);
    EXPECT_EQ(st.GapY[kMaxGaps], 0.25);
}

TEST(CompactTrees, KeepsTheSurvivorsInOrderAndClearsTheSlotsUpToNmax)
{
    auto plot = MortalityPlot();
    ModelState& st = **plot;
    st.nmax = 7;
    const double dbhs[] = {10, -1, 20, -2, 30, -3};
    for (double d : dbhs) {
        AddTree(st, 2, d, -st.ntrees - 1, 0.01 * (st.ntrees + 1));
        const int it = st.ntrees;
        st.CrownBase[it] = it + 0.1;
        st.CrownLength[it] = it + 0.2;
        st.CrownWidth[it] = it + 0.3;
        st.TreeSpec[it] = it;
    }
    for (int k = 7; k <= 8; ++k) {  // stale values; slot 8 lies above nmax
        st.dbh[k] = 99;
        st.TreeSpec[k] = 9;
        st.CrownWidth[k] = 9.9;
    }
    st.CompactTrees();
    ASSERT_EQ(st.ntrees, 3);
    const int from[] = {1, 3, 5};
    for (int w = 1; w <= 3; ++w) {
        SCOPED_TRACE(w);
        const int j = from[w - 1];
        EXPECT_EQ(st.dbh[w], dbhs[j - 1]);
        EXPECT_EQ(st.TreeID[w], 100 + j);
        EXPECT_EQ(st.TreeSpec[w], j);
        EXPECT_EQ(st.nogro[w], -j);
        EXPECT_EQ(st.NatMortFact[w], 0.01 * j);
        EXPECT_EQ(st.X_pos[w], j);
        EXPECT_EQ(st.Y_pos[w], 10 * j);
        EXPECT_EQ(st.CrownBase[w], j + 0.1);
        EXPECT_EQ(st.CrownLength[w], j + 0.2);
        EXPECT_EQ(st.CrownWidth[w], j + 0.3);
    }
    for (int k = 4; k <= 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(st.dbh[k], 0);
        EXPECT_EQ(st.TreeSpec[k], 0);
        EXPECT_EQ(st.CrownBase[k], 0);
        EXPECT_EQ(st.nogro[k], 0);
    }
    EXPECT_EQ(st.CrownWidth[4], 4.3);  // other values stay behind
    EXPECT_EQ(st.CrownWidth[7], 9.9);
    EXPECT_EQ(st.dbh[8], 99);          // above nmax: untouched
}

TEST(CompactTrees, StopsAtAnEmptySlot)
{
    auto plot = MortalityPlot();
    ModelState& st = **plot;
    for (double d : {10.0, -1.0, 0.0, 30.0}) AddTree(st, 2, d, 0, 0);
    st.CompactTrees();
    EXPECT_EQ(st.ntrees, 1);
    EXPECT_EQ(st.TreeID[1], 101);
    EXPECT_EQ(st.dbh[4], 0);  // the tree after the empty slot is lost with the cleared tail
}
