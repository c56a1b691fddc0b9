// Placeholder until the reader is written.
#include "state/model_state.h"

void ModelState::ReadPlot() { stoprun = 1; }
void ModelState::ResetRecord() {}
void ModelState::ReadNoteLine() {}
