#!/usr/bin/env python3
"""The figures that examples/README.md and the climate example of docs/user-guide.md quote,
computed from ensembles of the examples: the mean and the 5-95 % band over the replicates.

Usage:
  ensemble_figures.py run PROGRAM DEST [--jobs N]   run the ensembles into DEST (seconds)
  ensemble_figures.py print DEST                    print every table
  ensemble_figures.py check DEST FILE...            compare the tables in FILEs with DEST's figures
  ensemble_figures.py update DEST FILE...           write DEST's figures into the FILEs

The ensembles (RUNS below) are 30 replicates of both records of southern_quebec.run: under the
normals, with the selection cuts of thinning.txt, with +3 C per 100 years and with the synthetic
series of climate/. DEST/NAME.db is the --sqlite database of ensemble NAME.

In the documents each table stands between the lines
  <!-- figures NAME: examples/ensemble_figures.py writes this table -->
  <!-- end figures NAME -->
`check` exits 1 when a table differs from what the ensembles give (a change of the model moves
a figure), printing the new table; `update` rewrites it. The text around a table describes it:
read it again after an update.
"""
import difflib
import math
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "climate"))
from basal_area_table import table as species_table  # noqa: E402
from ensemble_db import STEMS, Ensemble, summary  # noqa: E402
from make_synthetic_series import TEMP_MEAN, TEMP_SD  # noqa: E402

REPLICATES = 30
RUN_FILE = os.path.join(HERE, "southern_quebec.run")
RUNS = {
    "stationary": [],
    "thinned": ["--thin", os.path.join(HERE, "thinning.txt")],
    "warming": ["--warming", "3"],
    "series": ["--climate", os.path.join(HERE, "climate", "synthetic_1950_2020.csv"), "--climate-first-year", "1950"],
}
WARMING_C_PER_CENTURY = 3.0
DEGREE_DAY_BASE_C = 5.56
MONTH_DAYS = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)


def run(program, dest, jobs):
    os.makedirs(dest, exist_ok=True)
    for name, options in RUNS.items():
        out, db = os.path.join(dest, name), os.path.join(dest, name + ".db")
        shutil.rmtree(out, ignore_errors=True)
        if os.path.exists(db):
            os.remove(db)
        command = [program, "run", RUN_FILE, "-q", "--no-progress", "-o", out, "--replicates", str(REPLICATES),
                   "--jobs", str(jobs), "--reports", "none", "--sqlite", db,
                   "--tables", "stand,plot,species,climate"] + options
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("%s\nexit status %d\n%s" % (" ".join(command), done.returncode, done.stderr))


def band(values, digits):
    mean, low, high = summary(values)
    return "%.*f (%.*f–%.*f)" % (digits, mean, digits, low, digits, high)


def species_label(name):
    return name.replace("_", " ").lower().replace("american", "American")


def stands(dest):
    """The examples' stands every 50 years, unmanaged and thinned."""
    lines = ["| Record | Year | Basal area, m²/ha: mean (5–95 %%) of %d replicates | Stems/ha: mean (5–95 %%) "
             "| Leading species: share of the mean basal area (replicates it leads) |" % REPLICATES,
             "|---|---|---|---|---|"]
    rows = [("stationary", "BareGround", ""), ("stationary", "NorthernHardwood", ""),
            ("thinned", "NorthernHardwood", ", thinned")]
    for name, plot, label in rows:
        ens = Ensemble(os.path.join(dest, name + ".db"))
        record = ens.record(plot)
        years = [y for y in ens.years(record) if y % 50 == 0 and not (label and y == 0)]
        for year in years:
            leaders = ", ".join("%s %.0f %% (%d)" % (species_label(s), 100 * share, led)
                                for s, share, led in ens.leading(record, year))
            lines.append("| %s%s | %d | %s | %s | %s |" % (plot, label, year, band(ens.totals(record, year), 1),
                                                          band(ens.totals(record, year, STEMS), 0), leaders))
    return lines


def expected_degree_days(shift):
    """Degree-days above the base of months drawn from the normals shifted by `shift` C: the sum of
    E[max(0, T - base)] days over the months, T normal with the month's mean and deviation."""
    total = 0.0
    for mean, sd, days in zip(TEMP_MEAN, TEMP_SD, MONTH_DAYS):
        d = mean + shift - DEGREE_DAY_BASE_C
        z = d / sd
        total += days * (d * 0.5 * (1 + math.erf(z / math.sqrt(2))) + sd * math.exp(-z * z / 2) / math.sqrt(2 * math.pi))
    return total


