// What the run control hands to the writers of the database and CSV rows (src/export): the
// state and the year's facts at the points of a record where its rows are due. The model never
// sees it.
#pragma once

#include "state/model_state.h"

class RunRows {
public:
    virtual ~RunRows() = default;

    // The record's header, control, site, climate and species lines are read (the location
    // and the seeds as read are on the state); its set-up follows.
    virtual void RecordRead(const ModelState& st) = 0;
    // The record is set up (trees placed, note read, year-0 outputs written): `facts` holds the
    // set-up's cuts.
    virtual void RecordSetUp(const ModelState& st, const YearFacts& facts) = 0;
    // Right after the year's step of that name, the state as the step left it.
    virtual void Climate(const ModelState& st, const ClimateFacts& f) = 0;
    virtual void Mortality(const ModelState& st, const MortalityFacts& f) = 0;
    virtual void Regeneration(const ModelState& st, const RegenerationFacts& f) = 0;
    // The light profile of a log year (after Canopy).
    virtual void LightProfile(const ModelState& st, const CanopyFacts& f) = 0;
    // The stand at the stand-output point of the year, before its interventions.
    virtual void StandOutput(const ModelState& st) = 0;
    virtual void Thinning(const ModelState& st, const ThinningFacts& f) = 0;
    // One application of a management rule: the trees it took, the stems it planted.
    virtual void Rule(const ModelState& st, const RuleFacts& f) = 0;
    // Year kyr is done, its reports written.
    virtual void YearDone(const ModelState& st) = 0;
};
