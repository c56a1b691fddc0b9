#!/usr/bin/env bash
# Speed of the program on one thread on four workloads (bench/make_runs.py describes them): builds
# Release, runs each workload a few times and prints the median wall time and the tree-years per second.
# With --compare OLD_BINARY it runs the old program on the same workloads, alternating with the
# new one, prints both side by side with the ratio and its geometric mean, and says whether the
# two wrote the same report files. Beside the wall times it shows the cpu times (user + system),
# which other work on the machine disturbs less, and the machine's load before and after.
#
# Tree-years: the trees standing at each year's canopy step (after the new stems), summed over
# the years and plots of a workload; read from the stems per ha that Tracer.txt holds for every
# year, times the plot area.
#
# With --functions it times exp and pow alone instead (bench/exp_pow_bench.cpp): ns per call of
# the C library's, of the program's own one at a time, four at a time (AVX2 and FMA) and eight at a time
# (AVX-512), and per leaf share.
#
# With --threads it runs the two 1 ha workloads (bare_1ha, stand_1ha) as whole runs with
# --threads 1, 2, 4 and 8, each count's runs alternating with the others' (and with OLD's, run
# as it is, when --compare is given), and prints each count's median with its speed-up over one
# thread and over OLD, whether every count wrote the same report files, and the machine's load
# before and after (other work on the machine takes cores from the runs).
#
# Usage: tools/bench.sh [--compare OLD_BINARY] [--runs N] [--build-dir DIR] [--only NAME]
#        tools/bench.sh --threads [--compare OLD_BINARY] [--runs N] [--build-dir DIR] [--only NAME]
#        tools/bench.sh --functions [--build-dir DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=""
runs=3
build="${TMPDIR:-/tmp}/quarn-bench-build"
only=""
functions=""
threads=""
while [ $# -gt 0 ]; do
  case $1 in
    --functions) functions=1; shift ;;
    --threads) threads=1; shift ;;
    --compare) old=$(realpath "$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: $0 [--threads] [--compare OLD_BINARY] [--runs N] [--build-dir DIR] [--only NAME] | --functions [--build-dir DIR]" >&2
       exit 2 ;;
  esac
done
[ -z "$old" ] || [ -x "$old" ] || { echo "$0: $old is not a program" >&2; exit 2; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARN_TESTS=OFF > /dev/null
if [ -n "$functions" ]; then
  cmake -S "$root" -B "$build" -DQUARN_BENCH=ON > /dev/null
  cmake --build "$build" -j4 --target quarn_exp_pow_bench > /dev/null
  # ns per call: Time / 4000 (each benchmark makes 4000 calls, or computes 4000 values)
  "$build/quarn_exp_pow_bench" --benchmark_min_time=0.5 --benchmark_counters_tabular=true |
    awk '/^(Pow|Exp|Leaf)/ { printf "%-20s %8.2f ns per call\n", $1, $2 / 4000; next } { print }'
  exit 0
fi
cmake --build "$build" -j4 --target quarn > /dev/null
new="$build/quarn"

# The four workloads compare one thread with one thread: an old program that has --threads runs
# with --threads 1 as well; --threads compares the counts.
old_one=()
if [ -n "$old" ] && "$old" run --help 2>/dev/null | grep -q -- '--threads'; then old_one=(--threads 1); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_runs.py" "$work/runs"

# name, plot area (m2), what it is
workloads=(
  "bare_1ha 10000 1 ha bare ground, room for 9977 trees, 60 years"
  "bare_400m2 400 400 m2 bare ground, 1000 years"
  "ensemble_400m2 400 200 records of 400 m2, 100 years each"
  "stand_1ha 10000 1 ha of 3000 trees, 200 years"
)

seconds() {  # program, workload, output dir, options: "wall:cpu" seconds of one run (cpu: user + system)
  local TIMEFORMAT='%3R %3U %3S'
  rm -rf "$3"
  { time "$1" run "$work/runs/$2.run" -o "$3" -q "${@:4}" 2> "$work/stderr.txt"; } 2> "$work/time.txt"
  [ ! -s "$work/stderr.txt" ] || cat "$work/stderr.txt" >&2
  awk '{ printf "%.3f:%.3f\n", $1, $2 + $3 }' "$work/time.txt"
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall() { tr ' ' '\n' | grep . | cut -d: -f1; }  # the wall times of "wall:cpu" pairs
cpu() { tr ' ' '\n' | grep . | cut -d: -f2; }   # the cpu times

tree_years() {  # output dir, plot area
  awk -v area="$2" 'NF == 4 && $2 ~ /\./ { n += $2 * area / 10000 } END { printf "%.0f", n }' "$1/Tracer.txt"
}

if [ -n "$threads" ]; then
  counts=(1 2 4 8)
  load() { cut -d' ' -f1-3 /proc/loadavg; }
  echo "load average before (1, 5, 15 min): $(load) on $(nproc) cores"
  printf '%-10s %7s %11s %9s %10s %12s %10s\n' workload threads tree-years "new s" "new Mty/s" "vs 1 thread" "vs old"
  differ=()
  for name in bare_1ha stand_1ha; do
    [ -z "$only" ] || [ "$only" = "$name" ] || continue
    area=10000
    declare -A times=()
    told=""
    for _ in $(seq "$runs"); do
      [ -z "$old" ] || told+=" $(seconds "$old" "$name" "$work/old/$name")"
      for n in "${counts[@]}"; do
        times[$n]+=" $(seconds "$new" "$name" "$work/new-$n/$name" --threads "$n")"
      done
    done
    ty=$(tree_years "$work/new-1/$name" "$area")
    one=$(echo "${times[1]}" | wall | median)
    [ -z "$old" ] || mold=$(echo "$told" | wall | median)
    for n in "${counts[@]}"; do
      m=$(echo "${times[$n]}" | wall | median)
      vs_old="-"
      [ -z "$old" ] || vs_old=$(printf '%.2f' "$(echo "scale=4; $mold / $m" | bc)")
      printf '%-10s %7s %11s %9.3f %10.3f %12.2f %10s\n' "$name" "$n" "$ty" "$m" \
        "$(echo "scale=4; $ty / $m / 1000000" | bc)" "$(echo "scale=4; $one / $m" | bc)" "$vs_old"
      # The report files only (run.json and console.txt describe the run, .quarn-lock is the lock).
      if ! diff -rq -x run.json -x console.txt -x .quarn-lock "$work/new-1/$name" "$work/new-$n/$name" > "$work/diff.txt"; then
        differ+=("$name --threads $n: $(head -1 "$work/diff.txt")")
      fi
    done
    [ -z "$old" ] || printf '%-10s %7s %11s %9.3f %10.3f\n' "$name" "old" "$ty" "$mold" "$(echo "scale=4; $ty / $mold / 1000000" | bc)"
    if [ -n "$old" ] && ! diff -rq -x run.json -x console.txt -x .quarn-lock "$work/old/$name" "$work/new-1/$name" > "$work/diff.txt"; then
      differ+=("$name old and new: $(head -1 "$work/diff.txt")")
    fi
    unset times
  done
  echo "(medians of $runs runs; Mty/s: million tree-years per second)"
  echo "load average after (1, 5, 15 min): $(load)"
  if [ ${#differ[@]} -eq 0 ]; then
    echo "report files: identical for every thread count${old:+ and for the old program}"
    exit 0
  fi
  echo "report files DIFFER:"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi

# Wall time decides the ratio; the cpu time (user + system) is shown beside it, as it depends
# less on other work taking the machine's cores.
if [ -n "$old" ]; then
  printf '%-16s %11s %9s %10s %9s %10s %7s %9s %9s %9s\n' workload tree-years "new s" "new Mty/s" "old s" "old Mty/s" \
    ratio "new cpu" "old cpu" "cpu ratio"
else
  printf '%-16s %11s %9s %10s %9s\n' workload tree-years "new s" "new Mty/s" "new cpu"
fi
echo "load average before (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
logsum=0
cpulogsum=0
count=0
differ=()
for w in "${workloads[@]}"; do
  read -r name area _ <<< "$w"
  [ -z "$only" ] || [ "$only" = "$name" ] || continue
  tnew=""
  told=""
  for _ in $(seq "$runs"); do
    tnew+=" $(seconds "$new" "$name" "$work/new/$name" --threads 1)"
    [ -z "$old" ] || told+=" $(seconds "$old" "$name" "$work/old/$name" "${old_one[@]}")"
  done
  ty=$(tree_years "$work/new/$name" "$area")
  mnew=$(echo "$tnew" | wall | median)
  cnew=$(echo "$tnew" | cpu | median)
  rate_new=$(echo "scale=4; $ty / $mnew / 1000000" | bc)
  if [ -n "$old" ]; then
    mold=$(echo "$told" | wall | median)
    cold=$(echo "$told" | cpu | median)
    rate_old=$(echo "scale=4; $ty / $mold / 1000000" | bc)
    ratio=$(echo "scale=4; $mold / $mnew" | bc)
    cpuratio=$(echo "scale=4; $cold / $cnew" | bc)
    logsum=$(echo "scale=8; $logsum + l($ratio)" | bc -l)
    cpulogsum=$(echo "scale=8; $cpulogsum + l($cpuratio)" | bc -l)
    count=$((count + 1))
    printf '%-16s %11s %9.3f %10.3f %9.3f %10.3f %7.2f %9.3f %9.3f %9.2f\n' "$name" "$ty" "$mnew" "$rate_new" "$mold" \
      "$rate_old" "$ratio" "$cnew" "$cold" "$cpuratio"
    # The report files only: run.json and console.txt describe the run, not the forest, and
    # .quarn-lock is the output directory's lock.
    if ! diff -rq -x run.json -x console.txt -x .quarn-lock "$work/old/$name" "$work/new/$name" > "$work/diff.txt"; then
      differ+=("$name: $(head -1 "$work/diff.txt")")
    fi
  else
    printf '%-16s %11s %9.3f %10.3f %9.3f\n' "$name" "$ty" "$mnew" "$rate_new" "$cnew"
  fi
done
echo "(medians of $runs runs; Mty/s: million tree-years per second; cpu: user + system seconds)"
echo "load average after (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "$old" ] && [ "$count" -gt 0 ]; then
  printf 'geometric mean of the ratios: %.2f (of the cpu ratios: %.2f)\n' "$(echo "scale=4; e($logsum / $count)" | bc -l)" \
    "$(echo "scale=4; e($cpulogsum / $count)" | bc -l)"
  if [ ${#differ[@]} -eq 0 ]; then
    echo "report files: identical for every workload"
  else
    echo "report files DIFFER:"
    printf '  %s\n' "${differ[@]}"
    exit 1
  fi
fi
