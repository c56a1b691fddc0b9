"""Helpers of the sweep recipes: a design written, `quarn sweep` run, its summary read."""
import csv
import os
import subprocess


def first_record(runfile, out):
    """Writes the first plot record of `runfile` alone (a record without a tree list: its lines up
    to the closing species line, whose second token is -999) and the end record to `out`."""
    lines = []
    with open(runfile, encoding="latin-1") as f:
        for line in f:
            lines.append(line)
            words = line.split()
            if len(words) > 1 and words[1] == "-999":
                break
    with open(out, "w", encoding="latin-1") as f:
        f.writelines(lines)
        f.write("END 0\n")
    return out


def write_design(path, names, rows):
    """A design CSV: one column per name, one row per sequence of values (repr: exact decimals)."""
    with open(path, "w", encoding="utf-8") as f:
        f.write(",".join(names) + "\n")
        for row in rows:
            f.write(",".join(v if isinstance(v, str) else repr(float(v)) if not float(v).is_integer() else str(int(v))
                             for v in row) + "\n")
    return path


def run_sweep(quarn, runfile, design, out, metrics, replicates, seed, more=()):
    """Runs the sweep (no text reports) and returns the summary's lines as dictionaries."""
    args = [quarn, "sweep", runfile, design, "--replicates", str(replicates), "--seed", str(seed), "--reports",
            "none", "-q", "--force", "-o", out, "--summary", ",".join(metrics)] + list(more)
    subprocess.run(args, check=True)
    with open(os.path.join(out, "summary.csv"), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def row_means(lines, metrics):
    """The mean and the variance (divisor n - 1) of every metric over the replicates and records of
    each design row: {row: [(mean, variance), ...]}, rows from 1."""
    by_row = {}
    for line in lines:
        by_row.setdefault(int(line["design_row"]), []).append([float(line[m] or "nan") for m in metrics])
    result = {}
    for row, values in by_row.items():
        n = len(values)
        stats = []
        for k in range(len(metrics)):
            xs = [v[k] for v in values]
            mean = sum(xs) / n
            stats.append((mean, sum((x - mean) ** 2 for x in xs) / (n - 1) if n > 1 else 0.0))
        result[row] = stats
    return result
