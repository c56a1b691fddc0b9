// Converts between run files and scenarios. A run file is checked by the run's reader first;
// the scenario written is read back and must give the run file's records token for token
// before any file is written. A scenario is read and checked whole before its run file is written.
#include "cli/convert_command.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <system_error>

#include "cli/command_line.h"
#include "cli/input_text.h"
#include "cli/run_input.h"
#include "ensemble/run_records.h"
#include "interventions/convert_interventions.h"
#include "scenario/scenario.h"
#include "scenario/scenario_template.h"
#include "scenario/scenario_writer.h"
#include "state/input_error.h"

namespace {

namespace fs = std::filesystem;

std::string Trimmed(const std::string& s)
{
    // Takes off blanks and line feeds at both ends and keeps those inside: in "\n ab\n" the first
    // kept place is 2 and the last 3, so 3 - 2 + 1 = 2 characters remain. Text of nothing but
    // blanks gives "", which the early return settles before the subtraction.
    const size_t first = s.find_first_not_of(" \n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \n") - first + 1);
}

// Writes every file, after checking that none exists (unless `force`) and every folder can be
// made; "" when done, otherwise the reason (nothing written then, unless a write fails midway).
std::string WriteAll(const std::vector<std::pair<std::string, std::string>>& files, bool force)
{
    // This pass finishes before the first file is opened, so one refused path leaves the other
    // files of the list untouched too.
    for (const auto& [path, bytes] : files) {
        std::error_code ec;
        if (!force && fs::exists(path, ec)) return path + " exists: give --force to replace it";
        // `force` lifts the test for existing files but not this one: a directory is refused
        // either way.
        if (fs::is_directory(path, ec)) return path + " is a directory";
    }
    for (const auto& [path, bytes] : files) {
        std::error_code ec;
        const fs::path parent = fs::path(path).parent_path();
        // The error code is not looked at here; a folder that could not be made shows up below,
        // when the file in it fails to open.
        if (!parent.empty()) fs::create_directories(parent, ec);
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << bytes;
        // Closing flushes what is still buffered, so a write that fails late, as on a full disk,
        // is seen by the test that follows.
        f.close();
        if (!f) return "cannot write " + path;
    }
    return "";
}

int ToScenario(const ConvertOptions& o, const std::string& text, std::ostream& out, std::ostream& err)
{
    // The split is made for its failure message alone; the scenario is built from the tokens that
    // TokensOfRun gives.
    const RunRecords split = SplitRecords(text, o.input);
    if (!split.failure.empty()) {
        err << Trimmed(split.failure) << "\n";
        return 1;
    }
    std::string problem;
    const RunTokens run = TokensOfRun(text, problem);
    if (!problem.empty()) {
        err << "quarn convert: " << o.input << ": " << problem << "\n";
        return 1;
    }
    const fs::path outPath(o.output);
    const fs::path folder = outPath.parent_path();
    std::string libraryName;
    if (!o.library.empty()) {
        std::error_code ec;
        // The scenario names its library relative to its own folder: with output out/a.toml and
        // library lib/sp.csv the name is ../lib/sp.csv. Both paths are made absolute first because
        // lexically_relative compares them element by element. It gives an empty path when there
        // is no relative way, as between two drives, and the library then keeps the path given.
        const fs::path rel = fs::absolute(o.library, ec).lexically_relative(fs::absolute(folder.empty() ? "." : folder, ec));
        libraryName = rel.empty() ? o.library : rel.string();
    }
    // The stem of the output gives the scenario's name, "a" for out/a.toml, and the language goes
    // in as 1 for English or 2 for French.
    const WrittenScenario w = WriteScenario(run, outPath.stem().string(), libraryName, o.lang == "fr" ? 2 : 1,
                                            "Plot records of " + fs::path(o.input).filename().string() +
                                                ", written by quarn convert.");
    if (!w.problem.empty()) {
        err << "quarn convert: " << o.input << ": " << w.problem << "\n";
        return 1;
    }
    // Read back from memory: the scenario must give the run file's records token for token.
    std::map<std::string, std::string> byPath;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, bytes] : w.files) {
        // Normalised here and again in the lookup below, so that two spellings of one path meet on
        // the same key: folder out and name ../lib/sp.csv give lib/sp.csv.
        const std::string path = (folder / name).lexically_normal().string();
        byPath[path] = bytes;
        files.push_back({path, bytes});
    }
    // The scenario goes in last; the closing message relies on this place to tell it from the
    // files that go with it.
    files.push_back({o.output, w.toml});
    // Files the scenario names are served from memory, and a path missing from the map is an
    // error. The reader is never sent to the disk by this callback, so an older file lying there
    // cannot stand in for one that was not produced.
    const Scenario back = ReadScenario(w.toml, o.output, [&](const std::string& p, std::string& why) -> std::optional<std::string> {
        const auto it = byPath.find(fs::path(p).lexically_normal().string());
        if (it == byPath.end()) {
            why = "not written";
            return std::nullopt;
        }
        return it->second;
    });
    // Both runs are turned into text by the same function, so the comparison is between the two
    // sets of records and not with the bytes of the input file.
    if (!back.errors.empty() || RunTextOf(back.run) != RunTextOf(run)) {
        err << "quarn convert: " << o.input << ": the scenario would not give the same records"
            << (back.errors.empty() ? "" : ": " + back.errors[0]) << "\n";
        return 1;
    }
    if (const std::string failure = WriteAll(files, o.force); !failure.empty()) {
        err << "quarn convert: " << failure << "\n";
        return 1;
    }
    out << o.output << ": " << run.records.size() << " plot record" << (run.records.size() == 1 ? "" : "s");
    // Stops before the last entry, the scenario itself. With two files beside it this adds "; with
    // first, second"; with none it adds nothing.
    for (size_t k = 0; k + 1 < files.size(); ++k) out << (k ? ", " : "; with ") << files[k].first;
    out << "\n";
    return 0;
}

