// A whole run of a run file in memory: every record simulated to its end as `quarn run --sqlite`
// simulates it, and the rows its database would hold returned as tables of the same names,
// columns and types. Nothing is written and no file is opened but the climate series named.
//
//   quarn::RunSettings settings;
//   settings.warming = 2;                       // as --warming 2
//   for (const quarn::ResultTable& t : quarn::RunTables(runFileText, settings)) ...;
//
// Any number of runs can go on at once, one per thread. See docs/analysis.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quarn/simulation.h"

namespace quarn {

// One value of a row: NULL, an integer, a real or UTF-8 text, as the database stores it.
using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;
enum class CellType { integer, real, text };

// One table of the database: its name, its columns (run_id first, as in the database) with
// their declared types, and its rows in the order the run wrote them.
struct ResultTable {
    std::string name;
    std::vector<std::string> columns;
    std::vector<CellType> types;
    std::vector<std::vector<Cell>> rows;
};

// What `quarn run` takes on its command line, for an in-memory run.
struct RunSettings {
    std::string runFileName = "run file";  ///< the run file's name in messages and in the run table
    std::string commandLine = "quarn::RunTables";  ///< the run table's command_line: how the run was asked for
    int language = 1;                      ///< 1 English, 2 French (--lang)
    // An intervention file's text (--thin) and its name; none when the name is empty.
    std::string interventionName;
    std::string interventionText;
    // A management file's text (--management, TOML) and its name; none when the name is empty.
    std::string managementName;
    std::string managementText;
    // The climate options: a series file to read (--climate, "" for none), the calendar year of
    // simulated year 1, the trends per 100 years and the year they start from.
    std::string climateFile;
    std::optional<int> climateFirstYear;
    double warming = 0;              ///< degrees C per 100 years
    double precipitationChange = 0;  ///< percent per 100 years
    int trendFromYear = 1;
    std::vector<std::string> tables;  ///< tables to fill (--tables; empty: every table)
    int treeEvery = 1;                ///< the tree table every this many output years (--tree-every)
    int threads = 1;                  ///< threads sharing a plot's per-tree passes (--threads)
    // An ensemble, as --replicates, --rng, --seed and --jobs make one: every record simulated
    // `replicates` times, each replicate with its own random stream, on `jobs` threads, with the
    // ensemble_stand summary. 0 replicates and 0 jobs: a plain run. `rng` "" is mt19937_64 with
    // replicates, else ran2 (which cannot make replicates).
    int replicates = 0;
    int jobs = 0;
    std::string rng;
    std::uint64_t seed = 1;
};

// Runs the whole run file: every table of the database but ensemble_stand, which only an
// ensemble's tables hold. Throws Error with the lines the command line would print for a run
// file, intervention file, management file or climate series it cannot use, or when a record
// fails part way (the message names the file, line, field and token where they apply).
std::vector<ResultTable> RunTables(const std::string& runFileText, const RunSettings& settings = {});

// Asks every run of RunTables going on in this process to stop, as Ctrl-C stops the command
// line's run: each ends within about a second, throwing Error. ClearStop() lets runs go on again
// (call it once the stopped runs have returned). For a caller that catches the interrupt itself,
// e.g. an interpreter's, while RunTables runs on another thread.
void RequestStop();
void ClearStop();

// Writes tables of RunTables into a new SQLite database at `path`, as `quarn run --sqlite`
// makes one (the same schema, keys and indexes). Throws Error when the file exists already or
// cannot be written, or when a table is not one of the database's.
void WriteSqlite(const std::vector<ResultTable>& tables, const std::string& path);

}  // namespace quarn
