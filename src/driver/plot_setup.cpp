// Set-up of a plot that starts from a tree list: attaches every tree to its species, gives it a
// height and a crown, reads the note line, places the trees on the plot (one per cell first,
// then the rest at a distance from all others); the year-0 outputs follow in the run control.
#include <cmath>
#include <vector>

#include "canopy/crown.h"
#include "state/model_state.h"
#include "state/tree_measures.h"
#include "text_reports/text_reports.h"

void ModelState::SetUpInitialTrees(const TextReports& out)
{
    InitDensity = ntrees * 10000.0 / SampleArea;
    double InitBasalArea = 0;
    for (int i = 1; i <= ntrees; ++i) InitBasalArea += BasalArea(dbh[i]);
    InitBasalArea = InitBasalArea * 10000 / SampleArea;
    out.Say("\n Initial basal area: %6.1lf", InitBasalArea);

    // The last species whose code equals the tree's code wins.
    for (int i = 1; i <= ntrees; ++i) {
        for (int k = 1; k <= nspec; ++k) {
            if (TreeCode[i] == SpecCode[k]) TreeSpec[i] = SpecNum[k];
        }
    }

    for (int i = 1; i <= ntrees; ++i) {
        const int s = TreeSpec[i];
        const double d = dbh[i];
        CrownWidth[i] = CrownWidthOf(s, d, InitDensity, InitBasalArea);
        const double h = TreeHeight(*this, s, d);
        const double L = CrownLengthOf(s, d, InitBasalArea, h, InitDensity);
        CrownLength[i] = L > h ? h : L;
        CrownBase[i] = h - CrownLength[i];
    }

    if (notemode != 0) ReadNoteLine(out);

    if (ntrees == 0) {  // an empty tree list: one cell covering the plot
        ncells = 1;
        cellarea = PlotArea;
        cellsize = std::sqrt(PlotArea);
    } else {
        PlaceInitialTrees();
    }

    kyr = 0;  // the run control writes the set-up's outputs (driver/year_run.h)
}

void ModelState::PlaceInitialTrees()
{
    const double side = std::floor(std::sqrt(static_cast<double>(ntrees)));
    ncells = static_cast<int>(side * side);
    const int m = static_cast<int>(side);
    cellarea = PlotArea / ncells;
    cellsize = std::sqrt(PlotArea / ncells);
    const double w = cellsize;

    std::vector<int> PickList(static_cast<size_t>(ntrees) + 1);
    std::vector<int> TreeOrder(static_cast<size_t>(ntrees) + 1);
    std::vector<int> CellOf(static_cast<size_t>(ntrees) + 1);

    // Random order of the trees: each draw takes one of the entries left (the last one too).
    for (int k = 1; k <= ntrees; ++k) PickList[k] = k;
    for (int k = 1; k <= ntrees; ++k) {
        const int r = ntrees - k + 1;
        const int idx = static_cast<int>(std::floor(ran2() * r)) + 1;
        TreeOrder[k] = PickList[idx];
        for (int e = idx; e < r; ++e) PickList[e] = PickList[e + 1];
    }

    // The first ncells trees of that order fill the cells in cell order, each in the central
    // half of its cell.
    for (int q = 0; q < ncells; ++q) {
        const int t = TreeOrder[q + 1];
        const int column = q % m;
        const int row = q / m;
        const double u1 = ran2();  // x within the central half
        const double u2 = ran2();  // y within the central half
        X_pos[t] = column * w + 0.25 * w + u1 * 0.5 * w;
        Y_pos[t] = row * w + 0.25 * w + u2 * 0.5 * w;
    }

    // Each remaining tree draws a cell not drawn before. Only with three trees (one cell, two
    // left over) does the second run out of cells; it then draws among all cells again.
    for (int k = 1; k <= ncells; ++k) PickList[k] = k;
    int left = ncells;
    for (int j = ncells + 1; j <= ntrees; ++j) {
        if (left == 0) {
            for (int k = 1; k <= ncells; ++k) PickList[k] = k;
            left = ncells;
        }
        const int idx = static_cast<int>(std::floor(ran2() * left)) + 1;
        CellOf[j] = PickList[idx];
        for (int e = idx; e < left; ++e) PickList[e] = PickList[e + 1];
        --left;
    }

    // Remaining trees: anywhere in their cell, but at least half a cell side from every tree
    // placed so far. After 10000 refused attempts the tree takes the attempt that lay farthest
    // from its nearest neighbour.
    constexpr int kMaxAttempts = 10000;
    for (int i = ncells + 1; i <= ntrees; ++i) {
        const int t = TreeOrder[i];
        const int v = CellOf[i] - 1;
        const int column = v % m;
        const int row = v / m;
        double bestX = 0, bestY = 0, bestNearest = -1;
        bool placed = false;
        for (int attempt = 1; attempt <= kMaxAttempts && !placed; ++attempt) {
            const double u1 = ran2();  // x anywhere in the cell
            const double u2 = ran2();  // y anywhere in the cell
            X_pos[t] = column * w + u1 * w;
            Y_pos[t] = row * w + u2 * w;
            double nearest = INFINITY;
            for (int o = 1; o < i; ++o) {
                const int other = TreeOrder[o];
                const double dx = X_pos[t] - X_pos[other];
                const double dy = Y_pos[t] - Y_pos[other];
                const double dist = std::sqrt(dx * dx + dy * dy);
                if (dist < nearest) nearest = dist;
            }
            placed = !(nearest < 0.5 * w);
            if (nearest > bestNearest) {
                bestNearest = nearest;
                bestX = X_pos[t];
                bestY = Y_pos[t];
            }
        }
        if (!placed) {
            X_pos[t] = bestX;
            Y_pos[t] = bestY;
        }
    }
}
