#!/usr/bin/env bash
# The example of docs/embedding.md: the library installed from BUILD into a scratch prefix, the
# example built with its own CMake project against it (compiler CXX, extra link flags FLAGS: the
# sanitizers of a sanitized build), run on a record, and its source the one the page shows.
# Usage: embedding_example_test.sh BUILD SOURCE CXX [FLAGS]
set -euo pipefail
build=$1 src=$2 cxx=$3 flags=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" > "$scratch/install.log"
cmake -S "$src/examples/embedding" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$scratch/configure.log"
cmake --build "$scratch/build" > "$scratch/build.log"
out=$("$scratch/build/grow_and_branch" "$src/tests/data/two_plots.run" 2)
printf '%s\n' "$out"

fail() { echo "FAIL: $*"; exit 1; }
grep -qx 'plot MatureHardwood (number 2), 30 years, 40 trees at the start' <<<"$out" || fail "the plot line"
[ "$(grep -c '^year ' <<<"$out")" -eq 10 ] || fail "ten lines of weather"
grep -qx 'cut 3 trees, planted BOJ and ERS (first new tree [0-9]*)' <<<"$out" || fail "the cuts and plantings"
# Both branches at years 10, 20 and 30; the managed one has fewer large trees at year 10.
[ "$(grep -c '^alone    year ' <<<"$out")" -eq 3 ] || fail "three stands of the branch left alone"
[ "$(grep -c '^managed  year ' <<<"$out")" -eq 3 ] || fail "three stands of the managed branch"
alone10=$(grep '^alone    year  10' <<<"$out" | sed 's/.*stems\/ha, *\([0-9.]*\) m2.*/\1/')
managed10=$(grep '^managed  year  10' <<<"$out" | sed 's/.*stems\/ha, *\([0-9.]*\) m2.*/\1/')
awk -v a="$alone10" -v m="$managed10" 'BEGIN { exit !(m < a) }' || fail "the cut lowers the basal area ($alone10, $managed10)"
# A record that is not there is a message and status 1.
if "$scratch/build/grow_and_branch" "$src/tests/data/two_plots.run" 3 2> "$scratch/err"; then fail "record 3 accepted"; fi
grep -q 'it holds 2 plot records, record 3 does not exist' "$scratch/err" || fail "the message of a missing record"

# The page shows the example as it is.
python3 - "$src/docs/embedding.md" "$src/examples/embedding/grow_and_branch.cpp" <<'PY' || fail "docs/embedding.md does not show examples/embedding/grow_and_branch.cpp as it is"
import sys
page = open(sys.argv[1]).read()
code = open(sys.argv[2]).read()
sys.exit(0 if "```cpp\n" + code + "```" in page else 1)
PY
echo "embedding example: built against the installed library and run"
