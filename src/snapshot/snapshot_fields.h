// The field list of a snapshot's body, one list for writing and reading: `v` is the writer or
// the reader of write_snapshot.cpp / read_snapshot.cpp. A change of the list, of a field's type
// or of its order is a new kSnapshotFormat.
//
// Tables of trees and freed positions are kept up to their high-water slot (the last slot any of
// their fields holds a value in), since slots above ntrees keep what an earlier tree left there
// and later years read some of them; every slot above is zero, as on a fresh record.
#pragma once

#include <cstddef>

#include "state/model_state.h"

// The last tree slot holding anything (0: none).
inline int TreeHighWater(const ModelState& st)
{
    for (int i = kMaxTrees; i >= 1; --i) {
        if (st.TreeID[i] != 0 || st.TreeSpec[i] != 0 || !st.TreeCode[i].empty() || st.dbh[i] != 0 ||
            st.CrownBase[i] != 0 || st.CrownLength[i] != 0 || st.CrownWidth[i] != 0 || st.nogro[i] != 0 ||
            st.NatMortFact[i] != 0 || st.X_pos[i] != 0 || st.Y_pos[i] != 0 || st.SliceCount[i] != 0) {
            return i;
        }
    }
    return 0;
}

// The last freed-position slot holding anything (0: none).
inline int GapHighWater(const ModelState& st)
{
    for (int i = kMaxGaps; i >= 1; --i) {
        if (st.GapX[i] != 0 || st.GapY[i] != 0) return i;
    }
    return 0;
}

template <class V>
void SnapshotFields(V& v, ModelState& st)
{
    // Run control the model reads.
    v.Int(st.kyr);
    v.Int(st.nyears);
    v.Int(st.outint);
    v.Int(st.logint);
    v.Int(st.stoprun);
    v.Int(st.itrans);
    v.Int(st.initmode);
    v.Int(st.notemode);
    v.Int(st.nplots);
    v.Int(st.lineid);
    v.Int(st.SpecEndCode);
    v.Real(st.LayerStep);
    v.Real(st.ExtCoef);
    v.Int(st.recordNumber);

    // Plot and site.
    v.Text(st.plotname);
    v.Int(st.plotnum);
    v.Real(st.PlotArea);
    v.Real(st.SampleArea);
    v.Real(st.PlotAreaHa);
    v.Int(st.nmax);
    v.Real(st.mxs);
    v.Real(st.FieldCap);
    v.Real(st.WiltPoint);
    v.Real(st.SoilFert);
    v.Int(st.latidx);
    v.Text(st.PlotNote);
    v.Real(st.siteLatitude);
    v.Real(st.siteLongitude);
    v.Real(st.siteElevation);

    // Climate normals, the year's drawn months and the state carried between years.
    v.Reals(st.TempMean);
    v.Reals(st.TempSD);
    v.Reals(st.RainMean);
    v.Reals(st.RainSD);
    v.Reals(st.DrawnTemp);
    v.Reals(st.DrawnRain);
    v.Long(st.seriesMonthsUsed);
    v.Real(st.SoilWater);
    v.Real(st.BegGrowSeas);
    v.Real(st.EndGrowSeas);
    v.Real(st.TotLengGrowSeas);
    v.Real(st.PrevDecTemp);

    // Species table and the factors of the year.
    v.Int(st.nspec);
    v.Ints(st.SpecNum);
    for (std::string& code : st.SpecCode) v.Text(code);
    for (auto* table : {&st.AgeMax, &st.DbhMax, &st.HtMax, &st.HtShape, &st.GrowthRate, &st.DegdMin, &st.DegdMax}) {
        v.Reals(*table);
    }
    for (auto* table : {&st.LightClass, &st.DroughtTol, &st.NutriClass, &st.CrownForm}) v.Ints(*table);
    for (auto* table : {&st.Seeds, &st.RegenScale, &st.SeedZoneInf, &st.StressMortProb, &st.HtB2, &st.HtB3,
                        &st.SeedZone10, &st.DegdFact, &st.DroughtFact}) {
        v.Reals(*table);
    }
    v.Reals(st.NutriFact);
    v.Reals(st.seedsAsRead);

    // Trees, slots 1..high-water.
    v.Int(st.ntrees);
    int trees = v.Writing() ? TreeHighWater(st) : 0;
    v.Count(trees, kMaxTrees);
    for (int i = 1; i <= trees; ++i) {
        v.Int(st.TreeID[i]);
        v.Int(st.TreeSpec[i]);
        v.Text(st.TreeCode[i]);
        v.Real(st.dbh[i]);
        v.Real(st.CrownBase[i]);
        v.Real(st.CrownLength[i]);
        v.Real(st.CrownWidth[i]);
        v.Int(st.nogro[i]);
        v.Real(st.NatMortFact[i]);
        v.Real(st.X_pos[i]);
        v.Real(st.Y_pos[i]);
        v.Int(st.SliceCount[i]);
    }

    // Identifiers, freed positions, placement cells.
    v.Int(st.nused);
    int gaps = v.Writing() ? GapHighWater(st) : 0;
    v.Count(gaps, kMaxGaps);
    for (int i = 1; i <= gaps; ++i) {
        v.Real(st.GapX[i]);
        v.Real(st.GapY[i]);
    }
    v.Int(st.ngaps);
    v.Int(st.ncells);
    v.Real(st.cellarea);
    v.Real(st.cellsize);
    v.Real(st.InitDensity);

    // Light profile and the crown slices of the last canopy pass (one part, in tree order).
    v.Reals(st.LayerHt);
    v.Reals(st.LayerLeafArea);
    v.Reals(st.AvailLight);
    v.Real(st.StandBiomass);
    v.Real(st.StandLai);
    v.Slices(st.Slices);

    // Random streams.
    v.Int(st.idum);
    v.Int(st.iff);
    v.Ints(st.irran2);
    v.Int(st.jran2);
    v.Int(st.iyran2);
    v.Int(st.normflag);
    v.Real(st.normspare);
    v.Bool(st.useMt);
    v.Stream(st.mtStream);

    // Management state of the record.
    v.IntList(st.ruleLastYear);
    v.IntList(st.ruleStage);
    v.IntList(st.ruleStageStart);
    v.Int(st.lastCutYear);
}
