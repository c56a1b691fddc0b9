#!/usr/bin/env Rscript
# Twin-experiment calibration in R: Usage: calibrate.R QUARN RUNFILE WORKDIR
#
# The experiment of calibrate_emcee.py: data made by QUARN with Sugar maple's growth rate 1.2 times
# its own (156) on the first record of RUNFILE, 10 replicates of seed 99, and the same Gaussian
# likelihood of the means of Sugar maple's basal area at years 50, 100 and 150 over 10 replicates
# of seed 1. The posterior under a uniform prior on [80, 220] on a grid of 71 growth rates, all of
# them one sweep; then DEoptim's search for the most likely growth rate, a sweep of one row for
# every candidate. Exit status 0 when the grid posterior's 90 % interval covers the true value and its
# median lies within 10 % of it.
suppressPackageStartupMessages(library(DEoptim))
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 3) stop("usage: calibrate.R QUARN RUNFILE WORKDIR")
self <- sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(self), "sweep_tools.R"))
quarn <- args[1]; work <- args[3]
dir.create(work, showWarnings = FALSE, recursive = TRUE)
run <- first_record(args[2], file.path(work, "first_record.run"))
metrics <- c("basal_area.Sugar_maple@50", "basal_area.Sugar_maple@100", "basal_area.Sugar_maple@150")
true <- 1.2 * 130
replicates <- 10

# Means and variances of the metrics over the replicates, one row per growth rate.
simulate <- function(rates, seed) {
  design <- write_design(file.path(work, "design.csv"),
                         list(Sugar_maple.GrowthRate = rates, site.nyears = rep(150, length(rates))))
  s <- run_sweep(quarn, run, design, file.path(work, "out"), metrics, replicates, seed)
  list(mean = sapply(metrics, function(m) tapply(s[[m]], s$design_row, mean)),
       var = sapply(metrics, function(m) tapply(s[[m]], s$design_row, var)))
}
observed <- simulate(true, 99)$mean
log_lik <- function(rates) {
  sim <- simulate(rates, 1)
  m <- matrix(sim$mean, nrow = length(rates)); v <- 2 * pmax(matrix(sim$var, nrow = length(rates)), 1e-6) / replicates
  d <- sweep(m, 2, as.numeric(observed))
  rowSums(-0.5 * (d^2 / v + log(2 * pi * v)))
}

grid <- seq(80, 220, by = 2)
ll <- log_lik(grid)
posterior <- exp(ll - max(ll)); posterior <- posterior / sum(posterior)
cdf <- cumsum(posterior)
quantile_at <- function(p) grid[which(cdf >= p)[1]]
low <- quantile_at(0.05); median <- quantile_at(0.5); high <- quantile_at(0.95)

# DEoptim: a population of 10 candidates, 15 generations, from a fixed seed.
set.seed(2)
fit <- DEoptim(function(g) -log_lik(g), lower = 80, upper = 220,
               control = DEoptim.control(NP = 10, itermax = 15, trace = FALSE, parallelType = 0))
cat(sprintf("twin experiment: Sugar maple's growth rate %.1f, %d replicates\n", true, replicates))
cat(sprintf("grid posterior: median %.1f, 90 %% interval %.1f to %.1f\n", median, low, high))
cat(sprintf("DEoptim: most likely growth rate %.1f\n", fit$optim$bestmem[1]))
ok <- low <= true && true <= high && abs(median - true) <= 0.1 * true
cat(sprintf("the interval %s the true value; the median is %s 10 %% of it\n",
            if (low <= true && true <= high) "covers" else "misses",
            if (abs(median - true) <= 0.1 * true) "within" else "not within"))
quit(status = if (ok) 0 else 1)
