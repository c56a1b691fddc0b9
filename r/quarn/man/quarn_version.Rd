\name{quarn_version}
\alias{quarn_version}
\title{The version of the QUARN library}
\description{The version of the library the package was built with, as \code{quarn --version} gives it.}
\usage{quarn_version()}
\value{A string.}
\examples{quarn_version()}
