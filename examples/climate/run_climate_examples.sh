#!/bin/sh
# Runs the examples' records three ways, 30 replicates each, and tables the bare-ground record's
# basal area, the mean over the replicates by species and the total's 5-95 % band:
#   DEST/stationary.db  the normals, as examples/run_examples.sh runs them
#   DEST/warming.db     +3 C per 100 years from year 1
#   DEST/series.db      the synthetic 1950-2020 series for simulated years 1-71, the normals after
# Each is the --sqlite database of an ensemble (run.json in DEST/stationary, ...); no text
# reports. A second run into the same DEST replaces what the first wrote.
# Usage: examples/climate/run_climate_examples.sh PROGRAM DEST [JOBS]   (JOBS: worker threads,
#        by default every core; the results are the same for any number)
set -eu
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 PROGRAM DEST [JOBS]" >&2
    exit 2
fi
program=$1
dest=$2
here=$(cd "$(dirname "$0")" && pwd)
run="$here/../southern_quebec.run"
jobs=${3:+--jobs $3}

ensemble() {  # name, then the run's own options
    name=$1
    shift
    rm -rf "$dest/$name" "$dest/$name.db"
    "$program" run "$run" -q --no-progress -o "$dest/$name" --replicates 30 $jobs --reports none \
        --sqlite "$dest/$name.db" --tables stand,plot,species,climate "$@"
}

mkdir -p "$dest"
ensemble stationary
ensemble warming --warming 3
ensemble series --climate "$here/synthetic_1950_2020.csv" --climate-first-year 1950
python3 "$here/basal_area_table.py" BareGround "$dest/stationary.db" "$dest/warming.db" "$dest/series.db"
