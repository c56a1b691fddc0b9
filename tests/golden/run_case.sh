#!/usr/bin/env bash
# Runs one golden case with the given program and compares every expected file byte for byte.
# A case folder holds the language file, work/ (the run file, stdin.txt with the seven names,
# an optional intervention file) and expected/ (every output file, console.txt, status).
# The console is compared from the "Intervention file" line on: the lines before it show the
# scratch directory's path.
set -u
prog=$1
case_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R "$case_dir"/. "$scratch"/
rm -rf "$scratch/expected"
cd "$scratch/work" || exit 2
"$prog" < stdin.txt > "$scratch/console.raw" 2>&1
echo $? > "$scratch/status"
sed -n '/Intervention file/,$p' "$scratch/console.raw" > "$scratch/console.txt"

failed=0
for want in "$case_dir"/expected/*; do
  name=$(basename "$want")
  case $name in
    console.txt|status) got="$scratch/$name" ;;
    *) got="$scratch/work/$name" ;;
  esac
  if ! cmp -s "$want" "$got"; then
    echo "differs: $name"
    diff -u "$want" "$got" | head -20
    failed=1
  fi
done
exit $failed
