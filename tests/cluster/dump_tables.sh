#!/usr/bin/env bash
# Every table of a results database but `run` (which names the run's time, shard and command),
# as sqlite3 dumps it but without the run_key column (each run has its own): two databases of
# the same results give the same bytes. Rows come in the table's stored order.
set -euo pipefail
for t in $(sqlite3 "$1" "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'run' ORDER BY name"); do
  cols=$(sqlite3 "$1" "SELECT group_concat('\"' || name || '\"', ', ') FROM pragma_table_info('$t') WHERE name <> 'run_key'")
  order=""
  if sqlite3 "$1" "SELECT rowid FROM \"$t\" LIMIT 0" > /dev/null 2>&1; then order="ORDER BY rowid"; fi
  sqlite3 "$1" ".schema $t"
  sqlite3 -cmd ".mode insert $t" "$1" "SELECT $cols FROM \"$t\" $order"
done
