// The ensemble's part of DIR/run.json: how the units were drawn, how many of them this run
// (or shard) has written, and the ones it has not, as ranges so that the record keeps its size
// whatever the number of units.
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
    // What a run that resumes this one must share with it (ensemble/resume_point.h).
    std::string inputsSha256;
    std::string outputsSha256;
};

// The "ensemble" object of run.json as text (record and replicate counted from 1); `running`:
// before the units run (no unit is finished or missing yet). A range {"first", "last",
// "units"} names every unit of this run's list from first to last (in a shard, every N-th).
std::string EnsembleJson(const EnsembleDescription& run, const EnsembleOutcome& outcome, bool running);
