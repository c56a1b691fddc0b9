#!/usr/bin/env python3
"""Morris screening of four parameters with `quarn sweep`, the elementary effects computed here.

Usage: morris_screening.py QUARN RUNFILE WORKDIR [--trajectories N] [--replicates R]

Makes a Morris design (`quarn sweep design make --design morris`) over Sugar maple's growth rate,
its light class, the soil's field capacity and the plot's longitude (which the model never reads),
runs it on the first record of RUNFILE for 100 years with R replicates under common random
numbers, and prints for each factor the mean of the absolute elementary effects (mu*) and their
standard deviation (sigma) on the total basal area at year 100, each effect scaled to the factor's
range. Exit status 1 unless the longitude's effects are all exactly 0 and another factor's are not.
"""
import argparse
import math
import os
import subprocess
import sys

import numpy as np

import sweep_tools

FACTORS = [("Sugar_maple.GrowthRate", 100, 200), ("Sugar_maple.LightClass", 1, 5), ("site.FieldCap", 15, 35),
           ("site.Longitude", -80, -60)]
METRIC = "basal_area@100"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("quarn")
    parser.add_argument("runfile")
    parser.add_argument("workdir")
    parser.add_argument("--trajectories", type=int, default=10)
    parser.add_argument("--replicates", type=int, default=5)
    a = parser.parse_args()
    os.makedirs(a.workdir, exist_ok=True)
    run = sweep_tools.first_record(a.runfile, os.path.join(a.workdir, "first_record.run"))
    bounds = os.path.join(a.workdir, "bounds.txt")
    with open(bounds, "w", encoding="utf-8") as f:
        for name, lower, upper in FACTORS:
            f.write("%s %s %s\n" % (name, lower, upper))
    made = os.path.join(a.workdir, "morris.csv")
    subprocess.run([a.quarn, "sweep", "design", "make", "--design", "morris", "--samples", str(a.trajectories),
                    "--bounds", bounds, "--seed", "3", "-o", made], check=True, stdout=subprocess.DEVNULL)
    # The made design, with 100 years for every row.
    with open(made, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split(",") for line in f if not line.startswith("#")]
    header, rows = rows[0], rows[1:]
    design = sweep_tools.write_design(os.path.join(a.workdir, "design.csv"), header + ["site.nyears"],
                                      [r + ["100"] for r in rows])
    lines = sweep_tools.run_sweep(a.quarn, run, design, os.path.join(a.workdir, "out"), [METRIC], a.replicates, 1)
    y = {row: stats[0][0] for row, stats in sweep_tools.row_means(lines, [METRIC]).items()}
    x = np.array([[float(v) for v in r[1:]] for r in rows])  # the factors, the row's name left out
    k = len(FACTORS)
    effects = [[] for _ in FACTORS]
    for t in range(a.trajectories):
        for step in range(k):
            j = t * (k + 1) + step  # rows j and j + 1 (0-based) differ in one factor
            moved = np.nonzero(x[j + 1] != x[j])[0]
            if len(moved) != 1:
                continue  # an integer factor rounded to the same value on both sides
            i = moved[0]
            span = FACTORS[i][2] - FACTORS[i][1]
            effects[i].append((y[j + 2] - y[j + 1]) / (x[j + 1, i] - x[j, i]) * span)
    print("Morris screening: %d trajectories, %d replicates, %s (m2/ha per factor's range)" %
          (a.trajectories, a.replicates, METRIC))
    print("%-24s %6s %10s %10s" % ("factor", "steps", "mu*", "sigma"))
    for (name, _, _), e in zip(FACTORS, effects):
        e = np.array(e)
        print("%-24s %6d %10.4f %10.4f" % (name, len(e), np.mean(np.abs(e)), np.std(e, ddof=1) if len(e) > 1 else math.nan))
    unread = np.array(effects[3])
    ok = len(unread) > 0 and np.all(unread == 0) and any(np.any(np.array(e) != 0) for e in effects[:3])
    print("the longitude's effects are %s" % ("all exactly 0" if np.all(unread == 0) else "not all 0"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
