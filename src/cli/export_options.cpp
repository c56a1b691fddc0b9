// --sqlite FILE, --csv DIR, --tables LIST and --tree-every N of `quarn run`, and the run
// table's facts the front end knows: identifier, times, command line and input digests.
#include "cli/export_options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <ctime>
#include <ostream>

#include "cli/run_record.h"
#include "cli/sha256.h"
#include "cli/whole_number_option.h"
#include "export/schema.h"
#include "export/shell_word.h"
#include "state/input_error.h"

namespace {


}  // namespace

// CLI11 keeps references to the fields of `options` and fills them while parsing, so `options` has
// to outlive the parse.
void AddExportOptions(CLI::App& run, ExportOptions& options, int argc, char** argv)
{
    // Quoting each argument before joining keeps the boundaries between arguments. The text is
    // appended, so a second call on the same `options` would add the line again.
    for (int k = 0; k < argc; ++k) options.commandLine += (k ? " " : "") + ShellQuoted(argv[k]);
    run.add_option("--sqlite", options.sqlite, "Also write every result into this SQLite database (a new file)")
        ->type_name("FILE");
    run.add_option("--csv", options.csvDir, "Also write every result as DIR/<table>.csv (created if missing)")
        ->type_name("DIR");
    // The value is split at its commas before the check, which therefore sees one table name at a
    // time; an empty string from it means the name is accepted.
    run.add_option("--tables", options.tables, "Tables to fill, comma-separated (default: all); see docs/database.md")
        ->type_name("LIST")
        ->delimiter(',')
        ->check(CLI::Validator(
            [](std::string& v) { return TableNamed(v) ? std::string() : "no table is named " + v; }, "", "table"));
    run.add_option("--tree-every", options.treeEvery, "The tree table every N output years, 1 to 1000000 (default: 1)")
        ->type_name("N")
        ->check(WholeNumber(1, 1000000));
}

// The digests are taken from the texts already in memory, not from the files again, so they
// describe the bytes the run worked from.
std::unique_ptr<RunExport> StartRunExport(const RunOptions& options, const std::string& runId, const InputTexts& texts,
                                          std::ostream& err, const std::function<void(RunInfo&)>& streams)
{
    RunInfo info;
    info.startedUtc = UtcNow();
    info.runId = runId;
    info.commandLine = options.exports.commandLine;
    info.runFile = options.runFile;
    info.runFileSha256 = Sha256Hex(texts.run);
    info.interventionFile = options.thinFile;
    if (texts.intervention) info.interventionFileSha256 = Sha256Hex(*texts.intervention);
    info.lang = options.lang;
    info.climateFile = options.climate.file;
    // `texts.climate` is a plain reference and cannot show absence, so the file name decides; a
    // climate file that is given but empty still gets a digest.
    if (!options.climate.file.empty()) info.climateFileSha256 = Sha256Hex(texts.climate);
    info.climateFirstYear = options.climate.firstYear;
    info.warming = options.climate.warming;
    info.precipitationChange = options.climate.precipitationChange;
    info.trendFromYear = options.climate.trendFromYear;
    // Called last, so the callback can also replace facts set above.
    if (streams) streams(info);
    try {
        return std::make_unique<RunExport>(options.exports, std::move(info));
    } catch (const RunFailure& e) {
        err << e.message;
        return nullptr;
    }
}

// Null here means there is no export and `status` passes through; null from StartRunExport means a
// failed start. With an exporter, the result of Finish becomes the exit status.
int FinishRunExport(RunExport* exporter, int status, std::ostream& err)
{
    return exporter == nullptr ? status : exporter->Finish(status, UtcNow(), err);
}
