#!/usr/bin/env bash
# Ensemble throughput: N records of the examples' bare-ground plot (400 m2, each with its own
# name and number) for Y years, run by one `quarn run --jobs J` for every J given, beside the
# yardstick of the same records split into J run files simulated by J processes started at
# once. Prints wall seconds, speed-up over --jobs 1 and the share of the yardstick's throughput.
# Usage: tools/bench_ensemble.sh PROGRAM [RECORDS [YEARS [JOBS...]]]
set -eu
prog=$1
records=${2:-200}
years=${3:-100}
shift $(( $# < 3 ? $# : 3 ))
jobs_list=${*:-1 2 4 8 15}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=tools/bench_records.sh
. "$root/tools/bench_records.sh"
make_run 1 "$records" "$scratch/all.run"

printf '%6s %10s %9s %12s %10s\n' jobs wall_s speedup yardstick_s of_yard
base=""
for j in $jobs_list; do
  t0=$(now)
  "$prog" run "$scratch/all.run" -o "$scratch/ens$j" --jobs "$j" -q --no-progress
  t1=$(now)
  wall=$(echo "$t1 - $t0" | bc -l)
  # The yardstick: J processes at once, each with its share of the records.
  per=$(( (records + j - 1) / j ))
  pids=()
  for p in $(seq 1 "$j"); do
    first=$(( (p - 1) * per + 1 )); last=$(( p * per < records ? p * per : records ))
    [ "$first" -le "$last" ] || continue
    make_run "$first" "$last" "$scratch/part$j-$p.run"
  done
  t2=$(now)
  for f in "$scratch"/part$j-*.run; do
    "$prog" run "$f" -o "${f%.run}" -q --no-progress & pids+=($!)
  done
  wait "${pids[@]}"
  t3=$(now)
  yard=$(echo "$t3 - $t2" | bc -l)
  [ -n "$base" ] || base=$wall
  printf '%6s %10.2f %9.2f %12.2f %10.2f\n' "$j" "$wall" "$(echo "$base / $wall" | bc -l)" "$yard" \
    "$(echo "$yard / $wall" | bc -l)"
  rm -rf "$scratch/ens$j" "$scratch"/part$j-*
done
