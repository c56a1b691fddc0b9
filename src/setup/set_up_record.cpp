// Set-up of a plot from its record: the record's values in the model state, the record reset,
// the derived species values and seeds, and for a tree list each tree's species, height and
// crown, and its place on the plot (one per cell first, then the rest at a distance from all
// others); then the set-up year's outputs.
#include "setup/set_up_record.h"

#include <cmath>
#include <vector>

#include "canopy/crown.h"
#include "state/tree_measures.h"

void LoadRecord(ModelState& st, const PlotRecord& rec)
{
    st.plotname = rec.plotname;
    if (rec.kind == RecordKind::EndOfFile || rec.kind == RecordKind::EndRecord) {
        if (rec.kind == RecordKind::EndRecord) st.plotnum = rec.plotnum;
        st.stoprun = 1;
        return;
    }
    if (!rec.Has(RecordPart::Header)) return;
    st.plotnum = rec.plotnum;
    st.lineid = rec.headerLineid;
    st.PlotArea = rec.PlotArea;
    if (!rec.Has(RecordPart::Control)) return;
    st.lineid = rec.controlLineid;
    st.itrans = rec.itrans;
    st.initmode = rec.initmode;
    st.nyears = rec.nyears;
    st.outint = rec.outint;
    st.logint = rec.logint;
    st.notemode = rec.notemode;
    st.nplots = 1;
    if (!rec.Has(RecordPart::Location)) return;
    st.lineid = rec.locationLineid;
    st.PlotAreaHa = st.PlotArea / 10000;
    if (!rec.Has(RecordPart::Light)) return;
    st.lineid = rec.lightLineid;
    if (!rec.Has(RecordPart::Soil)) return;
    st.lineid = rec.soilLineid;
    st.FieldCap = rec.FieldCap;
    st.WiltPoint = rec.WiltPoint;
    st.SoilFert = rec.SoilFert;

    // Plot size: a plot too large for the tables stops the run.
    const PlotSize size = SizeOf(rec);
    st.mxs = size.mxs;
    st.nmax = size.nmax;
    if (size.tooLarge) {
        st.stoprun = 1;
        return;
    }
    st.SoilFert = st.SoilFert * st.PlotArea / 10;  // tonnes per ha and year to kg per plot and year

    if (!rec.Has(RecordPart::Climate)) return;
    st.lineid = rec.climateLineid;
    st.TempMean = rec.TempMean;
    st.TempSD = rec.TempSD;
    st.RainMean = rec.RainMean;
    st.RainSD = rec.RainSD;
    const double latrow = rec.Latitude + 0.5 - 30;
    st.latidx = static_cast<int>(latrow);  // truncated toward zero
    st.ResetRecord();

    if (!rec.Has(RecordPart::Species)) return;
    const SeedTable seeds = SeedsOf(rec);
    const int nspec = static_cast<int>(rec.species.size());
    // Slot k holds species line k; the closing line takes slot nspec + 1.
    const auto put = [&st](int k, const SpeciesLine& line) {
        st.SpecNum[k] = line.SpecNum;
        st.AgeMax[k] = line.AgeMax;
        st.DbhMax[k] = line.DbhMax;
        st.HtMax[k] = line.HtMax;
        st.HtShape[k] = line.HtShape;
        st.GrowthRate[k] = line.GrowthRate;
        st.DegdMin[k] = line.DegdMin;
        st.DegdMax[k] = line.DegdMax;
        st.LightClass[k] = line.LightClass;
        st.DroughtTol[k] = line.DroughtTol;
        st.NutriClass[k] = line.NutriClass;
        st.CrownForm[k] = line.CrownForm;
        st.Seeds[k] = line.Seeds;
        st.RegenScale[k] = line.RegenScale;
        st.SeedZoneInf[k] = line.SeedZoneInf;
        st.StressMortProb[k] = line.StressMortProb;
        st.SpecCode[k] = line.SpecCode;
    };
    for (int k = 1; k <= nspec; ++k) {
        const SpeciesLine& line = rec.species[static_cast<size_t>(k - 1)];
        put(k, line);
        st.Seeds[k] = seeds.available[k];
        st.HtB2[k] = HeightB2(line);
        st.SeedZone10[k] = st.SeedZoneInf[k] / 10;
        st.HtB3[k] = HeightB3(line);
    }
    put(nspec + 1, rec.closingSpecies);
    st.nspec = nspec;
    st.lineid = rec.closingSpecies.lineid;
    if (rec.initmode == 0) return;

    st.SampleArea = st.PlotArea;
    if (!rec.Has(RecordPart::Trees)) return;
    const int ntrees = static_cast<int>(rec.trees.size());
    for (int i = 1; i <= ntrees; ++i) {
        const TreeLine& tree = rec.trees[static_cast<size_t>(i - 1)];
        st.TreeID[i] = tree.TreeID;
        st.TreeCode[i] = tree.TreeCode;
        st.dbh[i] = tree.dbh;
        st.nogro[i] = 0;
    }
    st.ntrees = ntrees;
    st.lineid = rec.closingTreeLineid;
    st.nused = st.ntrees;  // identifiers 1..ntrees are taken by the initial trees, whatever their TreeID
    if (!rec.Has(RecordPart::Note)) return;
    st.lineid = rec.noteLineid;
    st.PlotNote = rec.PlotNote;
}

