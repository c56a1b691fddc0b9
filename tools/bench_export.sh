#!/usr/bin/env bash
# The cost of the database and CSV writers on the bundled examples (both records, thinned):
# the same run without export, with --sqlite and with --csv, timed by hyperfine.
# Usage: tools/bench_export.sh PROGRAM   (a Release build, for example build/quarn)
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 PROGRAM" >&2
  exit 2
fi
prog=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run="$prog run $here/examples/southern_quebec.run --thin $here/examples/thinning.txt -o $work/out -q --no-progress"
hyperfine -N -w 3 -r 30 --prepare "rm -rf $work/run.db $work/csv" \
  -n text "$run" -n sqlite "$run --sqlite $work/run.db" -n csv "$run --csv $work/csv"
