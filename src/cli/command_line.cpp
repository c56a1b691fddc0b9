// The program's command line: `quarn run`, `quarn check`, --help and --version, parsed with
// CLI11. With no arguments at all the seven-line protocol runs, exactly as before.
#include "cli/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli/ensemble_options.h"
#include "cli/export_options.h"
#include "cli/merge_command.h"
#include "cli/run_input.h"
#include "cli/taxon_command.h"
#include "cli/sweep_command.h"
#include "cli/whole_number_option.h"
#include "driver/run_driver.h"
#include "ensemble/worker_pool.h"
#include "html_report/report.h"

#ifndef QUARN_VERSION
// Lets the file compile when the build does not define the version; --version then prints "quarn
// unknown".
#define QUARN_VERSION "unknown"
#endif

int DefaultLanguage()
{
    // getcwd fails with ERANGE when the path does not fit, so the buffer doubles from 4096 bytes
    // until it does. Any other error, such as a working directory that has been removed, gives up
    // and settles for English (1).
    std::vector<char> buf(4096);
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return 1;
        buf.resize(buf.size() * 2);
    }
    const std::string cwd = buf.data();
    const size_t slash = cwd.rfind('/');
    // Keeps the parent with its slash, so the file name can be appended directly: /data/plots/run
    // gives /data/plots/, and /run gives /. In the root directory itself the only slash is at
    // position 0, and the prefix is / again.
    const std::string prefix = slash == std::string::npos ? cwd.substr(0, 1) : cwd.substr(0, slash + 1);
    std::ifstream langFile(prefix + "$Language_TERVALO.txt");
    // A file that is missing or cannot be opened means English, but one that opens is held to its
    // first word.
    if (!langFile) return 1;
    std::string LangWord;
    langFile >> LangWord;
    // The comparison is exact: any first word but "English", such as "english", selects French
    // (2), and so does an empty file.
    return LangWord == "English" ? 1 : 2;
}

