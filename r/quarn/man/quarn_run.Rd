\name{quarn_run}
\alias{quarn_run}
\title{Run a whole run file in memory}
\description{
Simulates every record of a run file as \code{quarn run --sqlite} does and returns the rows its
database would hold, with the same table names, columns and types. No file is written.
}
\usage{
quarn_run(source, thinning = NULL, management = NULL, climate = NULL,
          climate_first_year = NULL, warming = 0, precipitation_change = 0,
          trend_from_year = NULL, tables = NULL, tree_every = NULL,
          language = 1L, threads = NULL, replicates = NULL, jobs = NULL,
          rng = NULL, seed = NULL)
}
\arguments{
  \item{source}{the run file's path, its text (a string holding a line feed) or its bytes (a raw vector).}
  \item{thinning}{an intervention file's path (\code{--thin}), or \code{NULL}.}
  \item{management}{a management file's path (\code{--management}, TOML), or \code{NULL}.}
  \item{climate}{a weather series file's path (\code{--climate}), or \code{NULL} for the normals.}
  \item{climate_first_year}{the calendar year of simulated year 1 (\code{--climate-first-year}).}
  \item{warming}{degrees C per 100 years (\code{--warming}).}
  \item{precipitation_change}{percent per 100 years (\code{--precipitation-change}).}
  \item{trend_from_year}{the simulated year the trends start from (\code{--trend-from-year}).}
  \item{tables}{the tables to fill, a character vector or one comma-separated string
    (\code{--tables}); \code{NULL} fills every table.}
  \item{tree_every}{the tree table every this many output years (\code{--tree-every}).}
  \item{language}{1 English, 2 French (\code{--lang}).}
  \item{threads}{threads sharing a plot's per-tree passes (\code{--threads}); results do not depend on it.}
  \item{replicates}{an ensemble: every record simulated this many times, each replicate with its
    own random stream (\code{--replicates}); its tables include \code{ensemble_stand}.}
  \item{jobs}{threads computing the ensemble's units (\code{--jobs}); results do not depend on it.}
  \item{rng}{the uniform generator, \code{"mt19937_64"} (the default with replicates) or \code{"ran2"}.}
  \item{seed}{the seed of the ensemble's random streams (\code{--seed}, default 1), a whole number.}
}
\value{
A named list of data frames, one per table of the database (\code{run}, \code{plot},
\code{species}, \code{stand}, \code{tree}, ...), those not asked for by \code{tables} empty.
Integer columns are integer vectors, real columns numeric, text columns character; NULL is
\code{NA}.
}
\details{
An input the command line would refuse, or a record that fails part way, is an error whose
message is the command line's, naming the file, line, field and token where they apply.
An interrupt (Ctrl-C, Esc) stops the run within about a second.
}
\examples{
run <- system.file("extdata", "southern_quebec.run", package = "quarn")
results <- quarn_run(run, tables = "stand")
head(results$stand)
}
