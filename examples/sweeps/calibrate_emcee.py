#!/usr/bin/env python3
"""Twin-experiment calibration with emcee: Sugar maple's growth rate recovered from data QUARN made.

Usage: calibrate_emcee.py QUARN RUNFILE WORKDIR [--walkers W] [--steps N]

The data: the first record of RUNFILE (a bare-ground record) simulated for 150 years with Sugar
maple's growth rate 1.2 times its own (130 in examples/southern_quebec.run: 156), 10 replicates of
seed 99; observed are the means over the replicates of Sugar maple's basal area at years 50, 100
and 150. The model: for a growth rate g, the same means over 10 replicates of seed 1 (the rows of
one sweep share their random numbers, so the means change smoothly with g); the likelihood is
Gaussian in the differences of the means, each with the variance of a difference of two means of
10 (2 s^2 / 10, s^2 the replicates' variance at g). The prior is uniform on [80, 220], the
plausible range of a growth rate. emcee's walkers are evaluated together: every call of the log-probability is one `quarn sweep` with one
design row per walker. Prints the posterior's median and 90 % interval; exit status 0 when the
interval covers the true value and the median lies within 10 % of it.
"""
import argparse
import math
import os
import sys

import emcee
import numpy as np

import sweep_tools

METRICS = ["basal_area.Sugar_maple@50", "basal_area.Sugar_maple@100", "basal_area.Sugar_maple@150"]
OWN = 130.0
TRUE = 1.2 * OWN
PRIOR = (80.0, 220.0)
REPLICATES = 10


class Model:
    def __init__(self, quarn, run, workdir):
        self.quarn, self.run, self.workdir, self.calls = quarn, run, workdir, 0

    def means(self, rates, seed):
        """Mean and variance of every metric for every growth rate, one sweep for all of them."""
        self.calls += 1
        design = sweep_tools.write_design(os.path.join(self.workdir, "design.csv"),
                                          ["Sugar_maple.GrowthRate", "site.nyears"], [[g, 150] for g in rates])
        lines = sweep_tools.run_sweep(self.quarn, self.run, design, os.path.join(self.workdir, "out"), METRICS,
                                      REPLICATES, seed)
        stats = sweep_tools.row_means(lines, METRICS)
        return [stats[r + 1] for r in range(len(rates))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("quarn")
    parser.add_argument("runfile")
    parser.add_argument("workdir")
    parser.add_argument("--walkers", type=int, default=12)
    parser.add_argument("--steps", type=int, default=40)
    a = parser.parse_args()
    os.makedirs(a.workdir, exist_ok=True)
    run = sweep_tools.first_record(a.runfile, os.path.join(a.workdir, "first_record.run"))
    model = Model(a.quarn, run, a.workdir)
    observed = [mean for mean, _ in model.means([TRUE], seed=99)[0]]

    def log_prob(theta):
        g = theta[:, 0]
        inside = (g >= PRIOR[0]) & (g <= PRIOR[1])
        lp = np.full(len(g), -np.inf)
        if inside.any():
            for at, stats in zip(np.nonzero(inside)[0], model.means(list(g[inside]), seed=1)):
                total = 0.0
                for y, (m, var) in zip(observed, stats):
                    v = 2 * max(var, 1e-6) / REPLICATES
                    total -= 0.5 * ((y - m) ** 2 / v + math.log(2 * math.pi * v))
                lp[at] = total
        return lp

    rng = np.random.default_rng(7)
    start = rng.uniform(100, 220, size=(a.walkers, 1))
    sampler = emcee.EnsembleSampler(a.walkers, 1, log_prob, vectorize=True)
    sampler.random_state = np.random.RandomState(11).get_state()  # the same chain on every run
    sampler.run_mcmc(start, a.steps, progress=False)
    samples = sampler.get_chain(discard=a.steps // 2, flat=True)[:, 0]
    low, median, high = np.percentile(samples, [5, 50, 95])
    print("twin experiment: Sugar maple's growth rate %.1f (1.2 x %.0f), %d replicates" % (TRUE, OWN, REPLICATES))
    print("observed means of %s: %s" % (", ".join(METRICS), ", ".join("%.3f" % y for y in observed)))
    print("emcee: %d walkers, %d steps (the first %d discarded), %d sweeps, acceptance %.2f" %
          (a.walkers, a.steps, a.steps // 2, model.calls, np.mean(sampler.acceptance_fraction)))
    print("posterior median %.1f, 90 %% interval %.1f to %.1f" % (median, low, high))
    covered = low <= TRUE <= high
    close = abs(median - TRUE) <= 0.1 * TRUE
    print("the interval %s the true value; the median is %s 10 %% of it" %
          ("covers" if covered else "misses", "within" if close else "not within"))
    return 0 if covered and close else 1


if __name__ == "__main__":
    sys.exit(main())
