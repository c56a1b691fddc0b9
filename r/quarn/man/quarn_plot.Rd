\name{quarn_plot}
\alias{quarn_plot}
\alias{quarn_restore}
\alias{print.quarn_plot}
\title{One plot record simulated year by year}
\description{
Reads and sets up one record of a run file. The returned object's functions simulate years and
look at or change the plot between them.
}
\usage{
quarn_plot(source, record = 1L, language = 1L)
quarn_restore(snapshot, source, language = 1L)
\method{print}{quarn_plot}(x, ...)
}
\arguments{
  \item{source}{the run file's path, its text (a string holding a line feed) or its bytes.}
  \item{record}{the record's position in the run file, from 1.}
  \item{language}{1 English, 2 French: the species names the reader knows.}
  \item{snapshot}{a raw vector made by the plot's \code{save()}.}
  \item{x}{a plot.}
  \item{...}{unused.}
}
\value{
An object of class \code{quarn_plot} with these functions:
\describe{
  \item{\code{step(years = 1)}}{simulates up to \code{years} years (fewer at the record's end)
    and returns how many ran; an interrupt stops it between two years.}
  \item{\code{year()}, \code{years()}, \code{info()}}{the last finished year (0 after the set-up),
    the record's number of years, and both with the plot's name, number, area and species codes.}
  \item{\code{trees()}}{a data frame of the living trees: \code{tree_id}, \code{species},
    \code{code}, \code{x_m}, \code{y_m}, \code{dbh_cm}, \code{height_m}, \code{crown_base_m},
    \code{crown_width_m}, \code{leaf_area_m2}.}
  \item{\code{stand()}}{the stand's stems, basal area, biomass and leaf area index, with a data
    frame of its species.}
  \item{\code{facts()}}{the last year's weather: monthly temperature and rain, degree-days, drought
    index, evapotranspiration, growing season and soil water.}
  \item{\code{remove(ids)}}{removes the trees with these identifiers (all or none).}
  \item{\code{plant(species, x, y, dbh)}}{plants a tree (species number or code) and returns its
    identifier.}
  \item{\code{save()}}{the whole state as a raw vector, for \code{quarn_restore} (and for
    \code{quarn run --from-state}).}
}
\code{quarn_restore} continues a saved plot from the run file it was saved from.
}
\details{
Errors of the model library (a run file it cannot read, an unknown tree, a snapshot of another
run file) are R errors carrying the library's message.
}
\examples{
run <- system.file("extdata", "southern_quebec.run", package = "quarn")
plot <- quarn_plot(run, 2)
plot$step(10)
trees <- plot$trees()
plot$remove(trees$tree_id[which.max(trees$dbh_cm)])
plot$plant("ERS", 5, 5, 1.5)
plot
}
