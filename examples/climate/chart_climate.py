#!/usr/bin/env python3
"""Charts the climate examples: the synthetic series' yearly mean temperature and precipitation
against the station normals, and the bare-ground plot's total basal area in each ensemble: the
mean over the replicates and its 5-95 % band.

Usage: chart_climate.py DEST [OUT.png]   (DEST as given to run_climate_examples.sh)
"""
import csv
import os
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from ensemble_db import Ensemble, summary  # noqa: E402
from make_synthetic_series import RAIN_MEAN, TEMP_MEAN  # noqa: E402


def series(path):
    temp, rain = defaultdict(float), defaultdict(float)
    with open(path) as f:
        for row in csv.DictReader(f):
            y = int(row["year"])
            temp[y] += float(row["temperature_c"]) / 12
            rain[y] += max(0.0, float(row["precipitation_cm"]))
    return temp, rain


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
        ens = Ensemble(os.path.join(dest, run + ".db"))
        record = ens.record("BareGround")
        ys = ens.years(record)
        band = [summary(ens.totals(record, y)) for y in ys]
        c.fill_between(ys, [b[1] for b in band], [b[2] for b in band], alpha=0.2)
        c.plot(ys, [b[0] for b in band], label=run)
    c.set_xlabel("simulated year")
    c.set_ylabel("basal area, m²/ha")
    c.set_title("BareGround plot: mean and 5-95 % band of the replicates")
    c.legend()
    fig.tight_layout()
    fig.savefig(out, dpi=90)
    print(out)


if __name__ == "__main__":
    main()
