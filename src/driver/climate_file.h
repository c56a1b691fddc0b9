// The weather series file of a run: CSV with a header row and one row per month given,
//   year,month,temperature_c,precipitation_cm
// or, with series record by record, `record` first (the record's position in the run file,
// from 1). Read whole before the run; the first malformed row stops it.
#pragma once

#include <optional>
#include <string>

#include "climate/climate_series.h"

// Reads the series file `name`. `firstYear`: the calendar year of simulated year 1 when the
// file's years are calendar years; without it they are simulated years (1 or more). `records`:
// the records of the run file, 0 when unknown. Throws RunFailure with the console line
// ("Error in climate file NAME, line N: FIELD must be RULE, found 'TOKEN'", or "cannot read the
// climate file NAME: REASON").
ClimateSeries ReadClimateFile(const std::string& name, std::optional<int> firstYear, int records);
// The same for the file's bytes, already read (`name` for the messages).
ClimateSeries ReadClimateText(const std::string& name, const std::string& text, std::optional<int> firstYear,
                              int records);
