#!/bin/sh
# Runs the examples' records three ways and tables the bare-ground record's basal area:
#   DEST/stationary  the normals, as examples/run_examples.sh runs them
#   DEST/warming     +3 C per 100 years from year 1
#   DEST/series      the synthetic 1950-2020 series for simulated years 1-71, the normals after
# Usage: examples/climate/run_climate_examples.sh PROGRAM DEST
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 PROGRAM DEST" >&2
    exit 2
fi
program=$1
dest=$2
here=$(cd "$(dirname "$0")" && pwd)
run="$here/../southern_quebec.run"

"$program" run "$run" -q -o "$dest/stationary"
"$program" run "$run" -q -o "$dest/warming" --warming 3
"$program" run "$run" -q -o "$dest/series" --climate "$here/synthetic_1950_2020.csv" --climate-first-year 1950
python3 "$here/basal_area_table.py" BareGround "$dest/stationary" "$dest/warming" "$dest/series"
