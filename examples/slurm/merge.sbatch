#!/bin/bash
# Merges the shard databases of shards.sbatch into $OUT/merged.sqlite once every task has
# succeeded (submit.sh queues it with --dependency=afterok on the array job).
#SBATCH --job-name=quarn-merge
#SBATCH --cpus-per-task=1
#SBATCH --time=01:00:00
#SBATCH --output=quarn-merge.log
set -euo pipefail

QUARN=${QUARN:-quarn}
OUT=${OUT:-shards}
"$QUARN" merge "$OUT/merged.sqlite" "$OUT"/shard-*/results.sqlite
