#!/usr/bin/env python3
"""Basal area by species (m2/ha) of one plot at years 100, 200 and 300, ensemble beside ensemble.

Usage: basal_area_table.py PLOT DB [DB ...]   (each DB the --sqlite database of an ensemble,
                                             named after its run: stationary.db, warming.db ...)
Prints a Markdown table: one row per species whose mean over the replicates reaches 1 m2/ha in
some column, one column per ensemble and year, then the mean total with its 5-95 % band over
the replicates.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from ensemble_db import Ensemble, summary  # noqa: E402

YEARS = (100, 200, 300)
SHOWN = 1.0  # m2/ha: a species enters the table with this mean in one column


def table(plot, paths):
    runs = [(os.path.splitext(os.path.basename(p))[0], Ensemble(p)) for p in paths]
    columns = [(name, ens, ens.record(plot), y) for name, ens in runs for y in YEARS]
    means = {}
    for name, ens, record, year in columns:
        for species in ens.species_present(record):
            values = ens.species_values(record, year, species)
            label = ens.species_name[(record, species)]
            means[(label, name, year)] = sum(values) / len(values)
    species = sorted({s for s, _, _ in means}, key=lambda s: (-max(v for (t, _, _), v in means.items() if t == s), s))
    head = ["Species"] + ["%s %d" % (name, y) for name, _, _, y in columns]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for s in species:
        row = [means.get((s, name, y), 0.0) for name, _, _, y in columns]
        if max(row) >= SHOWN:
            lines.append("| %s | " % s.replace("_", " ") + " | ".join("%.1f" % v for v in row) + " |")
    totals = [summary(ens.totals(record, y)) for _, ens, record, y in columns]
    lines.append("| **Total** (5–95 %) | " + " | ".join("**%.1f** (%.1f–%.1f)" % t for t in totals) + " |")
    replicates = {len(ens.replicates[ens.record(plot)]) for _, ens in runs}
    return lines, replicates


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: basal_area_table.py PLOT DB [DB ...]")
    lines, replicates = table(sys.argv[1], sys.argv[2:])
    print("\n".join(lines))
    print("\nmeans over %s replicates" % "/".join(str(r) for r in sorted(replicates)))


if __name__ == "__main__":
    main()
