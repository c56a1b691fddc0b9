#!/usr/bin/env bash
# MPI runs: 1, 2 and 4 ranks give the database and text reports of the same ensemble run by one
# process; a unit that fails fails the whole run with its message; a rank killed mid-run ends
# the run with an error instead of leaving it waiting.   mpi_test.sh QUARN WORKDIR
set -euo pipefail
quarn=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v mpirun > /dev/null || { echo "mpirun is not installed: skipped"; exit 77; }
"$quarn" run --help | grep -- --mpi > /dev/null || { echo "this build has no MPI: skipped"; exit 77; }
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# MPI keeps some memory to the end of the process, as it should; the leak check would count it.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mpi() { timeout 300 mpirun --oversubscribe -np "$@"; }
rm -rf "$work" && mkdir -p "$work" && cd "$work"
"$here/records.sh" 20 > twenty.run

"$quarn" run twenty.run --replicates 3 --jobs 2 -q -o whole --sqlite whole.sqlite
"$here/dump_tables.sh" whole.sqlite > whole.dump
for np in 1 2 4; do
  mpi "$np" "$quarn" run twenty.run --replicates 3 --mpi -q -o "np$np" --sqlite "np$np.sqlite"
  "$here/dump_tables.sh" "np$np.sqlite" > "np$np.dump"
  cmp whole.dump "np$np.dump"
  diff -r -q -x run.json -x .quarn-lock whole "np$np"
  echo "mpirun -np $np: database and $(find "np$np" -type f | wc -l) report files identical to one process"
done

# A run file whose first record is the end record: the sequential run's files on any number of
# ranks; replicates of it are refused.
printf 'END 0\n' > end.run
"$quarn" run end.run -q -o end-seq
mpi 2 "$quarn" run end.run --mpi -q -o end-np2
diff -r -q -x run.json -x .quarn-lock end-seq end-np2
if mpi 2 "$quarn" run end.run --mpi --replicates 2 -q -o end-rep 2> end-rep.err; then
  echo "FAIL: replicates of no record were accepted"; exit 1
fi
grep -q "holds no plot record before its end" end-rep.err || { echo "FAIL: no refusal:"; cat end-rep.err; exit 1; }
echo "a run file of no record: the sequential run's files on 2 ranks, replicates refused"

# Record 4 holds a yellow birch of 91.14 cm where its species' potential growth has a pole:
# its units stop with the growth-stop message, wherever they run.
data=$(cd "$here/../data" && pwd)
{ head -99 twenty.run; awk 'NR == 16 { $4 = "91.14" } { print }' "$data/small_plot.run"; } > failing.run
status=0
mpi 3 "$quarn" run failing.run --replicates 2 --mpi -q -o failing 2> failing.err || status=$?
[ "$status" -ne 0 ] || { echo "FAIL: a failing unit gave exit status 0"; exit 1; }
grep -q "Error in year 1 of plot 7: tree 12" failing.err || { echo "FAIL: the unit's message is missing:"; cat failing.err; exit 1; }
echo "a failing unit: exit $status with its message"

# A rank killed while the run goes: the run ends with an error status, it does not hang.
awk 'NR == 2 { $4 = 100000 } { print }' twenty.run > long.run
mpi 3 "$quarn" run long.run --replicates 2 --mpi -q -o killed 2> killed.err &
runner=$!
victim=""
for _ in $(seq 600); do
  # The ranks are mpirun's children; the last started is not rank 0.
  launcher=$(pgrep -f -n "mpirun --oversubscribe -np 3 $quarn run long.run" || true)
  [ -n "$launcher" ] && victim=$(pgrep -P "$launcher" | tail -1 || true)
  [ -n "$victim" ] && [ -d killed ] && break
  sleep 0.1
done
[ -n "$victim" ] || { echo "FAIL: no rank process found"; kill "$runner"; exit 1; }
kill -KILL "$victim"
status=0
wait "$runner" || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || { echo "FAIL: a killed rank gave exit status $status"; exit 1; }
kill -0 "$launcher" 2> /dev/null && { echo "FAIL: mpirun still runs"; exit 1; }
echo "a killed rank (pid $victim): mpirun ended with exit $status"

# SIGTERM to mpirun (scancel, a time limit) while units wait to be written: rank 0 ends its
# bookkeeping before mpirun's grace period is over; run.json and the run row say "interrupted"
# and name the units written.
# Every record 1000 years long: the run lasts some seconds, mpirun passes the signal on after one.
awk 'prev ~ /^Plot/ { $4 = 1000 } { prev = $0; print }' twenty.run > stopped.run
mpi 3 "$quarn" run stopped.run --replicates 6 --mpi --jobs 2 -q -o stopped --sqlite stopped.sqlite 2> stopped.err &
runner=$!
for _ in $(seq 600); do
  [ -f stopped/record-1/replicate-1/console.txt ] && break
  sleep 0.05
done
launcher=$(pgrep -f -n "mpirun --oversubscribe -np 3 $quarn run stopped.run" || true)
[ -n "$launcher" ] || { echo "FAIL: mpirun not found"; kill "$runner"; exit 1; }
kill -TERM "$launcher"
status=0
wait "$runner" || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || { echo "FAIL: SIGTERM to mpirun gave exit status $status"; exit 1; }
grep -Eq '"status": *"interrupted"' stopped/run.json || { echo "FAIL: run.json does not say interrupted:"; cat stopped/run.json; exit 1; }
row=$(sqlite3 stopped.sqlite "SELECT status FROM run")
[ "$row" = interrupted ] || { echo "FAIL: the run row says '$row'"; exit 1; }
written=$(sqlite3 stopped.sqlite "SELECT COUNT(*) FROM plot")
grep -Eq "\"finished\": *$written," stopped/run.json || { echo "FAIL: run.json does not count the $written units written"; exit 1; }
echo "SIGTERM to mpirun: exit $status, $written units written and recorded, run \"interrupted\""
