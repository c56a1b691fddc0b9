#!/usr/bin/env bash
# Every table of a results database but `run` (which names the run's time, shard and command),
# as sqlite3 dumps it: two databases of the same results give the same bytes.
set -euo pipefail
for t in $(sqlite3 "$1" "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'run' ORDER BY name"); do
  sqlite3 "$1" ".dump $t"
done
