#!/bin/bash
# Queues the shard array and, behind it, the merge: examples/slurm/submit.sh [--wait] [SHARDS]
# Every variable of shards.sbatch (QUARN, RUNFILE, OUT, REPLICATES, SEED, EXTRA) is passed on,
# and SHARDS is set to the number of shards.
# --wait returns when the merge has ended, with its exit status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wait=()
if [ "${1:-}" = --wait ]; then
  wait=(--wait)
  shift
fi
shards=${1:-4}
export SHARDS=$shards
array=$(sbatch --parsable --export=ALL --array=0-$((shards - 1)) "$here/shards.sbatch")
array=${array%%;*}
echo "shards: job $array (tasks 0-$((shards - 1))); the merge follows when all of them succeed"
status=0
merge=$(sbatch --parsable --export=ALL "${wait[@]}" --dependency=afterok:"$array" "$here/merge.sbatch") || status=$?
echo "merge: job ${merge%%;*}${wait:+, ended with status $status}"
exit $status