namespace {

constexpr const char* kFooter =
    "Without arguments, quarn keeps its original protocol: it reads seven file names from\n"
    "standard input (run file, tree list, basal area, size classes, plot list, plot notes,\n"
    "intervention file or ######) and takes the report language from the file\n"
    "$Language_TERVALO.txt in the parent of the working directory.\n"
    "\n"
    "Examples:\n"
    "  quarn run examples/southern_quebec.run -o out/unmanaged\n"
    "  quarn run examples/southern_quebec.run --thin examples/thinning.txt --lang fr -o out/fr\n"
    "  quarn check examples/southern_quebec.run\n"
    "\n"
    "Exit status: 0 done, 1 failure, 130 or 143 interrupted (Ctrl-C or SIGTERM: the run stops\n"
    "within about a second and the results hold every finished year, none of the one under way).\n"
    "\n"
    "The run-file and intervention-file formats and every output file are described in\n"
    "docs/user-guide.md (installed as share/doc/quarn/user-guide.md).";

// Threads of a single run: the default gains on a large plot and costs nothing on a small one
// (a plot too small to gain is never split); more than the most is never useful.
constexpr int kDefaultRunThreads = 4;
// Upper bound of the range check on --threads; a larger number is refused at parsing, not lowered.
constexpr int kMaxRunThreads = 64;

constexpr const char* kRunFooter =
    "Every output goes to the output directory: the five result files named above and the\n"
    "fixed-name reports Echo.txt, Print.txt, Punch.txt, Log.txt, LogExcel.txt, LogLeafArea.txt,\n"
    "Profile.txt, Tracer.txt, Regen.txt, TempOut.txt and Ndead_Trees.txt, with console.txt (the\n"
    "console lines), run.json (the record of the run) and the lock .quarn-lock. A result name\n"
    "that is an absolute path is used as it is; no output may be an input or another output.\n"
    "RUNFILE and the --thin file, when relative, are taken from the current directory, and read\n"
    "once at the start. Errors go to standard error. A scenario file may give options in its\n"
    "[outputs], [climate], [management] and [ensemble] tables; the command line overrides them.";

// "" when the run keeps a result and fills only tables that exist in its mode, otherwise the
// refusal, given before anything runs.
std::string ModeRefusal(const CLI::App& runCmd, const RunOptions& run, const EnsembleOptions& ensemble)
{
    // The checks run from the broadest to the narrowest: first whether any table output was
    // requested at all, then whether the requested tables suit a single run. The first refusal
    // found is the one returned.
    const ExportOptions& exports = run.exports;
    if (!exports.Requested()) {
        // Only an ensemble can end up without results this way, as the reports setting belongs to
        // the ensemble options.
        if (ensemble.Active() && ensemble.reports == "none") {
            return "quarn run: --reports none without --sqlite or --csv would keep no result of the run: give "
                   "--sqlite FILE or --csv DIR, or leave out --reports none";
        }
        // Counts what was given rather than looking at the values, so the defaults of these
        // options never cause a refusal. An option that a scenario supplied counts too, since it
        // went through the second parse.
        for (const char* option : {"--tables", "--tree-every"}) {
            if (runCmd.count(option) > 0) {
                return std::string("quarn run: ") + option + " applies to the database and CSV tables: give --sqlite "
                       "FILE or --csv DIR as well";
            }
        }
    }
    // Reached with or without table output, but a --tables given without it has already been
    // refused above.
    if (!ensemble.Active()) {
        for (const std::string& table : exports.tables) {
            if (table == "ensemble_stand") {
                return "quarn run: the table ensemble_stand summarises the replicates of an ensemble, and this run "
                       "has none: give --replicates N, or leave ensemble_stand out of --tables";
            }
        }
    }
    return "";
}

// Adds --record and --years to `cmd`.
void AddRecordOptions(CLI::App& cmd, std::vector<std::string>& records, std::optional<int>& years)
{
    // CLI11 would otherwise let a vector option take all the words that follow it. With one value
    // per --record, "--record 12 stand.run" leaves stand.run to be the RUNFILE, and a second plot
    // needs a second --record.
    cmd.add_option("--record", records, "Only the plot records of this name or plot number (repeatable)")
        ->type_name("NAME|NUMBER")
        ->allow_extra_args(false);
    // The validator looks only at a leading minus sign, to give a clearer message: "-5" is refused
    // here and "0" passes. Text that is no number passes it too, and fails when CLI11 converts it
    // to an int.
    cmd.add_option("--years", years, "Years to simulate in every record, in place of the record's own")
        ->type_name("N")
        ->check(CLI::Validator(
            [](std::string& v) { return v.rfind('-', 0) == 0 ? "must be 0 or more, not " + v : std::string(); }, "",
            "years"));
}

// Reads the run file or scenario of `cmd`; a scenario's options that the command line does not
// give are added to `args` (the command line, in order) for a second parse. A check also says
// how each plot takes its species from a library. False, with the messages written, when the
// input cannot be used.
bool PrepareInput(CLI::App& cmd, const std::string& path, const std::vector<std::string>& records,
                  const std::optional<int>& years, bool check, std::optional<std::string>& text,
                  std::vector<std::pair<std::string, std::string>>* files, std::vector<std::string>& args,
                  std::ostream& out, std::ostream& err)
{
    RunInput input = PrepareRunInput(path, records, years);
    // Written before the failure is looked at, so warnings show even when the input is then
    // refused.
    err << input.warnings;
    if (check && input.failure.empty()) out << input.libraryUse;
    if (!input.failure.empty()) {
        err << input.failure;
        return false;
    }
    text = std::move(input.text);
    // A check passes a null pointer here, as it has no use for the scenario's files.
    if (files) *files = std::move(input.files);
    for (const ScenarioOption& o : input.options) {
        // Must come before the count below: CLI11 throws when asked to count an option that the
        // command does not define, and check defines fewer options than run.
        if (check && !o.forCheck) continue;
        if (cmd.count(o.name) > 0) continue;  // the command line wins
        // The two flags are opposites under different names, so one on the command line must
        // silence both in the scenario. Otherwise --no-progress typed by the user and --progress
        // from the scenario would both be set, and the scenario's would win, since RunCommandLine
        // tests progressOn first.
        if ((o.name == "--progress" || o.name == "--no-progress") && cmd.count("--progress") + cmd.count("--no-progress") > 0) {
            continue;
        }
        // Laid out as on a command line: the name, then each value as a word of its own.
        args.push_back(o.name);
        args.insert(args.end(), o.values.begin(), o.values.end());
    }
    return true;
}

}  // namespace

