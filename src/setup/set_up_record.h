// The set-up of the model from a plot record: the record's values in the model state, the
// derived species values, the initial trees with their heights and crowns, and their places
// on the plot (which draws random numbers). Reads no file and writes no report.
#pragma once

#include "run_file/plot_record.h"
#include "state/model_state.h"

// Puts the values of the parts of `rec` that were read into `st`, as the reading leaves them:
// the plot, site and normals, the record reset (once the climate group is read), the species
// table with seeds as offered (before rescaling) and the initial trees as read. For a plot too
// large for the tables it sets nmax and stoprun; for the end of the run stoprun.
void LoadRecord(ModelState& st, const PlotRecord& rec);

// The set-up of a whole plot record loaded by LoadRecord: seeds rescaled over the species
// available, then the placement cells, and for a tree list each tree's species, height and
// crown and its place on the plot.
void SetUpRecord(ModelState& st, const PlotRecord& rec);

// The crown of tree i as the set-up gives an initial tree one: width, length (at most its
// height) and base, from the stand's density (stems/ha) and basal area (m2/ha).
void SetInitialCrown(ModelState& st, int i, double density, double basalPerHa);
