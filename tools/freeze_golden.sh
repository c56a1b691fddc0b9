#!/usr/bin/env bash
# Writes (or rewrites) the expected outputs of one golden case from a run of the given program.
# Check the key numbers of a new case by hand before committing what this writes.
# Usage: tools/freeze_golden.sh PROGRAM tests/golden/CASE
set -eu
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_dir=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R "$case_dir"/. "$scratch"/
rm -rf "$scratch/expected"
cd "$scratch/work"
before=$(ls)
set +e
"$prog" < stdin.txt > "$scratch/console.raw" 2>&1
status=$?
set -e
rm -rf "$case_dir/expected"
mkdir -p "$case_dir/expected"
for f in *; do
  case " $(echo $before) " in *" $f "*) continue ;; esac  # inputs stay in work/
  cp "$f" "$case_dir/expected/"
done
sed -n '/Intervention file/,$p' "$scratch/console.raw" > "$case_dir/expected/console.txt"
echo $status > "$case_dir/expected/status"
echo "froze $(ls "$case_dir/expected" | wc -l) files of $(basename "$case_dir") (status $status)"
