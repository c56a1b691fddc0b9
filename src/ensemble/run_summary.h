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

// The "ensemble" object of run.json as text (record and replicate counted from 1).
std::string EnsembleJson(const EnsembleDescription& run, const EnsembleOutcome& outcome);

// Writes run.json in `outputDir` holding the ensemble object: "" when written, else the reason.
// (The run's own run.json, with its lock, takes this object in when the run files gain them.)
std::string WriteRunJson(const std::string& outputDir, const EnsembleDescription& run, const EnsembleOutcome& outcome);
