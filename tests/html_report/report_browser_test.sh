#!/usr/bin/env bash
# Writes the report of a run's results and opens it in headless Chromium, offline: the page
# must draw every chart as SVG with no error or warning listed on the page, every chart must
# hold marks (counted per chart in the dumped DOM), and a screenshot is left in WORKDIR.
# Usage: report_browser_test.sh QUARN RESULT WORKDIR [--band] [--expect KIND:MARK]...
#        [-- ARG...]
# With --band the test draws a copy of RESULT to which it adds a table ensemble_stand made of
# the stand table as if three replicates had given it, so that the replicates' charts are drawn
# as well. Each --expect names a kind of chart (data-chart) that must draw, in some record, marks
# of that type (rule, line, area, rect, symbol, ...); the ARGs after -- go to quarn report after
# RESULT (more results, --label). Exit 77 (skipped) when there is no chromium, except under CI
# (CI=true), which installs it with tools/install-test-deps.sh.
set -eu
quarn=$1
result=$2
work=$3
shift 3
band=""
expect=()
while [ $# -gt 0 ]; do
  case $1 in
    --band) band=--band; shift ;;
    --expect) expect+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "report_browser_test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
browser=""
for name in chromium chromium-browser; do
  if command -v "$name" > /dev/null; then browser=$(command -v "$name"); break; fi
done
if [ -z "$browser" ]; then
  # Continuous integration installs it: there its absence is a failure.
  if [ "${CI:-}" = true ]; then echo "no chromium under CI: tools/install-test-deps.sh should have installed it"; exit 1; fi
  echo "SKIPPED: no chromium on this machine (tools/install-test-deps.sh installs it)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/profile"
page="$work/report.html"
if [ "$band" = --band ]; then
  cp "$result" "$work/results.db"
  result="$work/results.db"
  python3 - "$result" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("""
CREATE TABLE ensemble_stand AS
  SELECT record, year, species_number, 3 AS replicates,
         basal_area_m2_per_ha AS basal_area_m2_per_ha_mean, 1.0 AS basal_area_m2_per_ha_sd,
         0.8 * basal_area_m2_per_ha AS basal_area_m2_per_ha_p05, basal_area_m2_per_ha AS basal_area_m2_per_ha_p50,
         1.2 * basal_area_m2_per_ha AS basal_area_m2_per_ha_p95,
         stems_per_ha AS stems_per_ha_mean, 1.0 AS stems_per_ha_sd, 0.8 * stems_per_ha AS stems_per_ha_p05,
         stems_per_ha AS stems_per_ha_p50, 1.2 * stems_per_ha AS stems_per_ha_p95
  FROM stand WHERE replicate = 1
  UNION ALL
  SELECT record, year, 0, 3, basal_area_m2_per_ha, 1.0, 0.8 * basal_area_m2_per_ha, basal_area_m2_per_ha,
         1.2 * basal_area_m2_per_ha, stems_per_ha, 1.0, 0.8 * stems_per_ha, stems_per_ha, 1.2 * stems_per_ha
  FROM stand_total WHERE replicate = 1;
""")
db.commit()
PY
fi
"$quarn" report "$result" "$@" -o "$page"

# The page loads nothing: no script, style sheet, image or frame from elsewhere.
python3 - "$page" <<'PY'
import sys
from html.parser import HTMLParser
class Outside(HTMLParser):
    found = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag in ("link", "img", "iframe", "object", "embed") or (tag == "script" and "src" in a):
            self.found.append(self.get_starttag_text())
p = Outside()
p.feed(open(sys.argv[1], encoding="utf-8").read())
if p.found:
    sys.exit("the page loads from elsewhere: " + " ".join(p.found))
PY

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --host-resolver-rules="MAP * ~NOTFOUND" --proxy-server=http://127.0.0.1:9
       --virtual-time-budget=60000 --hide-scrollbars --window-size=1400,1000)
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
timeout 180 "$browser" "${flags[@]}" --dump-dom "file://$(realpath "$page")" > "$work/dom.html" 2> "$work/chromium.log"

# Reads the drawn page: its state, the errors and warnings it listed, the marks of each chart.
height=$(python3 - "$work/dom.html" "$band" "${expect[@]}" <<'PY'
import sys
from html.parser import HTMLParser
class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack = []          # open elements: (tag, chart id, counts children as marks)
        self.charts = {}         # chart id -> marks
        self.types = {}          # chart id -> mark types holding marks
        self.order = []
        self.lists = {"report-errors": [], "report-warnings": []}
        self.status = {}
        self.sections = 0
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        chart = self.stack[-1][1] if self.stack else None
        classes = (a.get("class") or "").split()
        if tag == "div" and "chart" in classes:
            chart = a["id"]
            self.charts[chart] = 0
            self.order.append((chart, a.get("data-chart")))
        if tag == "section":
            self.sections += 1
        if tag == "p" and a.get("id") == "report-status":
            self.status = a
        if chart and self.stack and self.stack[-1][2]:
            self.charts[chart] += 1
            self.types.setdefault(chart, set()).add(self.stack[-1][2])
        marks = tag == "g" and "role-mark" in classes and "mark-group" not in classes
        if marks:
            marks = next((c[5:] for c in classes if c.startswith("mark-")), "mark")
        self.stack.append((tag, chart, marks, a.get("id")))
    def handle_endtag(self, tag):
        while self.stack:
            if self.stack.pop()[0] == tag:
                break
    def handle_data(self, data):
        for entry in self.stack:
            if entry[3] in self.lists and entry[0] == "ul":
                self.lists[entry[3]].append(data)
p = Page()
p.feed(open(sys.argv[1], encoding="utf-8").read())
failed = []
for name, items in p.lists.items():
    if items:
        failed.append(name + ": " + " | ".join(items))
if p.status.get("data-state") != "done":
    failed.append("the page did not finish drawing (state %s)" % p.status.get("data-state"))
elif p.status.get("data-drawn") != p.status.get("data-charts"):
    failed.append("drew %s of %s charts" % (p.status.get("data-drawn"), p.status.get("data-charts")))
if not p.charts:
    failed.append("no chart on the page")
if sys.argv[2] == "--band" and not any(kind.startswith("ensemble_") for _, kind in p.order):
    failed.append("no chart of the replicates")
for wanted in sys.argv[3:]:
    kind, mark = wanted.split(":")
    if not any(k == kind and mark in p.types.get(chart, ()) for chart, k in p.order):
        failed.append("no chart %s draws %s marks" % (kind, mark))
print("marks per chart:", file=sys.stderr)
for chart, kind in p.order:
    print("  %-44s %6d  %s" % (chart, p.charts[chart], " ".join(sorted(p.types.get(chart, ())))), file=sys.stderr)
    if p.charts[chart] == 0:
        failed.append(chart + " holds no marks")
if failed:
    print("\n".join(failed), file=sys.stderr)
    sys.exit(1)
print(int(p.status.get("data-height", "4000")) + 40)
PY
) || { echo "the report did not render cleanly; the page as drawn is $work/dom.html" >&2; exit 1; }

rm -rf "$work/profile" && mkdir "$work/profile"
timeout 180 "$browser" "${flags[@]/--window-size=1400,1000/--window-size=1400,$height}" --screenshot="$work/report.png" \
  "file://$(realpath "$page")" >> "$work/chromium.log" 2>&1
[ -s "$work/report.png" ] || { echo "no screenshot written" >&2; exit 1; }
echo "screenshot: $work/report.png"
