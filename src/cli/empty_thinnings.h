// The lines `quarn run` prints after a run for the intervention records that removed nothing.
#pragma once

#include <string>
#include <vector>

#include "state/thin_outcome.h"

// One line per record, in run order: "Thinning of plot 2, year 60: Red_maple 30 % from the
// largest removed nothing: no tree in 20-80 cm".
std::string EmptyThinningLines(const std::vector<EmptyThinning>& records);
