#!/usr/bin/env bash
# Shows that the program's output bytes no longer depend on the C library's exp, pow, log and
# log10:
#  1. the program imports none of them;
#  2. the tests of the program's own (tests/mathfn, built here at -O2) give their recorded
#     digests with the C library's build for CPUs without FMA chosen
#     (GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2; the portable path then also takes that
#     build's fma);
#  3. run with a preloaded C library whose four functions are each one ulp off
#     (tools/perturbed_libm.cpp), the program writes every output file of the golden cases, the
#     examples, an ensemble and the climate examples byte for byte as without it
#     (tools/compare_builds.sh); a probe first shows that the preloaded functions do take the
#     place of the library's.
# Exit status 77 where the C++ compiler cannot build the preloaded object.
#
# Usage: tools/check_own_math.sh PROGRAM [SCRATCH_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ $# -ge 2 ]; then scratch=$2; else scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT; fi
mkdir -p "$scratch"
cxx=${CXX:-g++}

if nm -D --undefined-only "$prog" | grep -E ' (exp|pow|log|log10)(@|$)'; then
  echo "$prog calls the C library's exp, pow, log or log10 (above)" >&2
  exit 1
fi

flags=(-std=c++20 -O2 -ffp-contract=off -fno-builtin-pow -fno-builtin-exp -fno-builtin-log -fno-builtin-log10
       -Wall -Wextra -Werror)
"$cxx" "${flags[@]}" -DQUARN_LIBM_ENTRIES=0 -I"$root/src" -I"$root/tests" "$root"/tests/mathfn/*_test.cpp \
  "$root"/src/mathfn/*.cpp -lgtest -lgtest_main -lpthread -o "$scratch/mathfn_tests"
echo "the functions' tests with the C library's build for CPUs without FMA:"
GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2 "$scratch/mathfn_tests" --gtest_brief=1

so="$scratch/perturbed_libm.so"
"$cxx" -std=c++20 -O2 -shared -fPIC -Wall -Wextra -Werror "$root/tools/perturbed_libm.cpp" -o "$so" -ldl || exit 77
cat > "$scratch/probe.cpp" <<'PROBE'
#include <cmath>
#include <cstdio>
#include <cstdlib>
int main(int, char** argv)
{
    const double x = std::atof(argv[1]);
    std::printf("%a %a %a %a\n", std::exp(x), std::pow(x, 2.151), std::log(x), std::log10(x));
}
PROBE
"$cxx" -std=c++20 -O2 -fno-builtin "$scratch/probe.cpp" -o "$scratch/probe"
plain=$("$scratch/probe" 0.37)
perturbed=$(LD_PRELOAD="$so" "$scratch/probe" 0.37)
for k in 1 2 3 4; do
  if [ "$(echo "$plain" | cut -d' ' -f$k)" = "$(echo "$perturbed" | cut -d' ' -f$k)" ]; then
    echo "the preloaded functions do not take the C library's place: $plain / $perturbed" >&2
    exit 1
  fi
done
echo "preloaded exp, pow, log, log10 of 0.37: $perturbed (the C library's: $plain)"

printf '#!/bin/sh\nLD_PRELOAD="%s" exec "%s" "$@"\n' "$so" "$prog" > "$scratch/quarn-perturbed"
chmod +x "$scratch/quarn-perturbed"
"$root/tools/compare_builds.sh" "$prog" "$scratch/quarn-perturbed"
