// The ensemble's part of DIR/run.json: how the units were drawn and which ones are missing.
#pragma once

#include <cstdint>
#include <string>

#include "ensemble/ensemble.h"

struct EnsembleDescription {
    std::string runFile;
    size_t records = 0;
    int replicates = 1;
    std::string rng;
    std::uint64_t seed = 1;
    int jobs = 1;
    std::string reports;  ///< "concatenated", "per-unit" or "none"
};

// The "ensemble" object of run.json as text (record and replicate counted from 1); `running`:
// before the units run (no unit is finished or missing yet).
std::string EnsembleJson(const EnsembleDescription& run, const EnsembleOutcome& outcome, bool running);
