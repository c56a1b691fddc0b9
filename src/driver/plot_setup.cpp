// Placeholder until the set-up is written.
#include "state/model_state.h"

void ModelState::SetUpInitialTrees() {}
void ModelState::PlaceInitialTrees() {}