def degree_days(dest):
    """Mean degree-days of the first and the last ten years of the bare-ground record, in each
    ensemble and as the normals (shifted by the warming) give them."""
    spans = ((1, 10), (291, 300))
    lines = ["| Ensemble | Years 1–10 | Years 291–300 |", "|---|---|---|"]
    for name, label, warming in (("stationary", "stationary", 0.0), ("warming", "`--warming 3`", WARMING_C_PER_CENTURY)):
        ens = Ensemble(os.path.join(dest, name + ".db"))
        record = ens.record("BareGround")
        lines.append("| %s, mean (5–95 %%) of %d replicates | %s |" % (
            label, REPLICATES, " | ".join(band(ens.mean_degree_days(record, a, b), 1) for a, b in spans)))
        # The trend moves year y's means by DT (y - 1) / 100: the span's mean shift.
        shifts = [warming * (sum(range(a, b + 1)) / (b - a + 1) - 1) / 100 for a, b in spans]
        lines.append("| %s, expected from the normals%s | %s |" % (
            label, " shifted by %s C" % " and ".join("%g" % s for s in shifts) if warming else "",
            " | ".join("%.1f" % expected_degree_days(s) for s in shifts)))
    return lines


def climate_basal_area(dest):
    lines, _ = species_table("BareGround", [os.path.join(dest, n + ".db") for n in ("stationary", "warming")])
    return lines


def series(dest):
    """The synthetic series against the normals: the climate of year 50 and the total basal area
    of both records."""
    stationary = Ensemble(os.path.join(dest, "stationary.db"))
    with_series = Ensemble(os.path.join(dest, "series.db"))
    record = stationary.record("BareGround")
    lines = ["| Year 50 of `BareGround` | stationary: mean (5–95 %%) of %d replicates | series (1999) |" % REPLICATES,
             "|---|---|---|"]
    for column, label, digits in ((0, "degree-days", 1), (1, "growing season, days", 0), (2, "dry days", 1)):
        given = sorted(set(with_series.climate_values(record, 50, column)))
        value = "%.*f" % (digits, given[0]) if len(given) == 1 else band(given, digits)
        lines.append("| %s | %s | %s |" % (label, band(stationary.climate_values(record, 50, column), digits), value))
    lines += ["", "| Record | Year | stationary: basal area, m²/ha, mean (5–95 %%) of %d replicates | series |"
              % REPLICATES, "|---|---|---|---|"]
    for plot, years in (("BareGround", (50, 70, 100, 300)), ("NorthernHardwood", (70, 150))):
        record = stationary.record(plot)
        for year in years:
            lines.append("| %s | %d | %s | %s |" % (plot, year, band(stationary.totals(record, year), 1),
                                                    band(with_series.totals(record, year), 1)))
    return lines


BLOCKS = {
    "examples-stands": stands,
    "climate-degree-days": degree_days,
    "climate-basal-area": climate_basal_area,
    "climate-series": series,
}
BLOCK = re.compile(r"^<!-- figures ([\w-]+): [^\n]*-->\n(.*?)^<!-- end figures \1 -->$", re.M | re.S)


def figures(dest):
    # Blank lines around each table, so that it stands apart from the comment lines in any reader.
    return {name: "\n" + "\n".join(make(dest)) + "\n\n" for name, make in BLOCKS.items()}


def check(dest, files, write):
    now = figures(dest)
    seen, failed = set(), False
    for path in files:
        text = open(path, encoding="utf-8").read()
        for m in BLOCK.finditer(text):
            name, old = m.group(1), m.group(2)
            seen.add(name)
            if name not in now:
                print("%s: no table is called %s (known: %s)" % (path, name, ", ".join(now)))
                failed = True
            elif old != now[name] and not write:
                print("%s: the table %s differs from what the ensembles give now:" % (path, name))
                sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), now[name].splitlines(True),
                                                           "quoted", "computed"))
                failed = True
        if write:
            updated = BLOCK.sub(lambda m: text[m.start(0):m.start(2)] + now.get(m.group(1), m.group(2))
                                + text[m.end(2):m.end(0)], text)
            if updated != text:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(updated)
                print("updated " + path)
    for name in sorted(set(now) - seen) if not write else []:
        print("the table %s stands in none of %s" % (name, ", ".join(files)))
        failed = True
    if failed and not write:
        print("\n`%s update DEST FILE...` writes the new figures; then read the text around each table again."
              % os.path.relpath(__file__))
    return 1 if failed else 0


def main(argv):
    usage = __doc__.split("\n\n")[1]
    if len(argv) >= 3 and argv[0] == "run":
        jobs = 4
        if len(argv) == 5 and argv[3] == "--jobs":
            jobs = int(argv[4])
        elif len(argv) != 3:
            sys.exit(usage)
        run(argv[1], argv[2], jobs)
        return 0
    if len(argv) == 2 and argv[0] == "print":
        for name, text in figures(argv[1]).items():
            print("%s\n%s" % (name, text))
        return 0
    if len(argv) >= 3 and argv[0] in ("check", "update"):
        return check(argv[1], argv[2:], argv[0] == "update")
    sys.exit(usage)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
