#!/usr/bin/env python3
"""The variance that common random numbers take out of a sweep's comparisons.

Usage: crn_variance.py QUARN RUNFILE WORKDIR [--replicates N] [--seed S] [--year Y]

Runs `quarn sweep` of RUNFILE twice over two design rows that differ by +5 % in Sugar maple's
growth rate (130 and 136.5, the value of examples/southern_quebec.run and 5 % more): once with
the rows sharing their random streams (the default) and once with --independent-streams. For
every record it prints the mean and the variance of the paired differences (row 2 - row 1, same
replicate) of the total basal area at year Y, and the ratio of the two variances. Exit status 0
when the ratio is at most 0.5 for every record, 1 otherwise (the same seeds give the same
figures on every machine). Only the Python standard library is needed.
"""
import argparse
import csv
import os
import statistics
import subprocess
import sys


def sweep(quarn, runfile, design, out, replicates, seed, year, independent):
    args = [quarn, "sweep", runfile, design, "--replicates", str(replicates), "--seed", str(seed),
            "--reports", "none", "-q", "--force", "-o", out, "--summary", "basal_area@%d" % year]
    if independent:
        args.append("--independent-streams")
    subprocess.run(args, check=True)
    values = {}
    with open(os.path.join(out, "summary.csv"), newline="", encoding="utf-8") as f:
        for line in csv.DictReader(f):
            key = (int(line["record"]), int(line["replicate"]))
            values.setdefault(key, {})[int(line["design_row"])] = float(line["basal_area@%d" % year])
    differences = {}
    for (record, _), rows in sorted(values.items()):
        differences.setdefault(record, []).append(rows[2] - rows[1])
    return differences


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("quarn")
    parser.add_argument("runfile")
    parser.add_argument("workdir")
    parser.add_argument("--replicates", type=int, default=30)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--year", type=int, default=100)
    a = parser.parse_args()
    os.makedirs(a.workdir, exist_ok=True)
    design = os.path.join(a.workdir, "growth_rate.csv")
    with open(design, "w", encoding="utf-8") as f:
        f.write("row,Sugar_maple.GrowthRate\nbase,130\nplus5pct,136.5\n")
    common = sweep(a.quarn, a.runfile, design, os.path.join(a.workdir, "common"), a.replicates, a.seed, a.year, False)
    independent = sweep(a.quarn, a.runfile, design, os.path.join(a.workdir, "independent"), a.replicates, a.seed,
                        a.year, True)
    print("total basal area at year %d (m2/ha), row plus5pct - row base, %d paired replicates, seed %d"
          % (a.year, a.replicates, a.seed))
    print("record  streams      mean diff  variance of diffs")
    worst = 0.0
    for record in sorted(common):
        for name, d in (("common", common[record]), ("independent", independent[record])):
            print("%6d  %-11s  %9.4f  %17.4f" % (record, name, statistics.mean(d), statistics.variance(d)))
        ratio = statistics.variance(common[record]) / statistics.variance(independent[record])
        worst = max(worst, ratio)
        print("%6d  ratio common / independent: %.3f" % (record, ratio))
    ok = worst <= 0.5
    print("common random numbers: variance ratio at most %.3f, %s 0.5" % (worst, "within" if ok else "above"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
