#!/usr/bin/env bash
# Runs the bundled southern Quebec examples with the given program and writes the results
# under DEST, one directory per run:
#   DEST/unmanaged  both records (bare ground, mature northern hardwoods), English reports
#   DEST/thinned    the same with the two selection cuts of examples/thinning.txt
#   DEST/francais   the thinned run with French reports
#   DEST/results.db the unmanaged run's results as an SQLite database (docs/analysis.md)
#   DEST/thinned.db the thinned run's
#   DEST/report.html its page of charts, to open in a browser
# A second run into the same DEST replaces what the first wrote.
# Usage: examples/run_examples.sh PROGRAM DEST   (for example: build/quarn out)
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM DEST" >&2
  exit 2
fi
prog=$1
dest=$2
here=$(cd "$(dirname "$0")" && pwd)
run="$here/southern_quebec.run"
thin="$here/thinning.txt"

# Quiet runs, with the progress line when standard error is a terminal.
progress=--no-progress
[ -t 2 ] && progress=--progress
"$prog" check "$run" --thin "$thin"
mkdir -p "$dest"
db="$(cd "$dest" && pwd)/results.db"
rm -f "$db" "$dest/thinned.db"
"$prog" run "$run" -o "$dest/unmanaged" --force --lang en -q $progress --sqlite "$db"
"$prog" run "$run" -o "$dest/thinned" --force --lang en --thin "$thin" -q $progress --sqlite "$dest/thinned.db"
"$prog" run "$run" -o "$dest/francais" --force --lang fr --thin "$thin" -q $progress
"$prog" report "$db" -o "$dest/report.html" > /dev/null

# Every 50 years of each plot: the stand density and basal area of the stand summary.
summary() {
  awk '/kyr,/ {
         year = $2 + 0
         if (year <= last) plot++
         last = year
         if (year % 50 == 0)
           printf "    plot %d  year %3d  %6.0f stems/ha  %5.1f m2/ha\n", plot + 1, year, $3, $4
       }' "$1/Punch.txt"
}

cat <<EOF

Results of the examples (Montreal climate normals, 37 species):
  $dest/unmanaged   both plots, no intervention
  $dest/thinned     the mature stand cut at years 30 and 80
  $dest/francais    the thinned run with French reports
Each holds trees.txt, basal_area.txt, size_classes.txt, plots.txt, notes.txt and the
reports Echo.txt, Print.txt, Punch.txt, Log.txt, ...; docs/user-guide.md describes them.
  $dest/results.db  every result of the unmanaged run in one SQLite database (docs/analysis.md)
  $dest/report.html its charts: open it in a browser

Stand density (all stems) and basal area, unmanaged (plot 1 bare ground, plot 2 mature):
$(summary "$dest/unmanaged")
Thinned:
$(summary "$dest/thinned" | grep 'plot 2')
EOF
