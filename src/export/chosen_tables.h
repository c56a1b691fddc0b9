// The tables a run's export fills, and so the files its CSV directory holds.
#pragma once

#include <vector>

#include "export/export_options.h"
#include "export/schema.h"

// The run table and every table of --tables (every table when none is named), in the order of
// Table. The summary over replicates only in an ensemble, and never in a shard of one (its
// merge makes it over every shard's replicates).
std::vector<Table> ChosenTables(const ExportOptions& options, bool ensemble, bool shard = false);
