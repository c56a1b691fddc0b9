#!/usr/bin/env bash
# The same bytes on 64-bit Arm: QUARN cross-compiled for aarch64 with Debian's
# g++-aarch64-linux-gnu and run under qemu-user.
#  1. The tests of the program's exp, pow, log and log10 (tests/mathfn) at -O2 (and at each level
#     of QUARN_CROSS_LEVELS, e.g. "-O0 -O2", where it is set): the
#     recorded digests of their bits must hold there too (and, where the aarch64 C library gives
#     the reference bits, the comparison with it). GoogleTest is compiled from the sources Debian
#     ships in /usr/src/googletest.
#  2. The program itself (cmake/aarch64-linux-gnu.cmake, -O2, warnings as errors, against the
#     arm64 SQLite and Nettle of the multiarch system), run by tools/compare_builds.sh beside the
#     x86-64 REFERENCE program: every output file of the golden cases, the examples, an ensemble
#     on two workers and the climate examples byte for byte the same.
# The programs run on the arm64 C library of the multiarch system (libc6:arm64), whose threads
# work under this qemu-user (those of the cross toolchain's own copy in /usr/aarch64-linux-gnu
# hang at the first thread). Exit status 77 where the cross compiler, qemu or the arm64 packages
# are missing (tools/install-test-deps.sh installs them).
#
# Usage: tools/cross_aarch64.sh [BUILD_DIR [REFERENCE]]
#   BUILD_DIR  default: build-aarch64 in the source tree
#   REFERENCE  an x86-64 quarn; default: a Release build made in BUILD_DIR/x86-64
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-aarch64}
reference=${2:-}
cxx=aarch64-linux-gnu-g++
gtest=/usr/src/googletest/googletest
jobs=$(nproc)
missing() { echo "$0: $1" >&2; exit 77; }
for tool in "$cxx" qemu-aarch64; do
  command -v "$tool" > /dev/null || missing "$tool is not installed"
done
[ -d "$gtest/src" ] || missing "no GoogleTest sources in $gtest"
[ -e /lib/ld-linux-aarch64.so.1 ] || missing "no arm64 C library (libc6:arm64)"
[ -e /usr/lib/aarch64-linux-gnu/libsqlite3.so ] || missing "no arm64 SQLite (libsqlite3-dev:arm64)"
[ -e /usr/lib/aarch64-linux-gnu/pkgconfig/nettle.pc ] || missing "no arm64 Nettle (nettle-dev:arm64)"
mkdir -p "$build"
build=$(cd "$build" && pwd)
start=$SECONDS

flags=(-std=c++20 -ffp-contract=off -fno-builtin-pow -fno-builtin-exp -fno-builtin-log -fno-builtin-log10
       -Wall -Wextra -Werror)
status=0
for opt in ${QUARN_CROSS_LEVELS:--O2}; do
  out="$build/${opt#-}"
  mkdir -p "$out"
  [ -f "$out/gtest-all.o" ] || "$cxx" "${flags[@]}" "$opt" -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/gtest-all.o" -Wno-error
  [ -f "$out/gtest_main.o" ] || "$cxx" "${flags[@]}" "$opt" -I"$gtest/include" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main.o" -Wno-error
  # The C library's exp and pow by their standard names (the entry points of libm_entries.h are x86-64's).
  "$cxx" "${flags[@]}" "$opt" -DQUARN_LIBM_ENTRIES=0 -I"$root/src" -I"$root/tests" -I"$gtest/include" \
    "$root"/tests/mathfn/*_test.cpp "$root"/src/mathfn/*.cpp "$out/gtest-all.o" "$out/gtest_main.o" -lpthread \
    -o "$out/mathfn_tests"
  echo "== aarch64 $opt under qemu: the functions' tests"
  qemu-aarch64 "$out/mathfn_tests" --gtest_brief=1 || status=1
done

echo "== aarch64 -O2 under qemu: every output byte of the program against x86-64"
# g++ 12 for aarch64 alone warns that a copied std::optional's payload may be used uninitialized
# in src/ensemble/mpi_pool.cpp (the optional is engaged wherever it is read): a warning here; and
# its notes that GCC 9.1 changed how pairs of doubles are passed, which concern mixed builds only.
cmake -S "$root" -B "$build/program" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
      -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O2 -Wno-error=maybe-uninitialized -Wno-psabi" -DQUARN_TESTS=OFF \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON > /dev/null
cmake --build "$build/program" -j "$jobs" --target quarn > /dev/null
if [ -z "$reference" ]; then
  cmake -S "$root" -B "$build/x86-64" -DCMAKE_BUILD_TYPE=Release -DQUARN_TESTS=OFF > /dev/null
  cmake --build "$build/x86-64" -j "$jobs" --target quarn > /dev/null
  reference=$build/x86-64/quarn
fi
printf '#!/bin/sh\nexec qemu-aarch64 "%s" "$@"\n' "$build/program/quarn" > "$build/quarn-under-qemu"
chmod +x "$build/quarn-under-qemu"
"$root/tools/compare_builds.sh" "$reference" "$build/quarn-under-qemu" || status=1
echo "aarch64 checks: $((SECONDS - start)) s"
exit $status
