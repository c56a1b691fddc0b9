# Helpers of the R sweep recipes: the first record of a run file, a design written, `quarn sweep`
# run and its summary read.

first_record <- function(runfile, out) {
  lines <- readLines(runfile, encoding = "latin1", warn = FALSE)
  words <- strsplit(trimws(lines), "[[:space:]]+")
  last <- which(vapply(words, function(w) length(w) > 1 && w[2] == "-999", logical(1)))[1]
  writeLines(c(lines[seq_len(last)], "END 0"), out, useBytes = TRUE)
  out
}

write_design <- function(path, values) {
  # Values as the shortest decimals that read back exactly (15 to 17 significant digits).
  cells <- lapply(values, function(v) vapply(v, function(x) {
    for (d in 15:17) if (as.numeric(s <- formatC(x, digits = d, format = "g")) == x) return(trimws(s))
    trimws(formatC(x, digits = 17, format = "g"))
  }, character(1)))
  lines <- c(paste(names(values), collapse = ","), do.call(paste, c(cells, sep = ",")))
  writeLines(lines, path)
  path
}

run_sweep <- function(quarn, runfile, design, out, metrics, replicates, seed) {
  args <- c("sweep", runfile, design, "--replicates", replicates, "--seed", seed, "--reports", "none", "-q",
            "--force", "-o", out, "--summary", paste(metrics, collapse = ","))
  status <- system2(quarn, args)
  if (status != 0) stop("quarn sweep failed with status ", status)
  read.csv(file.path(out, "summary.csv"), check.names = FALSE)
}
