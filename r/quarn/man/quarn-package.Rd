\name{quarn-package}
\alias{quarn-package}
\alias{quarn}
\docType{package}
\title{QUARN: forest plots simulated tree by tree and year by year}
\description{
Runs the QUARN forest gap model from R. \code{\link{quarn_run}} runs every record of a run
file in memory and returns the tables of the program's database; \code{\link{quarn_plot}} sets
up one record and simulates it year by year, with trees removed or planted between years.
The package is built against the QUARN library installed with \code{cmake --install}
(see \code{README.md} in the package's source directory).
}
\seealso{\code{vignette("quarn", package = "quarn")}}
