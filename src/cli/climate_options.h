// The climate options of `quarn run` and `quarn check`: a weather series file and the trends
// of the monthly normals.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "climate/climate_series.h"

namespace CLI {
class App;
}
class ModelState;

struct ClimateOptions {
    std::string file;                ///< --climate: the series file ("" for none)
    std::optional<int> firstYear;    ///< --climate-first-year: calendar year of simulated year 1
    double warming = 0;              ///< --warming: degrees C per 100 years
    double precipitationChange = 0;  ///< --precipitation-change: percent per 100 years
    int trendFromYear = 1;           ///< --trend-from-year: simulated year the trends start from
};

// Adds the climate options to a command.
void AddClimateOptions(CLI::App& command, ClimateOptions& options);

// The series and the trends a run is to use.
struct ClimateInputs {
    std::string fileText;  ///< the series file's bytes, read once ("" for none)
    ClimateSeries series;
    ClimateTrend trend;
    void ApplyTo(ModelState& st) const;
};

// Reads the series file, when one is named, against the records of the run file's bytes
// `runText`, into `inputs`: "" when it is well formed, otherwise the console line of the failure
// (a file that cannot be read: "COMMAND: cannot read the climate file PATH: REASON").
std::string ReadClimateInputs(const ClimateOptions& options, const std::string& runText, ClimateInputs& inputs,
                              const std::string& command = "quarn run");

// After a run with a series of which no month was used: a line on `errors` saying so (most
// likely calendar years given without --climate-first-year). `st` is the run's state, or
// `monthsUsed` the months of the series that every unit of an ensemble used, summed.
void WarnUnusedSeries(const ClimateOptions& options, const ModelState& st, std::ostream& errors);
void WarnUnusedSeries(const ClimateOptions& options, long long monthsUsed, std::ostream& errors);

// `quarn check --climate FILE`: reads the series file; prints "climate file FILE: N months in
// Y years" on `out` and returns 0, or writes the failure to `errors` and returns 1.
int CheckClimateFile(const ClimateOptions& options, const std::string& runText, std::ostream& out,
                     std::ostream& errors);
