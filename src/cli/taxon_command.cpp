// `quarn species`: prints the definitions of the species parameters, writes the species of one
// record of a run file as a species library (the run file checked by the run's own reader
// first), and checks a library: every error and warning with file, line and column.
#include "cli/taxon_command.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

#include "cli/input_text.h"
#include "driver/run_session.h"
#include "taxon_library/record_taxa.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_parameters.h"

// Drives a whole run without a console: file names come from a list, waits for Return do nothing
// and error text is collected in a string. The callback counts records as the reader sets them up,
// so `nspec` stays -1 when the wanted one is not reached: record 3 of a file with two records
// leaves `records` at 2 and `nspec` at -1.
std::string CheckRunText(const std::string& name, const std::string& text, int record, int& records, int& nspec)
{
    records = 0;
    nspec = -1;
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    // mkdtemp overwrites the six X in place, so `dir` has to be a writable string and holds the
    // real directory name afterwards. /tmp stands in when the system reports no temporary
    // directory.
    std::string dir = ((ec ? std::filesystem::path("/tmp") : tmp) / "quarn-species-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return "cannot create a scratch directory in " + tmp.string();
    RunSession session;
    session.lang = 1;
    const std::string names[] = {name, "trees.txt", "basal_area.txt", "size_classes.txt", "plots.txt", "notes.txt",
                                 "######"};
    size_t next = 0;
    // The first name asked for is the run file, then the others in this order; once the list is
    // used up the answer is an empty string. The lambda refers to locals, which outlive the call
    // of Run below.
    session.nextName = [&]() { return next < std::size(names) ? names[next++] : std::string(); };
    session.waitForReturn = [] {};
    session.outputDir = dir;
    session.readOnly = true;
    // The session gets the bytes already read, so the check and the later SpeciesOfRecord work on
    // the same text even if the file changes on disk in between.
    session.runFileText = text;
    std::ostringstream errors;
    session.errors = &errors;
    // The count is raised before the comparison, which makes `record` count from 1.
    session.onRecord = [&](const ModelState& st) {
        if (++records == record) nspec = st.nspec;
    };
    const int status = session.Run();
    // The directory goes before the status is looked at, so a refused run file leaves nothing
    // behind either. With `ec` passed, a failed removal does not replace the result of the check.
    std::filesystem::remove_all(dir, ec);
    if (status == 0) return "";
    // Messages may start with a line feed and a blank; both ends are trimmed so that the caller
    // can put the text after "file: ". Text that is blank throughout becomes a fixed sentence,
    // because an empty return means success.
    std::string failure = errors.str();
    const size_t first = failure.find_first_not_of(" \n");
    failure = first == std::string::npos ? "the run file is refused" : failure.substr(first);
    while (!failure.empty() && (failure.back() == '\n' || failure.back() == ' ')) failure.pop_back();
    return failure;
}

namespace {

// Each step returns 1 before the next begins, and the output is opened last: a run file that fails
// a check leaves an existing library as it was.
int ExportCommand(const SpeciesOptions& o, std::ostream& out, std::ostream& err)
{
    std::string reason;
    const std::optional<std::string> text = ReadInputText(o.runFile, &reason);
    if (!text) {
        err << "quarn species export: cannot read the run file " << o.runFile << ": " << reason << "\n";
        return 1;
    }
    int records = 0;
    int nspec = -1;
    if (const std::string failure = CheckRunText(o.runFile, *text, o.record, records, nspec); !failure.empty()) {
        err << "quarn species export: " << o.runFile << ": " << failure << "\n";
        return 1;
    }
    // A run stops at a plot too large for the tables: the records after it are never read.
    if (o.record > records) {
        err << "quarn species export: " << o.runFile << ": a run reads " << records << " plot record"
            << (records == 1 ? "" : "s") << ", not a record " << o.record << " (--record " << o.record << ")\n";
        return 1;
    }
    // The species are parsed here a second time, apart from the run's reader, and the two counts
    // must agree before anything is written. `nspec` is no longer -1 at this point, since the
    // record number lies within the records counted.
    const RecordSpecies rec = SpeciesOfRecord(*text, o.record);
    if (!rec.problem.empty() || static_cast<int>(rec.species.size()) != nspec) {
        err << "quarn species export: " << o.runFile << ": record " << o.record << " holds " << nspec
            << " species lines for the run's reader, but "
            << (rec.problem.empty() ? std::to_string(rec.species.size()) + " here" : rec.problem) << "\n";
        return 1;
    }
    // The option accepts en and fr only, so whatever is not fr is English, number 1.
    const int lang = o.lang == "fr" ? 2 : 1;
    const std::string comment = "Species of record " + std::to_string(o.record) + " (" + rec.plotname + ", plot " +
                                std::to_string(rec.plotnum) + ") of " + o.runFile +
                                ", written by quarn species export.\n"
                                "Units, ranges and sources of the columns: quarn species --definitions.";
    const std::string library = WriteSpeciesLibrary(rec.species, lang, comment);
    // The flush comes before the stream is tested, so that a failed write to standard output shows
    // in the exit status.
    if (o.output.empty()) {
        out << library;
        out.flush();
        return out ? 0 : 1;
    }
    std::error_code ec;
    // Compares the files themselves, not their names, so another spelling or a link to the run
    // file is caught too. It has to come before the open, which would empty the file. An output
    // that does not exist yet gives false and an error in `ec`, and the export goes on.
    if (std::filesystem::equivalent(o.output, o.runFile, ec)) {
        err << "quarn species export: the library " << o.output << " would replace the run file; nothing is written\n";
        return 1;
    }
    std::ofstream file(o.output, std::ios::binary | std::ios::trunc);
    file << library;
    // Closing writes out what is still buffered; testing the stream only afterwards also catches a
    // disk that fills up at the end.
    file.close();
    if (!file) {
        err << "quarn species export: cannot write " << o.output << "\n";
        return 1;
    }
    out << o.output << ": " << rec.species.size() << " species of record " << o.record << " (" << rec.plotname
        << ")\n";
    return 0;
}

}  // namespace

// The options are bound by reference and filled in while the command line is parsed, so `options`
// must live at least until then.
CLI::App* AddSpeciesCommand(CLI::App& app, SpeciesOptions& options)
{
    CLI::App* cmd = app.add_subcommand("species", "Species libraries: definitions, export from a run file, check.");
    cmd->footer(
        "A species library is a CSV file with one row per species: its catalogue name (English or\n"
        "French) and every parameter of a run file's species line under its name. --definitions\n"
        "prints each parameter's unit, description, plausible range and limits. See docs/taxon-library.md.");
    cmd->add_flag("--definitions", options.definitions, "Print the definitions of the parameters (CSV)");
    cmd->add_flag("--markdown", options.markdown, "With --definitions: the Markdown table of docs/taxon-library.md");
    // No subcommand is allowed because --definitions works without one; SpeciesCommand reports the
    // case where neither is given.
    cmd->require_subcommand(0, 1);

    CLI::App* exp = cmd->add_subcommand("export", "Write the species of one record of a run file as a library.");
    exp->add_option("RUNFILE", options.runFile, "Run file holding the plot records")->required()->type_name("");
    exp->add_option("--record", options.record, "Record to export, 1 = the first of the file")
        ->type_name("K")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    exp->add_option("-o,--output", options.output, "Library to write (default: standard output)")->type_name("FILE");
    exp->add_option("--lang", options.lang, "Language of the species names")
        ->type_name("en|fr")
        ->check(CLI::IsMember({"en", "fr"}))
        ->capture_default_str();

    CLI::App* check = cmd->add_subcommand("check", "Check a species library.");
    check->footer(
        "Prints every error (exit status 1) and every value outside its plausible range (a warning;\n"
        "exit status 0 when there are only warnings), each with the file, line and column.");
    check->add_option("FILE", options.library, "Species library (CSV)")->required()->type_name("");
    return cmd;
}

// Prints every message before deciding, so one pass shows all problems. Two errors and three
// warnings give five lines on `err`, no summary and status 1; a single warning gives its line, a
// summary ending in "1 warning" and status 0.
int CheckSpeciesLibraryText(const std::string& name, const std::string& text, std::ostream& out, std::ostream& err)
{
    const SpeciesLibrary lib = ReadSpeciesLibrary(text);
    int errors = 0;
    int warnings = 0;
    for (const LibraryMessage& m : lib.messages) {
        err << LibraryMessageLine(name, m) << "\n";
        (m.error ? errors : warnings) += 1;
    }
    err.flush();
    if (errors > 0) return 1;
    out << name << ": " << lib.species.size() << " species, " << warnings << (warnings == 1 ? " warning\n" : " warnings\n");
    out.flush();
    return 0;
}

// Subcommands are looked at before the flag, so with both given the subcommand runs and
// --definitions has no effect. `species` must be the command built by AddSpeciesCommand, as
// get_subcommand throws for a name it does not know.
int SpeciesCommand(const CLI::App& species, const SpeciesOptions& options, std::ostream& out, std::ostream& err)
{
    if (species.get_subcommand("export")->parsed()) return ExportCommand(options, out, err);
    if (species.get_subcommand("check")->parsed()) {
        std::string reason;
        const std::optional<std::string> text = ReadInputText(options.library, &reason);
        if (!text) {
            err << "quarn species check: cannot read " << options.library << ": " << reason << "\n";
            return 1;
        }
        return CheckSpeciesLibraryText(options.library, *text, out, err);
    }
    // --markdown alone does not count as a request: it only picks the format here, and without
    // --definitions the usage message follows.
    if (options.definitions) {
        out << (options.markdown ? DefinitionsMarkdown() : DefinitionsCsv());
        out.flush();
        return 0;
    }
    err << "quarn species: give --definitions, export or check (quarn species --help)\n";
    return 1;
}
