#!/usr/bin/env bash
# Shards and merge: four shards of a 20-record, 3-replicate ensemble merged give, table for
# table, the database of the same ensemble on one machine; so do shards with failed units and
# shards with replicates that never had a stand row. Every kind of wrong shard set, a damaged
# shard and a merge stopped by Ctrl-C leave nothing behind.   merge_test.sh QUARN WORKDIR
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
# Every row under the merged run's key, every reference to a row that is there.
for t in stand tree ensemble_stand tree_fate species; do
  [ "$(sqlite3 merged.sqlite "SELECT count(*) FROM $t WHERE run_key IS NOT (SELECT run_key FROM run)")" = 0 ] ||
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
cp shard-1/results.sqlite older.sqlite
sqlite3 older.sqlite "UPDATE run SET quarn_version = '0.9.0'"
version=$("$quarn" --version | awk '{ print $2 }')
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
  elif [ -e out.sqlite ] || compgen -G "out.sqlite.*" > /dev/null; then
    echo "FAIL: merge of $* left out.sqlite or its temporary file"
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
refuse "failed.sqlite is failed, not completed; run it again, its outputs removed first:" shard-0/results.sqlite shard-1/results.sqlite failed.sqlite shard-3/results.sqlite
refuse "shard-0/results.sqlite was written by quarn $version and older.sqlite by quarn 0.9.0" shard-0/results.sqlite older.sqlite shard-2/results.sqlite shard-3/results.sqlite
refuse "is the database of a whole run, not of a shard" whole.sqlite
refuse "cannot read the shard garbage.sqlite: file is not a database (SQLITE_NOTADB)" garbage.sqlite
refuse "cannot read the shard missing.sqlite" missing.sqlite
# OUT a dangling link: refused, the link's target not made.
ln -s precious.sqlite link.sqlite
if "$quarn" merge link.sqlite shard-{0,1,2,3}/results.sqlite 2> err.txt || ! grep -q "link.sqlite exists already" err.txt ||
   [ -e precious.sqlite ]; then
  echo "FAIL: a merge into a dangling link was not refused, or wrote through it"
  fails=1
fi
# Names that read as SQLite URIs are file names, for the shards and for OUT.
cp shard-0/results.sqlite "file:s0.sqlite"
"$quarn" merge "file:uri.sqlite?mode=memory" "file:s0.sqlite" shard-{1,2,3}/results.sqlite > /dev/null
"$here/dump_tables.sh" "./file:uri.sqlite?mode=memory" | cmp - whole.dump

# The tables the shards were asked for are the merge's: ensemble_stand only when named.
"$here/records.sh" 4 > four.run
for tables in stand,plot stand,ensemble_stand; do
  run4() { "$quarn" run four.run --replicates 3 --reports none -q --tables "$tables" "$@"; }
  run4 -o "t-$tables" --sqlite "t-$tables.sqlite"
  for k in 0 1; do run4 --shard "$k/2" -o "t-$tables-$k" --sqlite "t-$tables-$k/results.sqlite"; done
  "$quarn" merge "t-$tables-merged.sqlite" "t-$tables"-{0,1}/results.sqlite > /dev/null
  "$here/dump_tables.sh" "t-$tables.sqlite" | cmp - <("$here/dump_tables.sh" "t-$tables-merged.sqlite")
  echo "--tables $tables: $(sqlite3 "t-$tables-merged.sqlite" "SELECT count(*) FROM ensemble_stand") ensemble_stand rows, as on one machine"
done

cp merged.sqlite out.keep
if "$quarn" merge merged.sqlite shard-{0,1,2,3}/results.sqlite 2> err.txt || ! grep -q "exists already" err.txt ||
   ! cmp -s merged.sqlite out.keep; then
  echo "FAIL: an existing merged database was not kept"
  fails=1
fi

# A shard killed at its time limit (its run row still says running): the command the merge
# prints runs it again where it ran, and the merge then goes through.
cp shard-2/results.sqlite shard-2.keep
sqlite3 shard-2/results.sqlite "UPDATE run SET status = 'running', exit_status = NULL, shard_sha256 = NULL"
if "$quarn" merge redone.sqlite shard-{0,1,2,3}/results.sqlite 2> err.txt; then
  echo "FAIL: a running shard was merged"
  fails=1
fi
advice=$(grep -A1 "shard-2/results.sqlite is running" err.txt | tail -1)
eval "$advice"
"$quarn" merge redone.sqlite shard-{0,1,2,3}/results.sqlite > /dev/null
"$here/dump_tables.sh" redone.sqlite | cmp - whole.dump
echo "rerun advice worked:$advice"

