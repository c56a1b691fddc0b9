#!/bin/bash
# One shard of a QUARN ensemble per task of a Slurm job array. Task K of N simulates the units
# (record, replicate) whose index is K modulo N, on the task's CPUs, into $OUT/shard-K/.
# Submit it with submit.sh, which also queues the merge; set the variables below (or export
# them) and the array size to the number of shards you want.
#SBATCH --job-name=quarn-shards
#SBATCH --array=0-3
#SBATCH --cpus-per-task=4
#SBATCH --time=04:00:00
#SBATCH --output=quarn-shard-%a.log
set -euo pipefail

QUARN=${QUARN:-quarn}              # the program: on the PATH, or its full path on a shared file system
RUNFILE=${RUNFILE:?set RUNFILE to the run file (on a file system every node sees)}
OUT=${OUT:-shards}                 # where the shard directories go (shared file system)
REPLICATES=${REPLICATES:-10}
SEED=${SEED:-1}
EXTRA=${EXTRA:-}                   # further options of quarn run, the same for every task
SHARDS=${SHARDS:-}                 # the number of shards; empty: the array's size

K=$SLURM_ARRAY_TASK_ID
# The number of shards: the array's size, unless SHARDS says it (a rerun of some tasks,
# sbatch --array=2,5, is an array of fewer tasks of the same N shards).
N=${SHARDS:-$SLURM_ARRAY_TASK_COUNT}
mkdir -p "$OUT/shard-$K"
# shellcheck disable=SC2086
"$QUARN" run "$RUNFILE" --replicates "$REPLICATES" --seed "$SEED" --shard "$K/$N" \
    --jobs "${SLURM_CPUS_PER_TASK:-1}" --reports none -q \
    -o "$OUT/shard-$K" --sqlite "$OUT/shard-$K/results.sqlite" $EXTRA