// The management rules (TOML) that take the same trees as the intervention file `text`.
int ToManagement(const ConvertOptions& o, const std::string& text, std::ostream& out, std::ostream& err)
{
    // Refused before any conversion, so a misplaced option leaves no output behind.
    if (!o.library.empty()) {
        err << "quarn convert: --species-library applies to a run file converted to a scenario\n";
        return 1;
    }
    std::string toml;
    try {
        toml = ManagementFromInterventions(o.input, text, o.lang == "fr" ? 2 : 1);
    } catch (const RunFailure& e) {
        // The message of a RunFailure is a console line that may carry blanks and line feeds
        // around it, hence the trimming.
        err << Trimmed(e.message) << "\n";
        return 1;
    }
    if (const std::string failure = WriteAll({{o.output, toml}}, o.force); !failure.empty()) {
        err << "quarn convert: " << failure << "\n";
        return 1;
    }
    out << "quarn convert: " << o.output << " written: the management rules of the intervention file " << o.input
        << "\n";
    return 0;
}

}  // namespace

CLI::App* AddConvertCommand(CLI::App& app, ConvertOptions& options)
{
    // The options are bound by reference and filled when the command line is parsed, so `options`
    // must outlive the parsing of `app`.
    CLI::App* cmd = app.add_subcommand(
        "convert", "Convert a run file to a scenario file, a scenario to a run file, or an intervention file to "
                   "management rules.");
    cmd->footer(
        "A run file becomes a scenario (TOML) with one CSV of initial trees per plot beside it, named\n"
        "after the scenario; with --species-library the species of the first plot go to that library\n"
        "and the other plots name only what differs. The scenario keeps every token of the run file:\n"
        "converted back it gives the same records token for token. A scenario (a .toml file) becomes\n"
        "the run file it runs as. An intervention file becomes the management rules (TOML, for\n"
        "--management) that take the same trees, for runs in the language of --lang. Existing files are\n"
        "replaced only with --force.");
    cmd->add_option("INPUT", options.input, "Run file, scenario or intervention file")->required()->type_name("");
    cmd->add_option("-o,--output", options.output, "Scenario or run file to write")->required()->type_name("FILE");
    cmd->add_option("--species-library", options.library, "Species library (CSV) to write with the scenario")
        ->type_name("FILE");
    cmd->add_option("--lang", options.lang,
                    "Language of the species names in the scenario; for an intervention file, of the runs "
                    "whose species names its records use")
        ->type_name("en|fr")
        ->capture_default_str()
        ->check(CLI::IsMember({"en", "fr"}));
    cmd->add_flag("--force", options.force, "Replace existing files");
    return cmd;
}

