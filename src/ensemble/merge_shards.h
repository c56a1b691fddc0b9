// Merging the databases of the shards of one ensemble into the database a single-machine run
// of the same inputs would have written: every table but `run` holds the same rows in the same
// order (each unit's rows in unit order, whichever shard computed it), and ensemble_stand is
// summarised again over all the replicates.
#pragma once

#include <string>
#include <vector>

struct MergeOutcome {
    int status = 0;              ///< 0 merged, 1 refused or failed
    std::string message;         ///< what was refused and why, or what was merged
};

// `commandLine`: the merge command as typed, for the merged run row.
MergeOutcome MergeShards(const std::string& out, const std::vector<std::string>& shards,
                         const std::string& commandLine);
