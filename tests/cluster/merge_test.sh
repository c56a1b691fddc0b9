#!/usr/bin/env bash
# Shards and merge: four shards of a 20-record, 3-replicate ensemble merged give, table for
# table, the database of the same ensemble on one machine; and every kind of wrong shard set
# is refused with its message, nothing written.   merge_test.sh QUARN WORKDIR
set -euo pipefail
quarn=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work"
"$here/records.sh" 20 > twenty.run

run() { "$quarn" run twenty.run --replicates 3 --reports none -q "$@"; }
run --seed 11 --jobs 3 -o whole --sqlite whole.sqlite
for k in 0 1 2 3; do run --seed 11 --jobs 2 --shard "$k/4" -o "shard-$k" --sqlite "shard-$k/results.sqlite"; done
"$quarn" merge merged.sqlite shard-{0,1,2,3}/results.sqlite
"$here/dump_tables.sh" whole.sqlite > whole.dump
"$here/dump_tables.sh" merged.sqlite > merged.dump
cmp whole.dump merged.dump
for t in stand tree ensemble_stand tree_fate; do
  [ "$(sqlite3 merged.sqlite "SELECT count(*) FROM $t")" -gt 0 ] || { echo "merged table $t is empty"; exit 1; }
done
# Every row under the merged run's identifier, every reference to a row that is there.
for t in stand tree ensemble_stand tree_fate species; do
  [ "$(sqlite3 merged.sqlite "SELECT count(*) FROM $t WHERE run_id IS NOT (SELECT run_id FROM run)")" = 0 ] ||
    { echo "merged table $t holds rows of another run"; exit 1; }
done
[ -z "$(sqlite3 merged.sqlite 'PRAGMA foreign_key_check')" ] || { echo "merged rows refer to missing rows"; exit 1; }
echo "merged: $(grep -c '^INSERT' merged.dump) rows, identical to the single-machine run"

# The wrong shard sets.
run --seed 12 --shard 1/4 -o other --sqlite other/results.sqlite
# A shard stopped by Ctrl-C: record 1 runs for a very long time, record 2 is short, so shard 0/2
# (record 1) is interrupted while shard 1/2 (record 2) completes.
{ "$here/records.sh" 2 | awk 'NR == 2 { $4 = 100000 } { print }'; } > long.run
"$quarn" run long.run --replicates 1 --reports none -q --shard 1/2 -o short --sqlite short/results.sqlite
"$quarn" run long.run --replicates 1 --reports none -q --shard 0/2 -o long --sqlite long/results.sqlite &
long=$!
# An ensemble holds a unit's rows until it ends: the run is under way once run.json says so.
for _ in $(seq 600); do
  grep -q '"status": "running"' long/run.json 2> /dev/null && [ -s long/results.sqlite ] && break
  sleep 0.1
done
kill -INT "$long"
wait "$long" || true
[ "$(sqlite3 long/results.sqlite 'SELECT status FROM run')" = interrupted ] || { echo "FAIL: the stopped shard is not interrupted"; exit 1; }
cp long/results.sqlite interrupted.sqlite
cp shard-2/results.sqlite failed.sqlite
sqlite3 failed.sqlite "UPDATE run SET status = 'failed', exit_status = 1"
echo "not a database" > garbage.sqlite
fails=0
refuse() {
  local expect=$1
  shift
  rm -f out.sqlite
  if "$quarn" merge out.sqlite "$@" > out.txt 2> err.txt; then
    echo "FAIL: merge of $* succeeded"
    fails=1
  elif ! grep -qF -- "$expect" err.txt; then
    echo "FAIL: merge of $*: expected '$expect', got:"
    cat err.txt
    fails=1
  elif [ -e out.sqlite ]; then
    echo "FAIL: merge of $* left out.sqlite"
    fails=1
  else
    echo "refused: $(head -1 err.txt)"
  fi
}
refuse "2 of 4 shards missing (1/4, 3/4" shard-0/results.sqlite shard-2/results.sqlite
refuse "--shard 3/4 -o shard-3 --sqlite shard-3/results.sqlite" shard-0/results.sqlite shard-1/results.sqlite shard-2/results.sqlite
refuse "are both shard 0/4" shard-0/results.sqlite shard-0/results.sqlite shard-1/results.sqlite shard-2/results.sqlite shard-3/results.sqlite
refuse "is a shard of another run" shard-0/results.sqlite other/results.sqlite shard-2/results.sqlite shard-3/results.sqlite
refuse "interrupted.sqlite is interrupted, not completed" interrupted.sqlite short/results.sqlite
refuse "failed.sqlite is failed, not completed" shard-0/results.sqlite shard-1/results.sqlite failed.sqlite shard-3/results.sqlite
refuse "is the database of a whole run, not of a shard" whole.sqlite
refuse "garbage.sqlite is not a database of a quarn shard (file is not a database)" garbage.sqlite
refuse "cannot read the shard missing.sqlite" missing.sqlite
cp merged.sqlite out.keep
if "$quarn" merge merged.sqlite shard-{0,1,2,3}/results.sqlite 2> err.txt || ! grep -q "exists already" err.txt ||
   ! cmp -s merged.sqlite out.keep; then
  echo "FAIL: an existing merged database was not kept"
  fails=1
fi
exit $fails
