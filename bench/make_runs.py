#!/usr/bin/env python3
"""Writes the four benchmark run files into DIR, each derived from the bare-ground record of
examples/southern_quebec.run (its site, climate and 37 species):

  bare_1ha.run        1 ha of bare ground, ShadowHt 982.75 m: room for 9977 trees, 60 years
  bare_400m2.run      the example's 400 m2 of bare ground for 1000 years
  ensemble_400m2.run  200 records (plots 1..200) of the 400 m2 bare ground, 100 years each
  stand_1ha.run       1 ha holding 3000 trees of mixed sizes (a reverse-J diameter distribution
                      of a sugar maple-beech-yellow birch stand, each dbh at most its species'
                      DbhMax), 200 years

Every record writes its stand outputs every 10 years and its traces every 50, as the example.
The tree list is drawn with a fixed linear congruential generator, so the files are the same
on every machine. Usage: bench/make_runs.py DIR
"""
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def base_record():
    """Lines of the example's first record after its header, control and light lines."""
    with open(os.path.join(ROOT, "examples", "southern_quebec.run")) as f:
        lines = f.read().split("\n")
    end = next(i for i, line in enumerate(lines) if line.startswith("101 -999"))
    return lines[:end + 1]


def record(name, plotnum, area, initmode, years, shadow):
    lines = base_record()
    lines[0] = f"{name} {plotnum} 101 {area} 0"
    lines[1] = f"101 0 {initmode} {years} 10 50 0"
    lines[3] = f"101 0.785398 0.5 0.5 {shadow}"
    return lines


def dbh_max():
    """DbhMax (cm) of every species of the base record, by its code."""
    limits = {}
    for line in base_record():
        tokens = line.split()
        if len(tokens) > 4 and tokens[0] == "101" and tokens[1] != "-999" and tokens[-1].isalpha():
            limits[tokens[-1]] = float(tokens[3])
    return limits


def stand_trees(count):
    limits = dbh_max()
    shares = [("ERS", 40), ("HEG", 15), ("BOJ", 12), ("PRU", 8), ("ERR", 8), ("FRA", 5), ("OSV", 4),
              ("EPR", 4), ("ERP", 4)]
    total = sum(w for _, w in shares)
    state = 20261222

    def uniform():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) % 2**64
        return (state >> 11) / 2**53

    lines = []
    for k in range(1, count + 1):
        pick = uniform() * total
        for code, w in shares:
            if pick < w:
                break
            pick -= w
        # Reverse-J diameters, drawn again until at most the species' DbhMax (the height curve
        # falls to 0 m beyond it), so each species keeps the shape, cut at its largest size.
        while True:
            dbh = f"{2 - 11 * math.log(1 - uniform()):.1f}"
            if float(dbh) <= limits[code]:
                break
        lines.append(f"101 {k} {code} {dbh}")
    lines.append("101 0 END -1")
    return lines


def write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\nEND 0\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench/make_runs.py DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "bare_1ha.run"), record("BareGround1ha", 1, 10000, 0, 60, 982.75))
    write(os.path.join(out, "bare_400m2.run"), record("BareGround", 1, 400, 0, 1000, 25))
    ensemble = []
    for plot in range(1, 201):
        ensemble += record(f"Ensemble{plot}", plot, 400, 0, 100, 25)
    write(os.path.join(out, "ensemble_400m2.run"), ensemble)
    write(os.path.join(out, "stand_1ha.run"),
          record("Stand3000", 1, 10000, 1, 200, 982.75) + stand_trees(3000))


if __name__ == "__main__":
    main()
