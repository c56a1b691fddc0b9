#!/usr/bin/env bash
# The cost of the database and CSV writers on the bundled examples (both records, thinned):
# the same run without export, with --sqlite and with --csv, timed by hyperfine.
# With `ensemble`: the examples ensemble of REPLICATES replicates (default 200) on JOBS workers
# (default 15), text reports off, without export (a run must keep a result: the plot table's
# CSV file alone, 2 rows a unit), with --sqlite and with --csv, each run RUNS times (default 3),
# interleaved: the wall time and peak resident memory of every run by
# /usr/bin/time -v, the size of what it wrote, and the best time of each over the run without
# export. The writer keeps up
# when that ratio stays near 1.
# Usage: tools/bench_export.sh PROGRAM   (a Release build, for example build/quarn)
#        tools/bench_export.sh PROGRAM ensemble [REPLICATES [JOBS [RUNS]]]
set -eu
if [ $# -lt 1 ] || { [ $# -gt 1 ] && [ "$2" != ensemble ]; }; then
  echo "usage: $0 PROGRAM [ensemble [REPLICATES [JOBS [RUNS]]]]" >&2
  exit 2
fi
prog=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -eq 1 ]; then
  run="$prog run $here/examples/southern_quebec.run --thin $here/examples/thinning.txt -o $work/out -q --no-progress"
  hyperfine -N -w 3 -r 30 --prepare "rm -rf $work/run.db $work/csv" \
    -n text "$run" -n sqlite "$run --sqlite $work/run.db" -n csv "$run --csv $work/csv"
  exit 0
fi
replicates=${3:-200}
jobs=${4:-15}
runs=${5:-3}
run="$prog run $here/examples/southern_quebec.run --replicates $replicates --jobs $jobs --reports none -o $work/out -q --no-progress"
declare -A best
for r in $(seq "$runs"); do
  for mode in none sqlite csv; do
    rm -rf "$work/out" "$work/run.db" "$work/csv"
    extra="--csv $work/csv --tables plot"
    [ "$mode" = sqlite ] && extra="--sqlite $work/run.db"
    [ "$mode" = csv ] && extra="--csv $work/csv"
    # shellcheck disable=SC2086
    /usr/bin/time -v $run $extra 2> "$work/time.txt"
    wall=$(awk '/Elapsed/ { n = split($NF, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' \
      "$work/time.txt")
    written=$(du -sk "$work/run.db" "$work/csv" 2> /dev/null | awk '{ s += $1 } END { print s + 0 }')
    printf 'run %d %-7s wall %6.2f s  peak %7d KB  written %7d KB\n' "$r" "$mode" "$wall" \
      "$(awk '/Maximum resident/ {print $NF}' "$work/time.txt")" "$written"
    if [ -z "${best[$mode]:-}" ] || [ "$(echo "$wall < ${best[$mode]}" | bc -l)" = 1 ]; then best[$mode]=$wall; fi
  done
done
for mode in sqlite csv; do
  printf '%-7s best %6.2f s = %.2f x the run without export (%.2f s)\n' "$mode" "${best[$mode]}" \
    "$(echo "${best[$mode]} / ${best[none]}" | bc -l)" "${best[none]}"
done
