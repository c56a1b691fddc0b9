#!/usr/bin/env bash
# Opt-in: the tests of the program's exp, pow, log and log10 (tests/mathfn) cross-compiled for aarch64 with
# Debian's g++-aarch64-linux-gnu, at -O0 and -O2, and run under qemu-user: the recorded digests
# of their bits must hold there too (and, where the aarch64 C library gives the reference bits,
# the comparison with it). GoogleTest is compiled from the sources Debian ships in
# /usr/src/googletest. Exit status 77 where the cross compiler or qemu is missing
# (tools/install-test-deps.sh installs them).
#
# Usage: tools/cross_aarch64.sh [BUILD_DIR]   (default: build-aarch64 in the source tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-aarch64}
cxx=aarch64-linux-gnu-g++
gtest=/usr/src/googletest/googletest
for tool in "$cxx" qemu-aarch64; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is not installed" >&2; exit 77; }
done
[ -d "$gtest/src" ] || { echo "$0: no GoogleTest sources in $gtest" >&2; exit 77; }
mkdir -p "$build"
flags=(-std=c++20 -ffp-contract=off -fno-builtin-pow -fno-builtin-exp -fno-builtin-log -fno-builtin-log10 -Wall -Wextra -Werror)
status=0
for opt in -O0 -O2; do
  out="$build/${opt#-}"
  mkdir -p "$out"
  [ -f "$out/gtest-all.o" ] || "$cxx" "${flags[@]}" "$opt" -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/gtest-all.o" -Wno-error
  [ -f "$out/gtest_main.o" ] || "$cxx" "${flags[@]}" "$opt" -I"$gtest/include" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main.o" -Wno-error
  # The C library's exp and pow by their standard names (the entry points of libm_entries.h are x86-64's).
  "$cxx" "${flags[@]}" "$opt" -DQUARN_LIBM_ENTRIES=0 -I"$root/src" -I"$root/tests" -I"$gtest/include" \
    "$root"/tests/mathfn/*_test.cpp "$root"/src/mathfn/*.cpp "$out/gtest-all.o" "$out/gtest_main.o" -lpthread \
    -o "$out/mathfn_tests"
  echo "== aarch64 $opt under qemu"
  qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/mathfn_tests" || status=1
done
exit $status