int ConvertCommand(const ConvertOptions& o, std::ostream& out, std::ostream& err)
{
    // The content of the input decides the direction: a scenario becomes a run file, and other
    // text becomes management rules or a scenario. The result is the exit code, 0 when the output
    // was written and 1 otherwise.
    std::string reason;
    const std::optional<std::string> text = ReadInputText(o.input, &reason);
    if (!text) {
        err << "quarn convert: cannot read " << o.input << ": " << reason << "\n";
        return 1;
    }
    if (!LooksLikeScenario(o.input, *text)) {
        // An intervention file, which no run reads as plot records, becomes management rules.
        const RunRecords split = SplitRecords(*text, o.input);
        // Text that splits into plot records is taken as a run file without trying the
        // intervention check. If it fails to split and fails that check as well, it goes to
        // ToScenario, which reports the splitting failure.
        if ((!split.failure.empty() || split.records.empty()) && CheckInterventionText(o.input, *text).empty()) {
            return ToManagement(o, *text, out, err);
        }
        return ToScenario(o, *text, out, err);
    }
    if (!o.library.empty()) {
        err << "quarn convert: --species-library applies to a run file converted to a scenario\n";
        return 1;
    }
    // Works from the path, not from the text read above, which served to tell the kind of input.
    const RunInput in = PrepareRunInput(o.input, {}, std::nullopt);
    // Warnings are shown before the failure test, so they appear even when the conversion then
    // stops.
    err << in.warnings;
    if (!in.failure.empty() || !in.text) {
        // The failure is printed as it stands, with no prefix or line feed added, unlike the
        // messages made here.
        err << (in.failure.empty() ? "quarn convert: cannot read " + o.input + "\n" : in.failure);
        return 1;
    }
    if (const std::string failure = WriteAll({{o.output, *in.text}}, o.force); !failure.empty()) {
        err << "quarn convert: " << failure << "\n";
        return 1;
    }
    out << o.output << ": the run file of " << o.input << "\n";
    // These options are not in the text just written, so they are listed for the user to pass on
    // by hand; otherwise the run file alone would lose them.
    if (!in.options.empty()) {
        out << "the scenario's options, to give quarn run with it:";
        for (const ScenarioOption& opt : in.options) {
            out << " " << opt.name;
            for (const std::string& v : opt.values) out << " " << v;
        }
        out << "\n";
    }
    return 0;
}

CLI::App* AddNewCommand(CLI::App& app, NewOptions& options)
{
    CLI::App* cmd = app.add_subcommand("new", "Write a commented scenario file to start from.");
    cmd->footer(
        "Writes FILE and its species library FILE_species.csv (the species of the examples), with one\n"
        "plot of the examples and every key explained. `quarn run FILE` runs it as it is.");
    // Not required, unlike the output of `convert`: the default set in NewOptions is used and
    // shown in the help.
    cmd->add_option("-o,--output", options.output, "Scenario to write")->type_name("FILE")->capture_default_str();
    cmd->add_flag("--force", options.force, "Replace existing files");
    return cmd;
}

int NewCommand(const NewOptions& o, std::ostream& out, std::ostream& err)
{
    const fs::path path(o.output);
    // The scenario refers to its library by bare name and the file is put in the same folder:
    // plots/a.toml names a_species.csv, written as plots/a_species.csv.
    const std::string library = path.stem().string() + "_species.csv";
    const std::vector<std::pair<std::string, std::string>> files{
        {o.output, ScenarioTemplate(library)}, {(path.parent_path() / library).string(), TemplateSpeciesLibrary()}};
    // Both files go in one call, so an existing library also keeps the scenario from being written
    // unless --force is given.
    if (const std::string failure = WriteAll(files, o.force); !failure.empty()) {
        err << "quarn new: " << failure << "\n";
        return 1;
    }
    out << o.output << ": a scenario of one plot, with its species library " << files[1].first << "\n";
    return 0;
}
