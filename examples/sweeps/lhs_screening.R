#!/usr/bin/env Rscript
# Screening with a Latin hypercube from the lhs package: Usage: lhs_screening.R QUARN RUNFILE WORKDIR
#
# 40 points of a Latin hypercube (lhs::randomLHS) over Sugar maple's growth rate, its light class,
# the soil's field capacity and the plot's longitude (which the model never reads), run on the first
# record of RUNFILE for 100 years with 3 replicates under common random numbers; prints the
# standardised coefficient of each factor in a linear regression of the mean total basal area at
# year 100, and the partial rank correlations. Exit status 1 unless the design's rows all ran.
suppressPackageStartupMessages(library(lhs))
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 3) stop("usage: lhs_screening.R QUARN RUNFILE WORKDIR")
self <- sub("--file=", "", grep("--file=", commandArgs(FALSE), value = TRUE))
source(file.path(dirname(self), "sweep_tools.R"))
quarn <- args[1]; work <- args[3]
dir.create(work, showWarnings = FALSE, recursive = TRUE)
run <- first_record(args[2], file.path(work, "first_record.run"))

factors <- data.frame(name = c("Sugar_maple.GrowthRate", "Sugar_maple.LightClass", "site.FieldCap", "site.Longitude"),
                      lower = c(100, 1, 15, -80), upper = c(200, 5, 35, -60), integer = c(FALSE, TRUE, FALSE, FALSE))
set.seed(5)
unit <- randomLHS(40, nrow(factors))
values <- list()
for (i in seq_len(nrow(factors))) {
  v <- factors$lower[i] + unit[, i] * (factors$upper[i] - factors$lower[i])
  values[[factors$name[i]]] <- if (factors$integer[i]) round(v) else v
}
values[["site.nyears"]] <- rep(100, 40)
design <- write_design(file.path(work, "design.csv"), values)
s <- run_sweep(quarn, run, design, file.path(work, "out"), "basal_area@100", 3, 1)
y <- tapply(s[["basal_area@100"]], s$design_row, mean)
x <- as.data.frame(values[factors$name])
fit <- lm(scale(y) ~ ., data = as.data.frame(scale(x)))
ranks <- as.data.frame(lapply(cbind(x, y = as.numeric(y)), rank))
prcc <- vapply(factors$name, function(f) {
  others <- setdiff(factors$name, f)
  ry <- resid(lm(ranks$y ~ ., data = ranks[others]))
  rx <- resid(lm(ranks[[f]] ~ ., data = ranks[others]))
  cor(rx, ry)
}, numeric(1))
cat(sprintf("Latin hypercube of %d points, 3 replicates, total basal area at year 100\n", length(y)))
cat(sprintf("%-24s %14s %8s\n", "factor", "standardised", "PRCC"))
coefs <- coef(fit)[-1]
for (i in seq_len(nrow(factors))) cat(sprintf("%-24s %14.3f %8.3f\n", factors$name[i], coefs[i], prcc[i]))
quit(status = if (length(y) == 40 && all(s$status == 0)) 0 else 1)
