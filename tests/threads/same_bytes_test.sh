#!/usr/bin/env bash
# Runs split over 1, 2, 3 and 8 threads write the same bytes: every golden case, with ranges of a
# single tree so that even their few trees are shared out, and a dense 1 ha stand of 3000 trees
# (bench/make_runs.py's, over 30 years with traces every 10) at the pool's own threshold.
# Usage: same_bytes_test.sh QUARN SOURCE_DIR SCRATCH_DIR
set -u
prog=$(realpath "$1")
root=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
failed=0

# Runs the run file in work dir $1 with the seven names of its stdin.txt into $1/out-N for each
# thread count, extra options after the names; then compares every output with the one-thread run.
compare_counts() {
  local work=$1
  shift
  local names
  mapfile -t names < "$work/stdin.txt"
  local thin=()
  [ "${names[6]}" = "######" ] || thin=(--thin "${names[6]}")
  for n in 1 2 3 8; do
    (cd "$work" && "$prog" run "${names[0]}" -o "out-$n" --trees "${names[1]}" --basal-area "${names[2]}" \
       --size-classes "${names[3]}" --plots "${names[4]}" --notes "${names[5]}" "${thin[@]}" -q --no-progress \
       --threads "$n" "$@" < /dev/null > "out-$n.console" 2>&1
     echo $? > "out-$n.status")
  done
  for n in 2 3 8; do
    if ! cmp -s "$work/out-1.status" "$work/out-$n.status" ||
       ! cmp -s "$work/out-1.console" "$work/out-$n.console" ||
       ! diff -r -q -x run.json -x .quarn-lock "$work/out-1" "$work/out-$n" > "$work/diff-$n.txt"; then
      echo "$(basename "$(dirname "$work")"): --threads $n differs from --threads 1:"
      head -5 "$work/diff-$n.txt"
      diff "$work/out-1.console" "$work/out-$n.console" | head -5
      failed=1
    fi
  done
  [ "$(ls "$work/out-1" | wc -l)" -ge 16 ] || { echo "$work: the run wrote no reports"; failed=1; }
}

for case_dir in "$root"/tests/golden/*/; do
  name=$(basename "$case_dir")
  cp -R "$case_dir" "$scratch/$name"
  rm -rf "$scratch/$name/expected"
  compare_counts "$scratch/$name/work" --trees-per-range 1
done

# The dense stand, in English (no language file above the work directory).
mkdir -p "$scratch/stand/work"
python3 "$root/bench/make_runs.py" "$scratch/stand/runs" > /dev/null
sed '2s/^101 0 1 200 10 50 0$/101 0 1 30 5 10 0/' "$scratch/stand/runs/stand_1ha.run" > "$scratch/stand/work/stand.run"
grep -q '^101 0 1 30 5 10 0$' "$scratch/stand/work/stand.run" || { echo "the stand's control line moved"; exit 1; }
printf 'stand.run\ntrees.txt\nbasal.txt\nsizes.txt\nplots.txt\nnotes.txt\n######\n' > "$scratch/stand/work/stdin.txt"
compare_counts "$scratch/stand/work" --lang en
grep -q "Growth factor trace" "$scratch/stand/work/out-1/Log.txt" || { echo "the stand wrote no growth trace"; failed=1; }

[ $failed -eq 0 ] && echo "same bytes for 1, 2, 3 and 8 threads"
exit $failed
