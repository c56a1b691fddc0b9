// Merging the databases of the shards of one ensemble into the database a single-machine run
// of the same inputs would have written: every table but `run` holds the same rows in the same
// order (each unit's rows in unit order, whichever shard computed it), and ensemble_stand is
// summarised again over all the replicates.
#pragma once

#include <string>
#include <vector>

struct MergeOutcome {
    int status = 0;              ///< 0 merged, 1 refused or failed, 128 + signal when interrupted
    std::string message;         ///< what was refused and why, or what was merged
};

// `commandLine`: the merge command as typed, for the merged run row.
MergeOutcome MergeShards(const std::string& out, const std::vector<std::string>& shards,
                         const std::string& commandLine);
// Shards are checked before anything is written: each must be a shard of the same run (the
// same inputs and options, the same shard count, the same program version) that ran every one
// of its units, no shard twice, none missing. The rows are then copied table by table, each
// shard read in its own order and the shards interleaved by unit, so every unit's rows land
// where a single-machine run writes them. Any read error of a shard, and rows that differ from
// the ones the shard was sealed with, stop the merge; OUT is written under a temporary name
// beside it and appears only once complete.

// Seals the database of a shard whose run has ended: the SHA-256 of its run row and rows goes
// into run.shard_sha256, which the merge checks. Returns "" or why it could not.
std::string SealShard(const std::string& path);
