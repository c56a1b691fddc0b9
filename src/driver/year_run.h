// The run control of a record: the set-up's outputs (year 0) and each simulated year, every
// step followed by the text reports its facts give and the rows it is due, in the model's
// fixed order. A step stopped part way (an error, a stop request) still has its reports written
// as far as it went before the stop goes on.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "driver/run_rows.h"
#include "state/model_state.h"
#include "text_reports/text_reports.h"

// The intervention file of the run: its name ("######" for none: no intervention applies) and,
// when the command line read it once before the run, its bytes, which are read instead of the
// file; a species name in them written in UTF-8 matches like its ISO 8859-1 form.
struct InterventionSource {
    std::string fileName = "######";
    std::optional<std::string> text;
    bool Named() const { return fileName != "######"; }
};

// Where the outputs of the steps go: the reports and the console, the database and CSV rows
// (null: none), and the input that answers the prompt for a missing intervention file (null:
// none).
struct YearOutputs {
    const TextReports& reports;
    RunRows* rows = nullptr;
    std::istream* input = nullptr;
    // The intervention file (null: none); the prompt for a missing file may rename it.
    InterventionSource* interventions = nullptr;
    // false: no text report and no console line is written (the library's years); the rows
    // are still handed to `rows`.
    bool writeReports = true;
};

// The steps of a year, in the model's order; stand_output and stand_summary are outputs only.
enum class YearStep { climate, mortality, growth, regeneration, canopy, stand_output, stand_summary, thinning, management };

// One step of the year on `st`, then the text reports of its facts and the rows it is due.
// The step's part of st.facts is replaced.
void RunStep(ModelState& st, YearStep step, const YearOutputs& out);

// The random stream's trace (plot 245) to TempOut.txt, as far as it goes.
void WriteRandomTrace(ModelState& st, const TextReports& reports);

// The set-up outputs of a record whose initial trees were placed (kyr 0; a record from bare
// ground has none): the interventions due at year 0, the light profile and the stand.
void RunSetUpYear(ModelState& st, const YearOutputs& out);

// One simulated year kyr of the plot.
void RunYear(ModelState& st, const YearOutputs& out);
