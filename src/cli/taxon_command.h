// `quarn species`: the definitions of the species parameters, a record's species written as a
// species library, and the check of a library.
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}  // namespace CLI

struct SpeciesOptions {
    bool definitions = false;   ///< print the table of definitions
    bool markdown = false;      ///< ... as the Markdown table of docs/taxon-library.md
    std::string runFile;        ///< export: the run file
    int record = 1;             ///< export: the record, 1 = the first of the file
    std::string output;         ///< export: the library to write ("" for standard output)
    std::string lang = "en";    ///< export: language of the species names
    std::string library;        ///< check: the library to check
};

// Adds `species` and its subcommands `export` and `check` to the program's command line.
CLI::App* AddSpeciesCommand(CLI::App& app, SpeciesOptions& options);

// Runs the parsed `species` command: 0 done (check: only warnings at most), 1 on an error.
int SpeciesCommand(const CLI::App& species, const SpeciesOptions& options, std::ostream& out, std::ostream& err);

// `quarn species check FILE` on the file's bytes already read: the messages on `err`, a summary
// line on `out`; the exit status.
int CheckSpeciesLibraryText(const std::string& name, const std::string& text, std::ostream& out, std::ostream& err);

// Reads and sets up every record of the run file's bytes with the run's reader, the reports
// going to a scratch directory removed afterwards. "" when every record is usable, otherwise
// the failure's console text. `records` receives the number of records set up, `nspec` the
// number of species of record `record`.
std::string CheckRunText(const std::string& name, const std::string& text, int record, int& records, int& nspec);
