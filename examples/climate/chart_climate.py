#!/usr/bin/env python3
"""Charts the climate examples: the synthetic series' yearly mean temperature and precipitation
against the station normals, and the bare-ground plot's total basal area in each run.

Usage: chart_climate.py DEST [OUT.png]   (DEST as given to run_climate_examples.sh)
"""
import csv
import os
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from make_synthetic_series import RAIN_MEAN, TEMP_MEAN  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def series(path):
    temp, rain = defaultdict(float), defaultdict(float)
    with open(path) as f:
        for row in csv.DictReader(f):
            y = int(row["year"])
            temp[y] += float(row["temperature_c"]) / 12
            rain[y] += max(0.0, float(row["precipitation_cm"]))
    return temp, rain


def total_basal_area(path, plot="BareGround"):
    total = defaultdict(float)
    with open(path) as f:
        next(f)
        for line in f:
            cells = [c.strip() for c in line.split("\t")]
            if len(cells) >= 5 and cells[1] == plot:
                total[int(cells[0])] += float(cells[4])
    return total


def main():
    dest = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(dest, "climate_examples.png")
    temp, rain = series(os.path.join(HERE, "synthetic_1950_2020.csv"))
    fig, (a, b, c) = plt.subplots(3, 1, figsize=(8, 9))
    years = sorted(temp)
    a.plot(years, [temp[y] for y in years], label="synthetic series")
    a.axhline(sum(TEMP_MEAN) / 12, color="grey", ls="--", label="normals")
    a.set_ylabel("yearly mean, °C")
    a.set_title("SYNTHETIC series 1950-2020 (simulated years 1-71)")
    a.legend()
    b.plot(years, [rain[y] for y in years], label="synthetic series")
    b.axhline(sum(RAIN_MEAN), color="grey", ls="--", label="normals")
    b.set_ylabel("precipitation, cm/year")
    b.legend()
    for run in ("stationary", "warming", "series"):
        ba = total_basal_area(os.path.join(dest, run, "basal_area.txt"))
        ys = sorted(ba)
        c.plot(ys, [ba[y] for y in ys], label=run)
    c.set_xlabel("simulated year")
    c.set_ylabel("basal area, m²/ha")
    c.set_title("BareGround plot")
    c.legend()
    fig.tight_layout()
    fig.savefig(out, dpi=90)
    print(out)


if __name__ == "__main__":
    main()
