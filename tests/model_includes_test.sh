#!/usr/bin/env bash
# The model folders include none of the front end: no run control, command line, export,
# ensemble, text report, HTML report or input-file reader header. Prints every include that
# does and fails on one.
set -u
src=${1:?usage: model_includes_test.sh SRC_DIR}
model="state random climate canopy dynamics management mathfn threads setup"
front='driver|cli|export|ensemble|text_reports|html_report|interventions|sweep|scenario'
found=0
for dir in $model; do
  [ -d "$src/$dir" ] || continue
  if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($front)/" "$src/$dir"; then
    found=1
  fi
done
if [ $found -ne 0 ]; then
  echo "a model folder ($model) includes a front-end header (above)" >&2
  exit 1
fi
