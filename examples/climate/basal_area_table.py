#!/usr/bin/env python3
"""Basal area by species (m2/ha) of one plot at years 100, 200 and 300, run beside run.

Usage: basal_area_table.py PLOT DIR [DIR ...]   (each DIR holds a run's basal_area.txt)
Prints a Markdown table: one row per species present in any run, one column per run and year,
then the totals; species below 0.05 m2/ha in every column are left out.
"""
import os
import sys

YEARS = (100, 200, 300)


def read(path, plot):
    ba = {}
    with open(path) as f:
        next(f)
        for line in f:
            cells = [c.strip() for c in line.split("\t")]
            if len(cells) >= 5 and cells[1] == plot and int(cells[0]) in YEARS:
                ba[(cells[3], int(cells[0]))] = float(cells[4])
    return ba


def main():
    plot, dirs = sys.argv[1], sys.argv[2:]
    runs = [(os.path.basename(os.path.normpath(d)), read(os.path.join(d, "basal_area.txt"), plot)) for d in dirs]
    species = sorted({s for _, ba in runs for (s, _) in ba},
                     key=lambda s: -max(ba.get((s, y), 0) for _, ba in runs for y in YEARS))
    head = ["Species"] + [f"{name} {y}" for name, _ in runs for y in YEARS]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for s in species:
        row = [ba.get((s, y), 0.0) for _, ba in runs for y in YEARS]
        if max(row) >= 0.05:
            print(f"| {s} | " + " | ".join(f"{v:.2f}" for v in row) + " |")
    totals = [sum(v for (s, yy), v in ba.items() if yy == y) for _, ba in runs for y in YEARS]
    print("| **Total** | " + " | ".join(f"**{v:.2f}**" for v in totals) + " |")


if __name__ == "__main__":
    main()
