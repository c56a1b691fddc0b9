# QUARN from R: whole runs in memory (quarn_run) and plot records stepped year by year
# (quarn_plot). The compiled half is src/quarn_r.cpp.

read_source <- function(source) {
  if (is.raw(source)) return(list(bytes = source, name = "run file"))
  if (!is.character(source) || length(source) != 1L) stop("source must be a run file's path or text")
  if (grepl("\n", source, fixed = TRUE)) {
    return(list(bytes = charToRaw(enc2utf8(source)), name = "run file"))
  }
  if (!file.exists(source)) stop(sprintf("cannot read the run file %s: No such file or directory", source))
  list(bytes = readBin(source, "raw", file.info(source)$size), name = source)
}

read_named <- function(path, what) {
  if (is.null(path)) return(list(name = NULL, bytes = NULL))
  if (!file.exists(path)) stop(sprintf("cannot read the %s file %s: No such file or directory", what, path))
  list(name = path, bytes = readBin(path, "raw", file.info(path)$size))
}

quarn_version <- function() .quarn_version()

quarn_run <- function(source, thinning = NULL, management = NULL, climate = NULL, climate_first_year = NULL,
                      warming = 0, precipitation_change = 0, trend_from_year = NULL, tables = NULL,
                      tree_every = NULL, language = 1L, threads = NULL, replicates = NULL, jobs = NULL,
                      rng = NULL, seed = NULL) {
  src <- read_source(source)
  thin <- read_named(thinning, "intervention")
  rules <- read_named(management, "management")
  if (is.character(tables) && length(tables) == 1L) tables <- trimws(strsplit(tables, ",", fixed = TRUE)[[1]])
  options <- list(run_file_name = src$name, language = as.integer(language),
                  intervention_name = thin$name, intervention_text = thin$bytes,
                  management_name = rules$name, management_text = rules$bytes,
                  climate = if (is.null(climate)) NULL else path.expand(climate),
                  climate_first_year = climate_first_year, warming = as.numeric(warming),
                  precipitation_change = as.numeric(precipitation_change), trend_from_year = trend_from_year,
                  tables = tables, tree_every = tree_every, threads = threads,
                  replicates = replicates, jobs = jobs, rng = rng, seed = seed)
  .quarn_run(src$bytes, options)
}

new_plot <- function(ptr, bytes) {
  plot <- new.env(parent = emptyenv())
  plot$.ptr <- ptr
  plot$.bytes <- bytes
  info <- function() .quarn_plot_info(plot$.ptr)
  species_number <- function(species) {
    if (is.character(species)) {
      codes <- info()$species
      n <- match(species, codes)
      if (anyNA(n)) stop(sprintf("species '%s' has no line in the record (%s)", species[is.na(n)][1],
                                 paste(codes, collapse = ", ")))
      return(n)
    }
    as.integer(species)
  }
  plot$step <- function(years = 1L) invisible(.quarn_plot_step(plot$.ptr, as.integer(years)))
  plot$year <- function() info()$year
  plot$years <- function() info()$years
  plot$info <- info
  plot$trees <- function() .quarn_plot_trees(plot$.ptr)
  plot$stand <- function() .quarn_plot_stand(plot$.ptr)
  plot$facts <- function() .quarn_plot_weather(plot$.ptr)
  plot$remove <- function(ids) invisible(.quarn_plot_remove(plot$.ptr, as.integer(ids)))
  plot$plant <- function(species, x, y, dbh) {
    .quarn_plot_plant(plot$.ptr, species_number(species), as.numeric(x), as.numeric(y), as.numeric(dbh))
  }
  plot$save <- function() .quarn_plot_save(plot$.ptr)
  class(plot) <- "quarn_plot"
  plot
}

quarn_plot <- function(source, record = 1L, language = 1L) {
  src <- read_source(source)
  new_plot(.quarn_plot_new(src$bytes, as.integer(record), as.integer(language), src$name), src$bytes)
}

quarn_restore <- function(snapshot, source, language = 1L) {
  src <- read_source(source)
  new_plot(.quarn_plot_restore(src$bytes, as.raw(snapshot), as.integer(language)), src$bytes)
}

print.quarn_plot <- function(x, ...) {
  i <- x$info()
  cat(sprintf("<quarn plot '%s' (number %d), record %d, year %d of %d>\n", i$plot_name, i$plot_number,
              i$record, i$year, i$years))
  invisible(x)
}
