// The ensemble_stand rows of one record: basal area and stems per hectare of every year and
// species summarised over the record's replicates, a species missing from a replicate counting
// as 0, and species 0 for the stand totals (each replicate's own total summarised). The run
// that computes the replicates and the merge of its shards both build the rows here.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "export/row_sink.h"

struct StandValue {
    double basalArea = 0;  ///< m2/ha
    double stems = 0;      ///< stems per ha
};
// One replicate's stand, by (year, species number).
using ReplicateStand = std::map<std::pair<int, int>, StandValue>;

// Rows in the column order of ensemble_stand, by year, then species (0 first); `designRow` is
// the row of a sweep's design (1 outside sweeps).
std::vector<std::vector<Value>> EnsembleStandRows(std::int64_t designRow, std::int64_t record,
                                                  const std::vector<ReplicateStand>& replicates);
