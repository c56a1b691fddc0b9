#!/usr/bin/env bash
# A run file of N different small records on stdout: the bare-ground record of two_plots.run
# for odd i, its record with 39 trees and a note for even i, each with its own name, plot
# number and 10 to 12 years.  records.sh N
set -euo pipefail
data=$(cd "$(dirname "$0")/../data" && pwd)/two_plots.run
n=${1:?usage: records.sh N}
for ((i = 1; i <= n; i++)); do
  if ((i % 2 == 1)); then first=1 last=19; else first=20 last=80; fi
  awk -v i="$i" -v first="$first" -v last="$last" '
    NR < first || NR > last { next }
    NR == first { $1 = "Plot" i; $2 = i }
    NR == first + 1 { $4 = 10 + i % 3 }
    { print }' "$data"
done
echo "END 0"
