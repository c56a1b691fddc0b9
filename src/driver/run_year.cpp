// One simulated year of the plot.
#include "state/model_state.h"

// The order is part of the model: Canopy runs last so that next year's Growth and Regeneration,
// and this year's reports, see the new light profile; the outputs of a year show the stand
// before that year's interventions.
void ModelState::RunYear()
{
    Climate();       // weather, soil water, DegdFact and DroughtFact per species
    Mortality();     // stress and chance deaths; freed positions are stacked
    Growth();        // diameter increment under light, climate and fertility
    Regeneration();  // new stems from ground light and seed, in freed cells first
    Canopy();        // crowns, leaf-area and light profile, NutriFact
    if (kyr % outint == 0) StandOutput();
    if (kyr % outint == 0) StandSummary();
    if (thinflag == 1) Thinning();
    if (!managementPlan.rules.empty()) Management();
}
