// What a run on a cluster adds to an ensemble: the digest that ties the shards of one run
// together, and the MPI ranks that only compute.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "cli/ensemble_options.h"
#include "cli/export_options.h"

// One SHA-256 over every input file and every option that changes results (seed, replicates,
// generator, language, tables, tree interval, shard count, weather series and trends); not --jobs,
// paths or progress.
std::string InputsDigest(const RunOptions& run, const EnsembleOptions& options, const InputTexts& texts);