void SetInitialCrown(ModelState& st, int i, double density, double basalPerHa)
{
    const int s = st.TreeSpec[i];
    const double d = st.dbh[i];
    st.CrownWidth[i] = CrownWidthOf(s, d, density, basalPerHa);
    const double h = TreeHeight(st, s, d);
    const double L = CrownLengthOf(s, d, basalPerHa, h, density);
    st.CrownLength[i] = L > h ? h : L;
    st.CrownBase[i] = h - st.CrownLength[i];
}

void SetUpRecord(ModelState& st, const PlotRecord& rec)
{
    const SeedTable seeds = SeedsOf(rec);
    for (int k = 1; k <= st.nspec; ++k) st.Seeds[k] = seeds.rescaled[k];

    if (rec.initmode == 0) {
        st.SampleArea = st.PlotArea;
        // A plot without trees is one placement cell covering the whole plot, with no
        // identifiers issued yet.
        st.ncells = 1;
        st.cellarea = st.PlotArea;
        st.cellsize = std::sqrt(st.PlotArea);
        st.nused = 0;
        return;
    }

    st.InitDensity = st.ntrees * 10000.0 / st.SampleArea;
    const double InitBasalArea = InitialBasalArea(rec);

    // The last species whose code equals the tree's code wins.
    for (int i = 1; i <= st.ntrees; ++i) st.TreeSpec[i] = SpeciesOfCode(rec, st.TreeCode[i]);

    for (int i = 1; i <= st.ntrees; ++i) SetInitialCrown(st, i, st.InitDensity, InitBasalArea);

    if (st.ntrees == 0) {  // an empty tree list: one cell covering the plot
        st.ncells = 1;
        st.cellarea = st.PlotArea;
        st.cellsize = std::sqrt(st.PlotArea);
    } else {
        st.PlaceInitialTrees();
    }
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

void ModelState::ResetRecord()
{
    idum = kRan2Seed;  // every record restarts the random stream from the same seed
    ruleLastYear.clear();  // the management rules start afresh
    iff = 0;
    ntrees = 0;
    StandBiomass = 0;
    StandLai = 0;
    for (int i = 1; i <= kMaxTrees; ++i) {
        dbh[i] = 0;
        TreeSpec[i] = 0;
        TreeID[i] = 0;
        CrownBase[i] = 0;
        CrownLength[i] = 0;
        CrownWidth[i] = 0;
        nogro[i] = 0;
        NatMortFact[i] = 0;  // a tree not yet grown has no chance of natural death
    }
    for (int c = 1; c <= 3; ++c) NutriFact[c] = 1.0;
    for (int k = 1; k <= kLayers; ++k) {
        AvailLight[k] = 1.0;
        LayerHt[k] = 0;
    }
}
