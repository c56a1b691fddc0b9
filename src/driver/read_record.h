// One step of the run's record loop: the next record of the run file read, its lines written,
// the model state loaded and set up from it.
#pragma once

#include "run_file/run_file_reader.h"
#include "state/model_state.h"
#include "text_reports/text_reports.h"

// Reads the next record with `reader`, writes the lines of the parts read to `out`'s reports
// and console, and loads them into `st`; a whole plot record is then set up (its set-up year
// is the run control's, driver/year_run.h). A record that fails part way throws its InputError
// or RunFailure once its lines are written. Returns the record read, whose kind says what the
// reading found.
PlotRecord ReadRecord(ModelState& st, RunFileReader& reader, const TextReports& out);
// The same without any line written (`out` null: the library's records), the state loaded and
// set up exactly as above.
PlotRecord ReadRecord(ModelState& st, RunFileReader& reader, const TextReports* out);
