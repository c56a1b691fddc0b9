// An observer of the run: told when a record is read and set up, of the events of a year
// (weather drawn, deaths, new stems, cuts), when the stand outputs and the light profile are
// written and when a year is done. The model calls it through ModelState::observer at the
// points where its text reports are written; it never learns what the observer does (the
// database and CSV writers of src/export are one). Every callback reads the state and changes
// nothing; the default does nothing.
#pragma once

#include "state/model_state.h"

struct ThinRecord;

// Why a tree left the stand in Mortality.
enum class TreeDeath { stress, chance };

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The record's header, control, site, climate and species lines are read, the tree list
    // not yet; the location line is not kept on the state and comes with the call.
    virtual void RecordRead(const ModelState& /*st*/, double /*Latitude*/, double /*Longitude*/,
                            double /*Elevation*/) {}
    // The record is set up (trees placed, note read, year-0 outputs written); its years follow.
    virtual void RecordSetUp(const ModelState& /*st*/) {}
    // Climate() is done: the year's degree-days, relative drought index and summed
    // evapotranspiration (cm), which it does not keep.
    virtual void ClimateDone(const ModelState& /*st*/, double /*Degd*/, double /*DDI*/, double /*totalPET*/) {}
    // Tree `it` dies; its diameter is still the one it died with.
    virtual void TreeDied(const ModelState& /*st*/, int /*it*/, TreeDeath /*cause*/) {}
    // Regeneration drew `drawn` stems per species and appended entries first..last.
    virtual void StemsEstablished(const ModelState& /*st*/, const SpeciesInts& /*drawn*/, int /*first*/,
                                  int /*last*/) {}
    // StandOutput() wrote the stand of the year.
    virtual void StandOutputDone(const ModelState& /*st*/) {}
    // Canopy() wrote the leaf-area and light profile of a log year.
    virtual void LightProfileDone(const ModelState& /*st*/) {}
    // A thinning record applies to the plot this year; the trees it takes follow as TreeCut.
    virtual void ThinningRecordRead(const ModelState& /*st*/, const ThinRecord& /*rec*/) {}
    // The current thinning record takes tree `it`; it leaves the stand at the end of its block.
    virtual void TreeCut(const ModelState& /*st*/, int /*it*/) {}
    // Management rule `rule` (from 0) applies this year; the trees it takes follow as TreeCut.
    virtual void RuleApplies(const ModelState& /*st*/, int /*rule*/) {}
    // A management rule applied: the trees it took were told as TreeCut first.
    virtual void ManagementApplied(const ModelState& /*st*/, const ManagementDone& /*done*/) {}
    // A management rule planted entries first..last.
    virtual void StemsPlanted(const ModelState& /*st*/, int /*first*/, int /*last*/) {}
    // Year kyr is done, its reports written.
    virtual void YearDone(const ModelState& /*st*/) {}
};
