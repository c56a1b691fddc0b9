// The climate options: parsed with the command's other options, the series file read whole
// before anything is written.
#include "cli/climate_options.h"
#include "cli/input_text.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <set>
#include <string>

#include "cli/progress.h"
#include "cli/whole_number_option.h"
#include "driver/climate_file.h"
#include "driver/output_guard.h"
#include "driver/token_reader.h"
#include "state/input_error.h"
#include "state/model_state.h"

namespace {

// A rate as the run file writes its reals: a plain finite decimal number.
CLI::Validator Rate()
{
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // to show, so the lambda returns the message itself.
    return CLI::Validator(
        [](std::string& v) {
            return ParseReal(v) ? std::string() : "must be a finite decimal number, not " + v;
        },
        "", "rate");
}

}  // namespace

void AddClimateOptions(CLI::App& command, ClimateOptions& options)
{
    CLI::Option* file =
        command
            .add_option("--climate", options.file, "Monthly weather series (CSV) given instead of the draws")
            ->type_name("FILE");
    // The needs(file) link makes the parse fail when a first year is given without --climate, as
    // the year only places a series in the calendar.
    command
        .add_option("--climate-first-year", options.firstYear,
                    "Calendar year of simulated year 1 (the series in calendar years)")
        ->type_name("Y")
        ->check(WholeNumber(-1000000, 1000000))
        ->needs(file);
    // Neither trend is tied to --climate: the trends can be given with or without a series file.
    command
        .add_option("--warming", options.warming,
                    "Trend of the temperature means, degrees C per 100 years (default: 0)")
        ->type_name("DT")
        ->check(Rate());
    command
        .add_option("--precipitation-change", options.precipitationChange,
                    "Trend of the precipitation means, percent per 100 years (default: 0)")
        ->type_name("P")
        ->check(Rate());
    command
        .add_option("--trend-from-year", options.trendFromYear,
                    "Simulated year the trends start from, 1 or more (default: 1)")
        ->type_name("Y")
        ->check(WholeNumber(1, 1000000000));
}

void ClimateInputs::ApplyTo(ModelState& st) const
{
    // Copies rather than moves, so one ClimateInputs can be applied to several states.
    st.climateSeries = series;
    st.climateTrend = trend;
}

std::string ReadClimateInputs(const ClimateOptions& options, const std::string& runText, ClimateInputs& inputs,
                              const std::string& command)
{
    // Set before the early return below, so that the trends reach the caller even when no series
    // file is named.
    inputs.trend = ClimateTrend{options.warming, options.precipitationChange, options.trendFromYear};
    if (options.file.empty()) return "";
    std::string reason;
    std::optional<std::string> text = ReadInputText(options.file, &reason);
    if (!text) return command + ": cannot read the climate file " + ShownPath(options.file) + ": " + reason + "\n";
    inputs.fileText = std::move(*text);
    try {
        // A malformed series arrives as a RunFailure, turned here into the returned message. The
        // record count of the run text is passed along, so runText must be the same bytes the run
        // will use.
        inputs.series = ReadClimateText(options.file, inputs.fileText, options.firstYear, CountRecordsInText(runText));
    } catch (const RunFailure& e) {
        return e.message;
    }
    return "";
}

int CheckClimateFile(const ClimateOptions& options, const std::string& runText, std::ostream& out,
                     std::ostream& errors)
{
    ClimateInputs inputs;
    const std::string failure = ReadClimateInputs(options, runText, inputs, "quarn check");
    if (!failure.empty()) {
        errors << failure;
        return 1;
    }
    // Months are counted one by one, but years and records go through sets, as the same year can
    // be given for several records. Two records with the same two full years make 48 months in 2
    // years for 2 records.
    size_t months = 0;
    std::set<int> years;
    std::set<int> records;
    for (const auto& [key, given] : inputs.series.years) {
        records.insert(key.first);
        years.insert(key.second);
        // A year may have gaps: only the months that hold a value count.
        for (const auto& month : given) months += month ? 1 : 0;
    }
    out << "climate file " << options.file << ": " << months << (months == 1 ? " month in " : " months in ")
        << years.size() << (years.size() == 1 ? " year" : " years");
    // The set is sorted, so its first and last elements are the earliest and latest year. The test
    // for empty must come first, as an empty set has no element to dereference.
    if (!years.empty()) out << " (" << *years.begin() << " to " << *years.rbegin() << ")";
    if (inputs.series.perRecord) {
        out << " for " << records.size() << (records.size() == 1 ? " record" : " records");
    }
    out << "\n";
    return 0;
}

void WarnUnusedSeries(const ClimateOptions& options, const ModelState& st, std::ostream& errors)
{
    WarnUnusedSeries(options, st.seriesMonthsUsed, errors);
}

void WarnUnusedSeries(const ClimateOptions& options, long long monthsUsed, std::ostream& errors)
{
    // Silent without a series file, and as soon as one month of it was used.
    if (options.file.empty() || monthsUsed > 0) return;
    errors
        << "\nquarn run: no month of the climate file " << options.file << " fell within the simulated years"
        << (options.firstYear
                ? " (simulated year 1 was " + std::to_string(*options.firstYear) + ")"
                : " (its years were read as simulated years: give --climate-first-year for calendar years)");
}
