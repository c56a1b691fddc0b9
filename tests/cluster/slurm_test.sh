#!/usr/bin/env bash
# The job-array example on a real Slurm cluster (SLURM_CONF names it; tools/slurm-cluster.sh
# starts one on this machine): four shard tasks and the merge behind them give the database of
# the same ensemble run on one machine, and so does an MPI run started by srun.
#   slurm_test.sh QUARN WORKDIR
set -euo pipefail
quarn=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples/slurm" && pwd)
[ -n "${SLURM_CONF:-}" ] && sinfo > /dev/null 2>&1 || { echo "no Slurm cluster (SLURM_CONF): skipped"; exit 77; }
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
rm -rf "$work" && mkdir -p "$work" && cd "$work"
"$here/records.sh" 20 > twenty.run
"$quarn" run twenty.run --replicates 3 --seed 5 --jobs 2 --reports none -q -o whole --sqlite whole.sqlite
"$here/dump_tables.sh" whole.sqlite > whole.dump

QUARN=$quarn RUNFILE=$PWD/twenty.run OUT=$PWD/shards REPLICATES=3 SEED=5 timeout 600 "$examples/submit.sh" --wait 4
ls shards/shard-{0,1,2,3}/results.sqlite > /dev/null
"$here/dump_tables.sh" shards/merged.sqlite > merged.dump
cmp whole.dump merged.dump
echo "Slurm array of 4 shards, merged after them: identical to the single-machine run"

if "$quarn" run --help | grep -- --mpi > /dev/null; then
  timeout 600 srun --mpi=pmix -n 2 "$quarn" run twenty.run --replicates 3 --seed 5 --mpi --reports none -q \
      -o srun --sqlite srun.sqlite
  "$here/dump_tables.sh" srun.sqlite > srun.dump
  cmp whole.dump srun.dump
  echo "srun --mpi=pmix -n 2: identical to the single-machine run"
fi
