#!/usr/bin/env bash
# MPI throughput: N records of the examples' bare-ground plot (400 m2, each with its own name and
# number) for Y years with R replicates each, run by `mpirun -np P quarn run --mpi` (one thread
# per rank) for every P given, beside the yardstick of the same records split into P run files
# simulated by P independent processes started at once (`--jobs 1` each). Prints wall seconds,
# speed-up over one rank and the share of the yardstick's throughput. Text reports are left out
# (--reports none, with a CSV directory holding the run table alone, since a run must keep a
# result) so that both sides only compute.
# Usage: tools/bench_mpi.sh PROGRAM [RECORDS [YEARS [REPLICATES [RANKS...]]]]
set -eu
prog=$1
records=${2:-200}
years=${3:-100}
replicates=${4:-10}
shift $(( $# < 4 ? $# : 4 ))
ranks_list=${*:-1 2 4 8 15}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# One node: shared memory between the ranks, without probing for network transports at start
# (which costs OpenMPI a quarter of a second with 15 ranks here). Set them otherwise on a cluster.
export OMPI_MCA_pml=${OMPI_MCA_pml:-ob1} OMPI_MCA_btl=${OMPI_MCA_btl:-self,vader} OMPI_MCA_mtl=${OMPI_MCA_mtl:-^ofi}

# shellcheck source=tools/bench_records.sh
. "$root/tools/bench_records.sh"
make_run 1 "$records" "$scratch/all.run"

printf '%6s %10s %9s %12s %10s\n' ranks wall_s speedup yardstick_s of_yard
base=""
for p in $ranks_list; do
  t0=$(now)
  mpirun --oversubscribe --bind-to none -np "$p" "$prog" run "$scratch/all.run" -o "$scratch/mpi$p" --mpi \
      --replicates "$replicates" --reports none --csv "$scratch/mpi$p/csv" --tables run -q --no-progress
  t1=$(now)
  wall=$(echo "$t1 - $t0" | bc -l)
  per=$(( (records + p - 1) / p ))
  pids=()
  for k in $(seq 1 "$p"); do
    first=$(( (k - 1) * per + 1 )); last=$(( k * per < records ? k * per : records ))
    [ "$first" -le "$last" ] || continue
    make_run "$first" "$last" "$scratch/part$p-$k.run"
  done
  t2=$(now)
  for f in "$scratch"/part$p-*.run; do
    "$prog" run "$f" -o "${f%.run}" --replicates "$replicates" --jobs 1 --reports none --csv "${f%.run}/csv" \
        --tables run -q --no-progress &
    pids+=($!)
  done
  wait "${pids[@]}"
  t3=$(now)
  yard=$(echo "$t3 - $t2" | bc -l)
  [ -n "$base" ] || base=$wall
  printf '%6s %10.2f %9.2f %12.2f %10.2f\n' "$p" "$wall" "$(echo "$base / $wall" | bc -l)" "$yard" \
    "$(echo "$yard / $wall" | bc -l)"
  rm -rf "$scratch/mpi$p" "$scratch"/part$p-*
done