int RunCommandLine(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    // Has to come before CLI11 sees the arguments, because require_subcommand(1) would refuse an
    // empty command line.
    if (argc <= 1) return RunProgram(in, out);

    CLI::App app{"QUARN simulates forest plots tree by tree and year by year.", "quarn"};
    // CLI11 reports --version, like --help, by throwing a ParseError whose exit code is 0, so both
    // leave through the catch block below.
    app.set_version_flag("--version", std::string("quarn ") + QUARN_VERSION);
    app.footer(kFooter);
    app.require_subcommand(1);
    app.get_formatter()->column_width(40);

    // CLI11 keeps references to the fields and variables bound from here on and writes to them
    // during each parse. They must therefore stay in place until the last parse is done.
    RunOptions run;
    // Kept as text, so that empty can mean that no language was given; run.lang is worked out only
    // after parsing.
    std::string lang;
    CLI::App* runCmd = app.add_subcommand("run", "Simulate every plot record of a run file.");
    runCmd->footer(kRunFooter);
    runCmd->add_option("RUNFILE", run.runFile, "Run file holding the plot records, or a scenario file (.toml)")
        ->required()
        ->type_name("");
    runCmd->add_option("-o,--output-dir", run.outputDir, "Directory of every output, created if missing (default: .)")
        ->type_name("DIR");
    runCmd->add_option("--lang", lang, "Language of the results (default: the protocol's language file, else en)")
        ->type_name("en|fr")
        ->check(CLI::Validator(
            [](std::string& v) { return v == "en" || v == "fr" ? std::string() : "must be en or fr, not " + v; },
            "", "language"));
    runCmd->add_option("--thin", run.thinFile, "Intervention file (default: none)")->type_name("FILE");
    runCmd->add_option("--management", run.managementFile, "Management rules, TOML (default: none)")->type_name("FILE");
    // capture_default_str copies the field's present value into the help text, so the defaults
    // must already be in place when the option is added.
    runCmd->add_option("--trees", run.trees, "Tree list")->type_name("NAME")->capture_default_str();
    runCmd->add_option("--basal-area", run.basalArea, "Basal area by species")->type_name("NAME")->capture_default_str();
    runCmd->add_option("--size-classes", run.sizeClasses, "Stems per hectare by diameter class")
        ->type_name("NAME")
        ->capture_default_str();
    runCmd->add_option("--plots", run.plots, "One line per plot record")->type_name("NAME")->capture_default_str();
    runCmd->add_option("--notes", run.notes, "Plot notes")->type_name("NAME")->capture_default_str();
    // Two flags instead of one, to tell an explicit yes, an explicit no and no choice apart.
    bool progressOn = false;
    bool progressOff = false;
    runCmd->add_flag("--progress", progressOn, "Progress line on standard error (default: on a terminal, unless -q)");
    runCmd->add_flag("--no-progress", progressOff, "No progress line");
    runCmd->add_flag("-q,--quiet", run.quiet, "No console lines but errors");
    runCmd->add_flag("--force", run.force, "Replace the results of an earlier run in the output directory");
    // The option pointer is kept so that the ensemble branch can ask whether --threads was really
    // given.
    CLI::Option* threadsOption =
        runCmd->add_option("--threads", run.threads,
                           "Threads sharing each plot's per-tree work; the same results for any N (default: "
                           "up to 4, the cores this process may use)")
            ->type_name("N")
            ->check(WholeNumber(1, kMaxRunThreads));
    // Not shown: lets the tests split the passes of a small plot.
    runCmd->add_option("--trees-per-range", run.treesPerRange)->check(WholeNumber(1, 10000))->group("");
    // The comma delimiter splits one word into several years: "--save-state 5,10" stores 5 and 10,
    // and each is checked on its own. The upper bound is the largest 32-bit int.
    runCmd->add_option("--save-state", run.saveStateYears,
                       "Save the state of every record after these years (state-record<R>-replicate1-year<Y>.qstate)")
        ->type_name("Y[,Y...]")
        ->delimiter(',')
        ->check(WholeNumber(1, 2147483647));
    runCmd->add_option("--from-state", run.fromState, "Continue the run from a state saved by --save-state")
        ->type_name("FILE");
    AddClimateOptions(*runCmd, run.climate);
    AddExportOptions(*runCmd, run.exports, argc, argv);
    EnsembleOptions ensemble;  // --replicates, --seed, --rng, --jobs, --reports
    AddEnsembleOptions(*runCmd, ensemble);
    std::vector<std::string> runRecords;
    std::optional<int> runYears;
    AddRecordOptions(*runCmd, runRecords, runYears);

    CheckOptions check;
    CLI::App* checkCmd =
        app.add_subcommand("check", "Read and check every plot record of a run file without simulating.");
    checkCmd->footer(
        "Prints one line per plot record (name, number, species, initial trees, years), or the first\n"
        "error with its line in the run file. Exit status 0 when every record is usable, 1 otherwise.");
    checkCmd->add_option("RUNFILE", check.runFile, "Run file holding the plot records, or a scenario file (.toml)")
        ->required()
        ->type_name("");
    checkCmd->add_option("--thin", check.thinFile, "Intervention file to check as well")->type_name("FILE");
    checkCmd->add_option("--management", check.managementFile, "Management rules to check as well")->type_name("FILE");

    AddClimateOptions(*checkCmd, check.climate);
    // Separate from the variables of run, since each subcommand has its own --record and --years
    // bound to its own storage.
    std::vector<std::string> checkRecords;
    std::optional<int> checkYears;
    AddRecordOptions(*checkCmd, checkRecords, checkYears);

    ReportOptions report;
    CLI::App* reportCmd = app.add_subcommand("report", "Write a page of charts from the results of a run.");
    reportCmd->footer(
        "RESULT is a database written by `quarn run --sqlite` or a directory written by --csv. The page\n"
        "is one HTML file that shows offline in a browser. An existing FILE is replaced only when\n"
        "quarn report wrote it (or with --force). docs/analysis.md reads the results in R and Python.\n"
        "Two or more RESULTs are scenarios, drawn side by side record by record (--label names each).");
    reportCmd->add_option("RESULT", report.results, "Database or CSV directory of a run; two or more: scenarios side by side")
        ->required()
        ->type_name("");
    // One name follows each --label, and take_all keeps every name when the option is repeated.
    // The order matters, as names are matched to results by position.
    reportCmd->add_option("--label", report.labels, "Name of each scenario, in the order of the results")
        ->type_name("NAME")
        ->expected(1)
        ->take_all();
    reportCmd->add_option("-o,--output", report.output, "The page to write")->type_name("FILE")->capture_default_str();
    reportCmd->add_flag("--force", report.force, "Replace FILE even when it is not a page of quarn report");

    MergeOptions merge;
    CLI::App* mergeCmd = AddMergeCommand(app, merge);

    SpeciesOptions species;
    CLI::App* speciesCmd = AddSpeciesCommand(app, species);

    ConvertOptions convert;
    CLI::App* convertCmd = AddConvertCommand(app, convert);
    NewOptions newOptions;
    CLI::App* newCmd = AddNewCommand(app, newOptions);
    SweepOptions sweep;
    CLI::App* sweepCmd = AddSweepCommand(app, sweep);

    try {
        // The first parse finds the subcommand, the input path and the options typed by the user.
        // The input has to be read before it is known whether a scenario adds more, hence the
        // possible second parse.
        app.parse(argc, argv);
        // A scenario's options go after the command line's, for those it does not give.
        std::vector<std::string> args(argv + 1, argv + argc);
        // Marks where the typed words end; a longer list after PrepareInput means that the
        // scenario contributed options.
        const size_t given = args.size();
        if (runCmd->parsed() &&
            !PrepareInput(*runCmd, run.runFile, runRecords, runYears, false, run.runText, &run.scenarioFiles, args,
                          out, err)) {
            return 1;
        }
        if (checkCmd->parsed() &&
            !PrepareInput(*checkCmd, check.runFile, checkRecords, checkYears, true, check.runText, nullptr, args,
                          out, err)) {
            return 1;
        }
        // A plain run file, or a scenario whose options were all overridden, needs no second
        // parse.
        if (args.size() > given) {
            // The texts and the file list come from PrepareInput and not from options, so a parse
            // could not supply them again. They are set aside while the second parse fills run and
            // check, then put back.
            std::optional<std::string> runText = std::move(run.runText);
            std::optional<std::string> checkText = std::move(check.runText);
            auto files = std::move(run.scenarioFiles);
            // The vector form of parse expects the words last to first and without the program
            // name: "run a.run --seed 3" has to be handed over as 3, --seed, a.run, run.
            std::reverse(args.begin(), args.end());
            app.parse(args);
            run.runText = std::move(runText);
            check.runText = std::move(checkText);
            run.scenarioFiles = std::move(files);
        }
    } catch (const CLI::ParseError& e) {
        // Prints help and version to out and errors to err. CLI11 has a distinct code for each
        // kind of error; all of them become 1, to keep to the exit statuses promised in the
        // footer.
        return app.exit(e, out, err) == 0 ? 0 : 1;
    }
    // Exactly one subcommand has been parsed by now, as require_subcommand(1) demands, so the
    // order of these tests does not affect the result.
    if (convertCmd->parsed()) return ConvertCommand(convert, out, err);
    if (newCmd->parsed()) return NewCommand(newOptions, out, err);

    if (speciesCmd->parsed()) return SpeciesCommand(*speciesCmd, species, out, err);
    if (sweepCmd->parsed()) return SweepCommand(*sweepCmd, sweep, out, err);
    if (mergeCmd->parsed()) return MergeCommand(merge, run.exports.commandLine, out, err);
    if (runCmd->parsed()) {
        // The language file is looked up only when neither the command line nor the scenario gave
        // --lang, since lang holds the outcome of the last parse.
        run.lang = lang.empty() ? DefaultLanguage() : (lang == "en" ? 1 : 2);
        // Shown on a terminal unless the run is to be quiet; an explicit flag wins.
        run.progress = progressOn || (!progressOff && !run.quiet && isatty(2) == 1);
        // Holds the words as typed; options that came from a scenario are in args and are not
        // recorded here.
        run.commandLine.assign(argv, argv + argc);
        // Comes before the refusals below, which depend on the ensemble's settings.
        if (const std::string refusal = ResolveEnsembleOptions(ensemble); !refusal.empty()) {
            err << refusal << '\n';
            return 1;
        }
        if (const std::string refusal = ModeRefusal(*runCmd, run, ensemble); !refusal.empty()) {
            err << refusal << '\n';
            return 1;
        }
        // Tested after both parses, so the conflict is caught even when one side comes from the
        // scenario and the other from the command line.
        if (ensemble.Active() && (!run.saveStateYears.empty() || !run.fromState.empty())) {
            err << "quarn run: --save-state and --from-state apply to a single run, not to an ensemble\n";
            return 1;
        }
        if (ensemble.Active()) {
            // Giving --threads 1 is accepted, because it asks for what an ensemble does anyway:
            // one thread per plot.
            if (threadsOption->count() > 0 && run.threads > 1) {
                err << "quarn run: --threads applies to a single run; an ensemble runs its plots side by side on "
                       "--jobs threads, each plot on one\n";
                return 1;
            }
            return RunEnsembleCommand(run, ensemble, in, out, err);
        }
        // The range check refuses 0 on the command line, so 0 here stands for a choice left to the
        // program. With 2 cores available it becomes 2, with 16 it becomes 4; a number given
        // explicitly is kept even above the core count.
        if (run.threads == 0) run.threads = std::min(kDefaultRunThreads, AvailableCores());
        return RunCommand(run, in, out, err);
    }
    if (reportCmd->parsed()) return ReportCommand(report, out, err);
    // Check is the one subcommand left when none of the tests above has returned.
    return CheckCommand(check, out, err);
}
