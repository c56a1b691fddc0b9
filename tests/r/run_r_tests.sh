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

# The R recipes of docs/analysis.md (its ```R blocks), each from a directory of its own holding
# the examples, with the built program on PATH.
recipes="$work/recipes"
mkdir -p "$recipes"
Rscript -e '
args <- commandArgs(TRUE)
text <- paste(readLines(args[1], encoding = "UTF-8"), collapse = "\n")
blocks <- regmatches(text, gregexpr("(?ms)^```R\n.*?^```$", text, perl = TRUE))[[1]]
if (length(blocks) == 0) stop("docs/analysis.md holds no R recipe of the package")
for (i in seq_along(blocks)) writeLines(sub("(?s)^```R\n(.*)```$", "\\1", blocks[i], perl = TRUE),
                                        file.path(args[2], sprintf("recipe-%d.R", i)))
' "$source/docs/analysis.md" "$recipes"
failed=0
for recipe in "$recipes"/recipe-*.R; do
  here="${recipe%.R}"
  mkdir -p "$here/out"
  ln -s "$source/examples" "$here/examples"
  if ! (cd "$here" && PATH="$(dirname "$binary"):$PATH" R_LIBS="$work/lib" Rscript "$recipe" > "$here/output.txt" 2>&1); then
    echo "FAILED: $recipe"
    cat "$here/output.txt"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "R recipes of docs/analysis.md: $(ls "$recipes"/recipe-*.R | wc -l) ran"
exit "$failed"
