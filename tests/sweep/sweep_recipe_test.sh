#!/usr/bin/env bash
# Runs one recipe of docs/sweeps.md (examples/sweeps/) on examples/southern_quebec.run with the
# built program: its own checks decide the exit status. Exit status 77 (skipped) when the Python or
# R packages it needs are missing, except under CI (CI set), where that is a failure.
# Usage: sweep_recipe_test.sh QUARN SOURCE_DIR WORKDIR RECIPE
set -u
quarn=$1 source=$2 work=$3 recipe=$4
run=$source/examples/southern_quebec.run
dir=$source/examples/sweeps
missing() {
  echo "$recipe: $1 is not installed: skipped (tools/install-test-deps.sh installs it)"
  [ -n "${CI:-}" ] && exit 1
  exit 77
}
# A Python that has the modules, the system's first.
python_with() {
  for p in /usr/bin/python3 "$(command -v python3)"; do
    [ -n "$p" ] && [ -x "$p" ] && "$p" -c "import $1" 2> /dev/null && { echo "$p"; return; }
  done
}
r_with() { command -v Rscript > /dev/null && Rscript -e "quit(status = !requireNamespace('$1', quietly = TRUE))" 2> /dev/null; }
mkdir -p "$work"
case $recipe in
  crn_variance)
    python=$(python_with sys); [ -n "$python" ] || missing python3
    exec "$python" "$dir/crn_variance.py" "$quarn" "$run" "$work/$recipe" ;;
  morris_screening)
    python=$(python_with numpy); [ -n "$python" ] || missing "Python's numpy"
    exec "$python" "$dir/morris_screening.py" "$quarn" "$run" "$work/$recipe" ;;
  calibrate_emcee)
    python=$(python_with "numpy, emcee"); [ -n "$python" ] || missing "Python's emcee (python3-emcee)"
    exec "$python" "$dir/calibrate_emcee.py" "$quarn" "$run" "$work/$recipe" ;;
  lhs_screening)
    r_with lhs || missing "R's lhs (r-cran-lhs)"
    exec Rscript "$dir/lhs_screening.R" "$quarn" "$run" "$work/$recipe" ;;
  calibrate)
    r_with DEoptim || missing "R's DEoptim (r-cran-deoptim)"
    exec Rscript "$dir/calibrate.R" "$quarn" "$run" "$work/$recipe" ;;
  *) echo "unknown recipe $recipe"; exit 2 ;;
esac
