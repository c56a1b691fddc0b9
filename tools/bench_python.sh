#!/usr/bin/env bash
# The overhead of the Python package over the command line on the examples' run file (both
# records): `quarn run --sqlite` against quarn.run() in memory and quarn.run().to_sqlite(), each
# in a fresh process (the interpreter's start and the import of pandas included, timed apart as
# "import only"), and quarn.run() repeated inside one interpreter. Best and median of RUNS
# (default 15) wall times each.
# With `ensemble`: the examples ensemble of REPLICATES replicates (default 200) on JOBS threads
# (default 15), as bench_export.sh runs it with --sqlite, against quarn.run(replicates=,
# jobs=).to_sqlite() and quarn.run() alone, RUNS times (default 3).
# Usage: tools/bench_python.sh BUILD [RUNS]   (a Release build directory with the Python package)
#        tools/bench_python.sh BUILD ensemble [REPLICATES [JOBS [RUNS]]]
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD [RUNS] | BUILD ensemble [REPLICATES [JOBS [RUNS]]]" >&2
  exit 2
fi
build=$(realpath "$1")
replicates=0 jobs=0
if [ "${2:-}" = ensemble ]; then
  replicates=${3:-200}
  jobs=${4:-15}
  runs=${5:-3}
else
  runs=${2:-15}
fi
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PYTHONPATH="$build/python" /usr/bin/python3 - "$build" "$here/examples/southern_quebec.run" "$work" "$runs" \
  "$replicates" "$jobs" <<'PY'
import os, shutil, statistics, subprocess, sys, time
build, runfile, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
replicates, jobs = int(sys.argv[5]), int(sys.argv[6])
py = ["/usr/bin/python3", "-c"]
cli = [f"{build}/quarn", "run", runfile, "-o", f"{work}/out", "-q", "--no-progress", "--sqlite", f"{work}/cli.db"]
kw = ""
if replicates:
    cli += ["--replicates", str(replicates), "--jobs", str(jobs), "--reports", "none"]
    kw = f", replicates={replicates}, jobs={jobs}"
cases = {
    "quarn run --sqlite": cli,
    "python: import only": py + ["import quarn"],
    "quarn.run()": py + [f"import quarn; quarn.run({runfile!r}{kw})"],
    "quarn.run().to_sqlite": py + [f"import quarn; quarn.run({runfile!r}{kw}).to_sqlite({work + '/py.db'!r})"],
}
times = {name: [] for name in cases}
for _ in range(runs):
    for name, cmd in cases.items():  # interleaved
        for f in ("cli.db", "py.db"):
            if os.path.exists(f"{work}/{f}"): os.remove(f"{work}/{f}")
        shutil.rmtree(f"{work}/out", ignore_errors=True)
        t = time.perf_counter()
        subprocess.run(cmd, check=True, capture_output=True)
        times[name].append(time.perf_counter() - t)
import quarn
inside = []
for _ in range(runs):
    t = time.perf_counter(); quarn.run(runfile, replicates=replicates or None, jobs=jobs or None)
    inside.append(time.perf_counter() - t)
times["quarn.run() inside one interpreter"] = inside
for name, ts in times.items():
    print(f"{name:36s} best {min(ts) * 1000:8.1f} ms   median {statistics.median(ts) * 1000:8.1f} ms")
PY
