#!/usr/bin/env bash
# Runs every golden case, the bundled examples and a small ensemble with each given program and checks that all
# of them write byte-identical output files (the first program is the reference).
# Usage: tools/compare_builds.sh PROGRAM...
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_case() {  # program, case folder, destination
  local prog=$1 case_dir=$2 dest=$3
  mkdir -p "$dest"
  cp -R "$case_dir"/. "$dest"/
  rm -rf "$dest/expected"
  (cd "$dest/work" && "$prog" < stdin.txt > ../console.txt 2>&1; echo $? > ../status)
}

n=0
for prog in "$@"; do
  n=$((n + 1))
  for case_dir in "$root"/tests/golden/*/; do
    [ -d "$case_dir/work" ] || continue
    run_case "$prog" "$case_dir" "$scratch/b$n/golden/$(basename "$case_dir")"
  done
  if [ -x "$root/examples/run_examples.sh" ]; then
    "$root/examples/run_examples.sh" "$prog" "$scratch/b$n/examples" > /dev/null 2>&1
  fi
  # An ensemble: three replicates of the examples' two records, 30 years each, on two workers.
  sed -e 's/^101 0 0 300 /101 0 0 30 /' -e 's/^102 0 1 150 /102 0 1 30 /' \
    "$root/examples/southern_quebec.run" > "$scratch/ensemble.run"
  "$prog" run "$scratch/ensemble.run" -o "$scratch/b$n/ensemble" --replicates 3 --jobs 2 --seed 7 -q \
    > /dev/null 2>&1
  # The same records under a warming and under the synthetic weather series.
  if [ -x "$root/examples/climate/run_climate_examples.sh" ]; then
    "$root/examples/climate/run_climate_examples.sh" "$prog" "$scratch/b$n/climate" > /dev/null 2>&1
  fi
  # The console shows the scratch path, and run.json the program's path and the time; compare
  # only the files the simulation writes.
  find "$scratch/b$n" \( -name console.txt -o -name run.json -o -name .quarn-lock \) -delete
  # The databases (the examples' and the climate ensembles') are compared without their run
  # table and run_key column (times, identifier, command line), and the page of charts, which
  # shows them, not at all.
  find "$scratch/b$n" -name report.html -delete
  for db in $(find "$scratch/b$n" -name '*.db'); do
    if command -v sqlite3 > /dev/null; then bash "$root/tests/cluster/dump_tables.sh" "$db" > "$db.sql"; fi
    rm "$db"
  done
done

status=0
for k in $(seq 2 $n); do
  if ! diff -rq "$scratch/b1" "$scratch/b$k" > "$scratch/diff.txt"; then
    echo "build $k ($(eval echo \${$k})) differs from build 1 ($1):"
    head -5 "$scratch/diff.txt"
    first=$(grep '^Files' "$scratch/diff.txt" | head -1 | awk '{print $2, $4}')
    [ -n "$first" ] && cmp $first | head -1
    status=1
  fi
done
files=$(find "$scratch/b1" -type f | wc -l)
[ $status -eq 0 ] && echo "all $n builds wrote identical outputs ($files files each)"
exit $status