# Shards damaged at random places: every merge either stops, naming the damaged shard, or gives
# the undamaged result; never other rows.
stopped=0 identical=0
for trial in $(seq 24); do
  k=$((trial % 4))
  rm -rf damaged && mkdir damaged
  for i in 0 1 2 3; do cp "shard-$i/results.sqlite" "damaged/s$i.sqlite"; done
  RANDOM=$trial
  size=$(stat -c %s "damaged/s$k.sqlite")
  for _ in $(seq $((1 + RANDOM % 4))); do
    bytes=""
    for _ in $(seq $((1 + RANDOM % 16))); do bytes+=$(printf '\\%03o' $((RANDOM % 256))); done
    # shellcheck disable=SC2059
    printf "$bytes" | dd of="damaged/s$k.sqlite" bs=1 seek=$(((RANDOM * 32768 + RANDOM) % size)) conv=notrunc status=none
  done
  if "$quarn" merge damaged/merged.sqlite damaged/s{0,1,2,3}.sqlite > /dev/null 2> damaged/err.txt; then
    if ! "$here/dump_tables.sh" damaged/merged.sqlite | cmp -s - whole.dump; then
      echo "FAIL: damage $trial of damaged/s$k.sqlite merged into other rows"
      fails=1
    fi
    identical=$((identical + 1))
  elif ! grep -qF "damaged/s$k.sqlite" damaged/err.txt || [ -e damaged/merged.sqlite ] ||
       compgen -G "damaged/merged.sqlite.*" > /dev/null; then
    echo "FAIL: damage $trial of damaged/s$k.sqlite: the shard is not named or a file is left:"
    cat damaged/err.txt
    fails=1
  else
    stopped=$((stopped + 1))
  fi
done
[ "$stopped" -gt 0 ] || { echo "FAIL: no damage was found"; fails=1; }
echo "24 damaged shards: $stopped merges stopped naming the shard, $identical identical to the undamaged merge"

# Failed units and replicates without stand rows: record 1 (one species, seeds rare) has no stem
# of 0.5 cm in its 10th replicate, record 4 fails in year 1 in every replicate (a yellow birch
# far above its DbhMax). The shards' merge gives the single machine's tables, ensemble_stand
# included, and names the failures as it does.
data=$(cd "$here/../data" && pwd)
{
  awk 'NR <= 19 { if (NR == 2) $4 = 10; if (NR >= 11 && NR <= 18) { $14 = NR == 11 ? 1 : 0; $15 = 0.0025 } print }' \
      "$data/two_plots.run"
  "$here/records.sh" 2 | sed '$d'
  awk 'NR == 16 { $4 = "91.14" } { print }' "$data/small_plot.run"
} > mixed.run
status=0
run=(run mixed.run --replicates 10 --reports none -q)
"$quarn" "${run[@]}" --jobs 3 -o mixed --sqlite mixed.sqlite 2> mixed.err || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: the run with failing units gave exit status $status"; fails=1; }
[ "$(sqlite3 mixed.sqlite "SELECT replicates FROM ensemble_stand WHERE record = 1 LIMIT 1")" = 10 ] ||
  { echo "FAIL: the fixture has no replicate without stand rows"; fails=1; }
[ "$(sqlite3 mixed.sqlite "SELECT count(DISTINCT replicate) FROM stand WHERE record = 1")" = 9 ] ||
  { echo "FAIL: the fixture has no replicate without stand rows"; fails=1; }
for k in 0 1 2; do "$quarn" "${run[@]}" --shard "$k/3" -o "mixed-$k" --sqlite "mixed-$k/results.sqlite" 2> /dev/null || true; done
if ! "$quarn" merge mixed-merged.sqlite mixed-{0,1,2}/results.sqlite > merge.txt 2>&1; then
  echo "FAIL: shards with failed units were not merged:"
  cat merge.txt
  fails=1
fi
"$here/dump_tables.sh" mixed.sqlite > mixed.dump
"$here/dump_tables.sh" mixed-merged.sqlite | cmp - mixed.dump
q="SELECT status, exit_status, json_array_length(failed_units), json_extract(failed_units, '\$[9].replicate') FROM run"
[ "$(sqlite3 mixed-merged.sqlite "$q")" = "$(sqlite3 mixed.sqlite "$q")" ] &&
  [ "$(sqlite3 mixed.sqlite "$q")" = "failed|1|10|10" ] ||
  { echo "FAIL: the merged run row names other failures: $(sqlite3 mixed-merged.sqlite "$q")"; fails=1; }
grep -q "record 4, replicate 10: Error in year 1 of plot 7: tree 12" merge.txt ||
  { echo "FAIL: the merge does not name the failure:"; cat merge.txt; fails=1; }
echo "failed units and bare replicates: merged as on one machine, $(grep -c '^  record' merge.txt) failures named"

# A merge stopped by Ctrl-C leaves nothing, and the next one goes through.
"$here/records.sh" 2 | awk 'NR == 21 { $4 = 3000; $5 = 1 } { print }' > big.run
for k in 0 1; do "$quarn" run big.run --replicates 2 --reports none -q --shard "$k/2" -o "big-$k" --sqlite "big-$k/results.sqlite"; done
"$quarn" merge big.sqlite big-{0,1}/results.sqlite > /dev/null 2> big.err &
merger=$!
for _ in $(seq 1000); do
  compgen -G "big.sqlite.*.part" > /dev/null && break
  sleep 0.01
done
kill -INT "$merger"
status=0
wait "$merger" || status=$?
if [ "$status" -ne 130 ] || [ -e big.sqlite ] || compgen -G "big.sqlite.*" > /dev/null; then
  echo "FAIL: a merge stopped by Ctrl-C: exit $status, left: $(ls big.sqlite* 2> /dev/null)"
  fails=1
fi
"$quarn" merge big.sqlite big-{0,1}/results.sqlite > /dev/null
echo "a merge stopped by Ctrl-C: exit $status, nothing left; merged again: $(sqlite3 big.sqlite "SELECT count(*) FROM tree") tree rows"
exit $fails
