// Placeholder until the step is written.
#include "state/model_state.h"

void ModelState::StandOutput() {}
