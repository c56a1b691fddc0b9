// The commands of the program's command line, once their options are parsed.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/climate_options.h"
#include "export/export_options.h"

// The program's command line; with no arguments, the seven-line protocol.
int RunCommandLine(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

// `quarn run`: simulate every record of a run file.
struct RunOptions {
    std::string runFile;
    std::string outputDir;      ///< directory of every output ("" for the working directory)
    std::string thinFile;       ///< intervention file ("" for none)
    std::string managementFile; ///< management rules, TOML ("" for none)
    std::string trees = "trees.txt";
    std::string basalArea = "basal_area.txt";
    std::string sizeClasses = "size_classes.txt";
    std::string plots = "plots.txt";
    std::string notes = "notes.txt";
    int lang = 1;               ///< 1 English, 2 French
    bool progress = false;      ///< show the progress line on standard error
    bool quiet = false;         ///< no console lines but errors
    bool force = false;         ///< replace an earlier run's results in the output directory
    int threads = 0;            ///< threads sharing a plot's per-tree passes (0: the default)
    int treesPerRange = 0;      ///< fewest trees of a range of a split pass (0: the pool's own)
    ClimateOptions climate;     ///< weather series and trends (none: the normals)
    ExportOptions exports;      ///< database and CSV files (cli/export_options.cpp)
    std::vector<std::string> commandLine;  ///< the program's arguments, for run.json
    std::optional<std::string> runText;    ///< the text to run when already read (scenario, --record)
    std::vector<std::pair<std::string, std::string>> scenarioFiles;  ///< a scenario's files as read (name, bytes)
    std::vector<int> saveStateYears;  ///< --save-state: the years after which each record's state is saved
    std::string fromState;            ///< --from-state: the saved state to continue ("" for none)
};
// The file --save-state writes for year `year` of record `record`, replicate `replicate`.
std::string SavedStateName(int record, int replicate, int year);
int RunCommand(const RunOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

// `quarn check`: read and set up every record without simulating; one line per plot.
struct CheckOptions {
    std::string runFile;
    std::string thinFile;       ///< intervention file ("" for none)
    std::string managementFile; ///< management rules to check as well
    ClimateOptions climate;     ///< weather series file to check as well, and the trends
    std::optional<std::string> runText;  ///< the text to check when already read (scenario, --record)
};
int CheckCommand(const CheckOptions& options, std::ostream& out, std::ostream& err);

// The report language as the seven-line protocol finds it, from the language file in the
// parent of the working directory; English (1) when there is none.
int DefaultLanguage();

// What the check of an intervention file found.
struct InterventionSummary {
    int blocks = 0;
    int records = 0;
    int englishOnly = 0;  ///< records whose species name is English only
    int frenchOnly = 0;   ///< records whose species name is French only
    std::string text;     ///< the file's bytes as read, for the run to work from
};

// Reads the whole intervention file once, every block as one that applies, before a run or in
// `check`: "" when it is well formed, otherwise the console line of the failure (file, line,
// field and token; a block closed by another marker than "zzz"; a species name of neither
// language, with a hint when it equals `codes[s]` of a species s of the run or the usual code
// of a catalogue species). `summary`, when given, receives the counts and the bytes.
std::string CheckInterventionFile(const std::string& name, InterventionSummary* summary = nullptr,
                                  const std::vector<std::string>& codes = {});
// The same for the file's bytes, already read.
std::string CheckInterventionText(const std::string& name, std::string text, InterventionSummary* summary = nullptr,
                                  const std::vector<std::string>& codes = {});

// The line that tells a run in `lang` (1 English, 2 French) how many records of intervention
// file `name` name their species in the other language only, ending in a line feed; "" when none.
std::string OtherLanguageLine(const std::string& name, const InterventionSummary& summary, int lang);
