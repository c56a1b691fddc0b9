// The plot set-up: heights and crowns of the initial trees, and their placement on the plot,
// checked against the random stream replayed from the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "driver/small_record.h"

namespace {

// Distance between two positions, formed as the placement forms it.
double Distance(double x1, double y1, double x2, double y2)
{
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

struct Placement {
    std::vector<int> order;   // TreeOrder, 0-based
    std::vector<int> cellOf;  // cell (0-based) of each tree beyond the first ncells, in order
    int draws = 0;            // ran2 draws of the whole placement
    int fallbacks = 0;        // trees that found no attempt far enough from the others
};

// Replays the placement of the trees of `st` on a fresh stream from the seed and checks every
// tree against it: a random order, the first ncells trees in the central half of the cells in
// cell order, each other tree in a cell of its own (all cells again once none is left) at the
// first attempt that lies half a cell side from every tree placed before it, or after 10000
// refused attempts at the one farthest from its nearest neighbour. Last, the stream of `st`
// must stand where the replay stands, so the placement drew exactly as often.
Placement ExpectPlacementFollowsTheStream(const ModelState& st)
{
    Placement p;
    const int n = st.ntrees;
    const int m = static_cast<int>(std::floor(std::sqrt(static_cast<double>(n))));
    const int nc = m * m;
    EXPECT_EQ(st.ncells, nc);
    const double w = std::sqrt(st.PlotArea / nc);
    EXPECT_EQ(st.cellsize, w);
    EXPECT_EQ(st.cellarea, st.PlotArea / nc);

    auto twinPlot = MakeTestPlot();
    ModelState& twin = **twinPlot;
    twin.idum = 21942;
    twin.iff = 0;
    auto draw = [&]() {
        ++p.draws;
        return twin.ran2();
    };

    std::vector<int> left(static_cast<size_t>(n));
    std::iota(left.begin(), left.end(), 1);
    for (int k = 0; k < n; ++k) {
        const size_t idx = static_cast<size_t>(std::floor(draw() * static_cast<double>(left.size())));
        p.order.push_back(left[idx]);
        left.erase(left.begin() + static_cast<long>(idx));
    }
    for (int q = 0; q < nc; ++q) {
        const int t = p.order[static_cast<size_t>(q)];
        const double x0 = (q % m) * w, y0 = (q / m) * w;
        const double u1 = draw(), u2 = draw();
        EXPECT_DOUBLE_EQ(st.X_pos[t], x0 + 0.25 * w + u1 * 0.5 * w) << "tree " << t;
        EXPECT_DOUBLE_EQ(st.Y_pos[t], y0 + 0.25 * w + u2 * 0.5 * w) << "tree " << t;
        EXPECT_TRUE(st.X_pos[t] >= x0 + 0.25 * w && st.X_pos[t] < x0 + 0.75 * w) << "tree " << t;
        EXPECT_TRUE(st.Y_pos[t] >= y0 + 0.25 * w && st.Y_pos[t] < y0 + 0.75 * w) << "tree " << t;
    }
    std::vector<int> undrawn;
    for (int j = nc; j < n; ++j) {
        if (undrawn.empty()) {
            undrawn.resize(static_cast<size_t>(nc));
            std::iota(undrawn.begin(), undrawn.end(), 0);
        }
        const size_t idx = static_cast<size_t>(std::floor(draw() * static_cast<double>(undrawn.size())));
        p.cellOf.push_back(undrawn[idx]);
        undrawn.erase(undrawn.begin() + static_cast<long>(idx));
    }
    for (int i = nc; i < n; ++i) {
        const int t = p.order[static_cast<size_t>(i)];
        const int v = p.cellOf[static_cast<size_t>(i - nc)];
        const double x0 = (v % m) * w, y0 = (v / m) * w;
        double bestX = 0, bestY = 0, bestNearest = -1;
        bool placed = false;
        for (int attempt = 0; attempt < 10000 && !placed; ++attempt) {
            const double x = x0 + draw() * w;
            const double y = y0 + draw() * w;
            double nearest = INFINITY;
            for (int o = 0; o < i; ++o) {
                const int other = p.order[static_cast<size_t>(o)];
                nearest = std::min(nearest, Distance(x, y, st.X_pos[other], st.Y_pos[other]));
            }
            placed = nearest >= 0.5 * w;
            if (placed || nearest > bestNearest) {
                bestNearest = nearest;
                bestX = x;
                bestY = y;
            }
        }
        if (!placed) ++p.fallbacks;
        EXPECT_EQ(st.X_pos[t], bestX) << "tree " << t;
        EXPECT_EQ(st.Y_pos[t], bestY) << "tree " << t;
    }
    EXPECT_EQ(st.idum, twin.idum);
    EXPECT_EQ(st.iyran2, twin.iyran2);
    EXPECT_EQ(st.jran2, twin.jran2);
    return p;
}

// Cell (0-based) that a position lies in, on a grid of m x m cells of side w.
int CellAt(double x, double y, int m, double w)
{
    return static_cast<int>(std::floor(y / w)) * m + static_cast<int>(std::floor(x / w));
}

}  // namespace

TEST(PlotSetUp, GivesEachTreeItsHeightAndCrown)
{
    // The small record with its fifth tree a BOJ of 2 cm, whose crown (3.33 m) would be longer
    // than the tree is tall. BOJ: HtMax 2500, DbhMax 60, HtShape 1; its height peaks at 60 cm.
    ReadOutcome r = ReadRecords(ReplaceToken(ReplaceToken(SmallRecord(), 19, 3, "BOJ"), 19, 4, "2"));
    ASSERT_FALSE(r.inputError) << r.sentence;
    ModelState& st = r.st();
    EXPECT_NEAR(st.HtB2[1], 78.7667, 5e-5);
    EXPECT_NEAR(st.HtB3[1], 0.656389, 5e-7);
    EXPECT_EQ(st.InitDensity, 125);
    EXPECT_EQ(r.console(), "\n executing          Small_stand          7\n Initial basal area:    8.9");

    struct Case { int tree; int spec; double height; double width; double length; };
    const Case cases[] = {
        {1, 1, 14.49778, 6.41793, 8.29222},     // BOJ 20 cm: 14.498 m
        {2, 1, 25.00000, 11.26332, 12.81942},   // BOJ 60 cm: 25.0 m
        {3, 2, 13.15266, 4.42331, 5.71820},     // BOP 17.7 cm, crown ratio at 8.9 m2/ha
        {4, 3, 12.10114, 3.46114, 8.08090},     // EPB 14.5 cm, HtShape 0.5
        {5, 1, 2.91908, 1.97435, 2.91908},      // BOJ 2 cm: crown cut to the height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        EXPECT_EQ(st.TreeSpec[c.tree], c.spec);
        EXPECT_NEAR(st.CrownBase[c.tree] + st.CrownLength[c.tree], c.height, 5e-6);
        EXPECT_NEAR(st.CrownWidth[c.tree], c.width, 5e-6);
        EXPECT_NEAR(st.CrownLength[c.tree], c.length, 5e-6);
        EXPECT_EQ(st.nogro[c.tree], 0);
    }
    EXPECT_EQ(st.CrownBase[5], 0);
    EXPECT_EQ(st.kyr, 0);
}

TEST(PlotSetUp, PlacesTreesCellByCellWithTheDocumentedDraws)
{
    struct Case { int trees; int ncells; double cellsize; };
    const Case cases[] = {{1, 1, 20}, {3, 1, 20}, {4, 4, 10}, {5, 4, 10}, {8, 4, 10}, {15, 9, 20.0 / 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trees);
        ReadOutcome r = ReadRecords(SmallRecordWithTrees(c.trees));
        ASSERT_FALSE(r.inputError) << r.sentence;
        const ModelState& st = r.st();
        ASSERT_EQ(st.ntrees, c.trees);
        EXPECT_EQ(st.ncells, c.ncells);
        EXPECT_DOUBLE_EQ(st.cellsize, c.cellsize);
        const Placement p = ExpectPlacementFollowsTheStream(st);
        EXPECT_EQ(p.fallbacks, 0);

        // Every tree lies in the cell it was given; the ones beyond the first ncells in cells
        // of their own, half a cell side from every other tree.
        const int m = static_cast<int>(std::lround(std::sqrt(c.ncells)));
        for (int q = 0; q < c.trees; ++q) {
            const int t = p.order[static_cast<size_t>(q)];
            const int cell = q < c.ncells ? q : p.cellOf[static_cast<size_t>(q - c.ncells)];
            EXPECT_EQ(CellAt(st.X_pos[t], st.Y_pos[t], m, st.cellsize), cell) << "tree " << t;
        }
        for (int a = 1; a <= c.trees; ++a) {
            for (int b = a + 1; b <= c.trees; ++b) {
                EXPECT_GE(Distance(st.X_pos[a], st.Y_pos[a], st.X_pos[b], st.Y_pos[b]), 0.5 * st.cellsize)
                    << a << " " << b;
            }
        }
        std::vector<int> extraCells = p.cellOf;
        std::sort(extraCells.begin(), extraCells.end());
        if (c.trees != 3) {
            EXPECT_EQ(std::adjacent_find(extraCells.begin(), extraCells.end()), extraCells.end());
        }
        const int extra = c.trees - c.ncells;
        EXPECT_GE(p.draws, c.trees + 2 * c.ncells + 3 * extra);
    }
}

TEST(PlotSetUp, PlacementMatchesTheFirstDrawsWorkedByHand)
{
    // The first draws after the seed are 0.8556717, 0.9222226, 0.9528196, 0.7628668, 0.5885760.
    {
        // One tree: one draw for the order, two for its place in the central half of the plot.
        ReadOutcome r = ReadRecords(SmallRecordWithTrees(1));
        const ModelState& st = r.st();
        EXPECT_EQ(ExpectPlacementFollowsTheStream(st).draws, 3);
        EXPECT_NEAR(st.X_pos[1], 20 * (0.25 + 0.5 * 0.9222226), 1e-6);
        EXPECT_NEAR(st.Y_pos[1], 20 * (0.25 + 0.5 * 0.9528196), 1e-6);
    }
    {
        // Four trees fill the four cells and draw nothing more.
        ReadOutcome r = ReadRecords(SmallRecordWithTrees(4));
        EXPECT_EQ(ExpectPlacementFollowsTheStream(r.st()).draws, 12);
    }
    {
        // Five trees: idx = floor(u r) + 1 for r = 5, 4, 3, 2, 1 gives 5, 4, 3, 2, 1, so the trees
        // take cells (0,0), (1,0), (0,1), (1,1) in the order 5, 4, 3, 2 and tree 1 is left over.
        ReadOutcome r = ReadRecords(SmallRecordWithTrees(5));
        const ModelState& st = r.st();
        const Placement p = ExpectPlacementFollowsTheStream(st);
        EXPECT_EQ(p.order, (std::vector<int>{5, 4, 3, 2, 1}));
        const int cells[][2] = {{5, 0}, {4, 1}, {3, 2}, {2, 3}};
        for (const auto& tc : cells) EXPECT_EQ(CellAt(st.X_pos[tc[0]], st.Y_pos[tc[0]], 2, 10), tc[1]);
        // 5 + 8 + 1 draws, then two per attempt of tree 1.
        EXPECT_EQ((p.draws - 14) % 2, 0);
        EXPECT_GE(p.draws, 16);
    }
    {
        // Three trees: order 3, 2, 1; one cell, so the two left over both get cell 0, the second
        // one after the cell list is refilled (one draw each).
        ReadOutcome r = ReadRecords(SmallRecordWithTrees(3));
        const Placement p = ExpectPlacementFollowsTheStream(r.st());
        EXPECT_EQ(p.order, (std::vector<int>{3, 2, 1}));
        EXPECT_EQ(p.cellOf, (std::vector<int>{0, 0}));
        EXPECT_EQ((p.draws - 7) % 2, 0);
    }
}

TEST(PlotSetUp, GivesUpTheSpacingAfterTenThousandAttempts)
{
    // On a plot of the smallest positive area every squared distance underflows to 0, so no
    // attempt is ever half a cell side from the trees placed before: each of the two trees left
    // over takes 10000 attempts, and since all tie it stays at its first one. The reader refuses
    // such an area, so the three trees read on a plot of 400 m2 are placed again on it.
    ReadOutcome r = ReadRecords(SmallRecordWithTrees(3));
    ASSERT_FALSE(r.inputError) << r.sentence;
    ModelState& st = r.st();
    st.PlotArea = 4.9406564584124654e-324;
    st.idum = 21942;
    st.iff = 0;
    st.PlaceInitialTrees();
    ASSERT_GT(st.PlotArea, 0);
    const Placement p = ExpectPlacementFollowsTheStream(st);
    EXPECT_EQ(p.fallbacks, 2);
    EXPECT_EQ(p.draws, 3 + 2 + 2 + 2 * 10000 + 2 * 10000);
}

TEST(PlotSetUp, SameRecordTwiceGivesTheSamePlot)
{
    const std::vector<std::string> lines = Lines(SmallRecordWithTrees(8));
    const std::string once = Joined(std::vector<std::string>(lines.begin(), lines.end() - 1));
    ReadOutcome r = ReadRecords(once + once, 1);
    ModelState& st = r.st();
    const std::vector<double> x(st.X_pos.begin() + 1, st.X_pos.begin() + 9);
    const std::vector<double> y(st.Y_pos.begin() + 1, st.Y_pos.begin() + 9);
    r.next();
    EXPECT_EQ(std::vector<double>(st.X_pos.begin() + 1, st.X_pos.begin() + 9), x);
    EXPECT_EQ(std::vector<double>(st.Y_pos.begin() + 1, st.Y_pos.begin() + 9), y);
}

TEST(PlotSetUp, EmptyTreeListStillGoesThroughTheSetUp)
{
    // initmode 1 with only the closing tree line, and a note.
    ReadOutcome r = ReadRecords(ReplaceLines(SmallRecord(), 15, 19, {}));
    ASSERT_FALSE(r.inputError) << r.sentence;
    const ModelState& st = r.st();
    EXPECT_EQ(st.ntrees, 0);
    EXPECT_EQ(r.console(), "\n executing          Small_stand          7\n Initial basal area:    0.0");
    EXPECT_EQ(FileText(Reports(st).PlotNoteFile), "Small_stand 7 1 Small_test_stand\n");
    EXPECT_EQ(st.ncells, 1);
    EXPECT_EQ(st.cellarea, 400);
    EXPECT_EQ(st.cellsize, 20);
    EXPECT_EQ(st.nused, 0);
    EXPECT_EQ(st.iff, 0);  // nothing was drawn
    EXPECT_EQ(st.kyr, 0);
}
