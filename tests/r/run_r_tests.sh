#!/usr/bin/env bash
# The R package against this build: the library installed into WORK/prefix, the package (a copy
# of r/quarn, so that the source tree gets no object files) installed into WORK/lib, then its
# testthat suite. Usage: run_r_tests.sh BUILD_DIR SOURCE_DIR QUARN_BINARY WORK
set -eu
build=$1 source=$2 binary=$3 work=$4
rm -rf "$work"
mkdir -p "$work/lib"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
cp -r "$source/r/quarn" "$work/quarn"
QUARN_PREFIX="$work/prefix" R CMD INSTALL --no-docs -l "$work/lib" "$work/quarn" > "$work/r-install.log" 2>&1 || {
  cat "$work/r-install.log"
  exit 1
}
cd "$work/quarn/tests"
R_LIBS="$work/lib" QUARN_BINARY="$binary" QUARN_EXAMPLES="$source/examples" \
  Rscript -e 'library(testthat); library(quarn); r <- as.data.frame(test_dir("testthat", reporter = "summary", stop_on_failure = TRUE)); cat(sum(r$failed), "failed,", sum(r$skipped), "skipped\n")'
