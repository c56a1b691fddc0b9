// `quarn sweep SOURCE DESIGN`: the design read and checked as by `design check`, then every
// (design row, record, replicate) unit run as an ensemble runs its units, each unit's reports in
// its own folder. `quarn sweep design check SOURCE DESIGN`: reads a design, checks every name
// and value, applies every row to every record of the run file and prints the rows' values.
// `quarn sweep design make`: a design from the bounds of its factors.
#include "cli/sweep_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <tuple>

#include "cli/climate_options.h"
#include "cli/export_options.h"
#include "cli/input_text.h"
#include "cli/taxon_command.h"
#include "ensemble/sweep_summary.h"
#include "ensemble/sweep_units.h"
#include "ensemble/unit_run.h"
#include "ensemble/worker_pool.h"
#include "sweep/design.h"

namespace {

// A long long, like the row count compared with it, so the products of samples and factors are
// formed without overflow before the test. It equals the upper limit of --samples, so a Latin
// hypercube can reach it but not pass it, while 10000000 Morris trajectories of 3 factors
// (40000000 rows) are refused.
constexpr long long kMostRows = 10000000;

// On failure the one line printed here is the whole report: callers return at once and add nothing
// of their own. `what` is the noun of that line, as in "cannot read the run file".
std::optional<std::string> ReadNamed(const std::string& what, const std::string& path, const char* command,
                                     std::ostream& err)
{
    std::string reason;
    std::optional<std::string> text = ReadInputText(path, &reason);
    if (!text) err << command << ": cannot read the " << what << " " << path << ": " << reason << "\n";
    return text;
}

// Prints the messages of a design; the number of errors.
int PrintMessages(const Design& d, std::ostream& err)
{
    int errors = 0;
    for (const DesignMessage& m : d.messages) {
        err << DesignMessageLine(d.file, m) << "\n";
        // Warnings are printed too but not counted, so a design with warnings alone gives 0 and
        // passes.
        if (m.error) ++errors;
    }
    return errors;
}

// The rows as a table: the row's name and each column's cell, aligned.
void PrintRows(const Design& d, std::ostream& out)
{
    // Entry 0 is the row names' column and starts at 3, the length of its heading "row"; the
    // design's column c has entry c + 1.
    std::vector<size_t> width{3};
    for (const DesignColumn& c : d.columns) width.push_back(c.name.size());
    for (size_t r = 0; r < d.tokens.size(); ++r) {
        width[0] = std::max(width[0], d.rowNames[r].size());
        for (size_t c = 0; c < d.columns.size(); ++c) width[c + 1] = std::max(width[c + 1], d.tokens[r][c].size());
    }
    // Row names are padded on the right, cells on the left. The subtractions cannot wrap below
    // zero, because each width is the maximum over the very strings printed in that column,
    // headings included.
    const auto line = [&](const std::string& first, const auto& cell) {
        std::string text = first + std::string(width[0] - first.size(), ' ');
        for (size_t c = 0; c < d.columns.size(); ++c) {
            const std::string& v = cell(c);
            text += "  " + std::string(width[c + 1] - v.size(), ' ') + v;
        }
        out << text << "\n";
    };
    line("row", [&](size_t c) -> const std::string& { return d.columns[c].name; });
    for (size_t r = 0; r < d.tokens.size(); ++r) {
        line(d.rowNames[r], [&](size_t c) -> const std::string& { return d.tokens[r][c]; });
    }
}

// The design of `o` read and checked against every record of the run file `run`: nothing, with
// every error on `err`, when a name, a value or a row's application to a record is refused.
std::optional<Design> CheckedDesign(const SweepOptions& o, const std::string& run, const char* cmd, int& records,
                                    std::ostream& err, std::vector<SweepUnits::Input>* inputs = nullptr)
{
    Design design;
    if (!o.design.empty()) {
        const std::optional<std::string> text = ReadNamed("design", o.design, cmd, err);
        if (!text) return std::nullopt;
        design = ReadDesignCsv(o.design, *text);
        // The text kept is the one just parsed, so what the caller holds as input is what was
        // checked. `design check` passes no list and keeps none.
        if (inputs != nullptr) inputs->push_back({"design", o.design, *text});
    } else {
        const std::optional<std::string> problem = ReadNamed("problem file", o.problem, cmd, err);
        if (!problem) return std::nullopt;
        const DesignBounds bounds = ReadProblemFile(o.problem, *problem);
        // Any message about the bounds ends the reading here, whereas a design's own messages stop
        // it only when they are errors.
        if (!bounds.messages.empty()) {
            for (const DesignMessage& m : bounds.messages) err << DesignMessageLine(o.problem, m) << "\n";
            return std::nullopt;
        }
        const std::optional<std::string> matrix = ReadNamed("sample matrix", o.matrix, cmd, err);
        if (!matrix) return std::nullopt;
        design = DesignFromMatrix(bounds, o.matrix, *matrix);
        if (inputs != nullptr) {
            inputs->push_back({"problem file", o.problem, *problem});
            inputs->push_back({"sample matrix", o.matrix, *matrix});
        }
    }
    // The rows are tried against the records only once the design itself has no error, so `errors`
    // is 0 from here until a row is refused.
    int errors = PrintMessages(design, err);
    if (errors > 0) return std::nullopt;

    int nspec = -1;
    // Sets `records`, the bound of the loop below and the count the callers get back, so it has to
    // come before the rows are applied.
    if (const std::string failure = CheckRunText(o.source, run, 1, records, nspec); !failure.empty()) {
        err << cmd << ": " << o.source << ": " << failure << "\n";
        return std::nullopt;
    }
    // Rows are applied here to a default-built trend; the climate options of the command are not
    // read for this check.
    const ClimateTrend base;
    for (size_t r = 0; r < design.tokens.size(); ++r) {
        // Every row is tried on every record, without stopping at the first refusal, so one call
        // lists all the problems: 3 rows and 4 records make 12 applications and up to 12 error
        // lines. Rows count from 0 here, records from 1.
        for (int record = 1; record <= records; ++record) {
            const AppliedRow applied = ApplyDesignRow(run, record, design, r, base);
            if (applied.problem.empty()) continue;
            err << "Error in design " << design.file << ", line " << design.rowLines[r] << " (row " << design.rowNames[r]
                << "): " << o.source << ", " << applied.problem << "\n";
            ++errors;
        }
    }
    if (errors > 0) return std::nullopt;
    return design;
}

// Nothing goes to `out` until the run file and the design have passed, so a refused design leaves
// only messages on `err` and the status 1.
int CheckDesignCommand(const SweepOptions& o, std::ostream& out, std::ostream& err)
{
    const char* cmd = "quarn sweep design check";
    const std::optional<std::string> run = ReadNamed("run file", o.source, cmd, err);
    if (!run) return 1;
    int records = 0;
    const std::optional<Design> checked = CheckedDesign(o, *run, cmd, records, err);
    if (!checked) return 1;
    const Design& design = *checked;
    // What messages remain are warnings: CheckedDesign returns nothing as soon as there is one
    // error.
    const size_t warnings = design.messages.size();
    out << design.file << ": " << design.tokens.size() << " row" << (design.tokens.size() == 1 ? "" : "s") << ", "
        << design.columns.size() << " parameter" << (design.columns.size() == 1 ? "" : "s") << ", every row applies to the "
        << records << " record" << (records == 1 ? "" : "s") << " of " << o.source;
    if (warnings > 0) out << "; " << warnings << " warning" << (warnings == 1 ? "" : "s");
    out << "\n";
    PrintRows(design, out);
    // The flush comes before the test so that a failure to write buffered text, as on a full disk,
    // shows in the stream's state and gives status 1.
    out.flush();
    return out ? 0 : 1;
}

// Goes from bounds to row count, points, CSV text and a check of that text, and only then to the
// output, so a refusal on the way leaves an existing output file as it was.
int MakeDesignCommand(const SweepOptions& o, std::ostream& out, std::ostream& err)
{
    const char* cmd = "quarn sweep design make";
    const std::optional<std::string> text = ReadNamed("bounds file", o.bounds, cmd, err);
    if (!text) return 1;
    const DesignBounds bounds = ReadProblemFile(o.bounds, *text);
    if (!bounds.messages.empty()) {
        for (const DesignMessage& m : bounds.messages) err << DesignMessageLine(o.bounds, m) << "\n";
        return 1;
    }
    const int k = static_cast<int>(bounds.names.size());
    // The count for a Latin hypercube, one row per sample; the two other makers multiply it below.
    long long rows = o.samples;
    if (o.maker == "morris") {
        // Tested here because the option itself accepts any integer; the other makers do not use
        // the levels.
        if (o.levels < 2 || o.levels % 2 != 0) {
            err << cmd << ": --levels must be an even number of 2 or more, found " << o.levels << "\n";
            return 1;
        }
        // A trajectory is a starting point and one step per factor: 10 trajectories of 4 factors
        // make 10 x 5 = 50 rows.
        rows *= k + 1;
    } else if (o.maker == "sobol") {
        // Each base sample needs two independent points of k coordinates, taken together as one
        // Sobol point of 2k dimensions, so the factors are limited to half the dimensions
        // available.
        if (2 * k > kSobolDimensions) {
            err << cmd << ": the Saltelli design uses a Sobol point of 2 x " << k << " dimensions, above the "
                << kSobolDimensions << " of its direction numbers: at most " << kSobolDimensions / 2 << " factors\n";
            return 1;
        }
        // Per base sample, the two points themselves and, for each factor, the two mixed points
        // that exchange that factor between them: 100 samples of 3 factors make 100 x 8 = 800
        // rows.
        rows *= 2 * k + 2;
    }
    // Tested before any point is made, so an oversized request costs no memory.
    if (rows > kMostRows) {
        err << cmd << ": the design would hold " << rows << " rows, above the " << kMostRows << " it may hold\n";
        return 1;
    }
    std::vector<std::vector<double>> points;
    std::string what;
    if (o.maker == "morris") {
        points = MorrisPoints(k, o.samples, o.levels, o.seed);
        what = "Morris design: " + std::to_string(o.samples) + " trajectories on " + std::to_string(o.levels) +
               " levels, seed " + std::to_string(o.seed);
    } else if (o.maker == "sobol") {
        points = SaltelliPoints(k, o.samples, o.seed);
        what = "Saltelli design: " + std::to_string(o.samples) + " base samples of the Sobol sequence" +
               (o.seed == 0 ? std::string(", unshifted") : ", shifted by seed " + std::to_string(o.seed));
    } else {
        points = LatinHypercubePoints(k, o.samples, o.seed);
        what = "Latin hypercube: " + std::to_string(o.samples) + " points, seed " + std::to_string(o.seed);
    }
    const std::string csv = WriteDesignCsv(bounds, points, MakerRowNames(o.maker, k, o.samples),
                                           what + ", bounds of " + o.bounds + "; written by quarn sweep design make.");
    // The design read back, as a sweep will read it: every name and value checked.
    const Design design = ReadDesignCsv(o.output.empty() ? "(made)" : o.output, csv);
    // An error in the text read back stops the command before anything is written; warnings are
    // printed and the design is still written. Both go to `err`, so a design sent to standard
    // output is not mixed with messages.
    if (PrintMessages(design, err) > 0) return 1;
    if (o.output.empty()) {
        out << csv;
        out.flush();
        return out ? 0 : 1;
    }
    std::error_code ec;
    // Compares the files themselves, not the spelling of their paths, so a link to the bounds file
    // or another path to it is caught too. An output that does not exist yet makes the call return
    // false with `ec` set, and the writing goes on.
    if (std::filesystem::equivalent(o.output, o.bounds, ec)) {
        err << cmd << ": the design " << o.output << " would replace the bounds file; nothing is written\n";
        return 1;
    }
    std::ofstream file(o.output, std::ios::binary | std::ios::trunc);
    file << csv;
    // Closed before the test, because the last buffered bytes are written here and may fail; the
    // same test also catches a file that could not be opened.
    file.close();
    if (!file) {
        err << cmd << ": cannot write " << o.output << "\n";
        return 1;
    }
    out << o.output << ": " << points.size() << " rows of " << k << " parameter" << (k == 1 ? "" : "s") << " (" << what
        << ")\n";
    return 0;
}

// The ensemble options as a sweep takes them: replicates, seed and jobs as for `quarn run`, the
// generator mt19937_64 unless --rng ran2 is given. "" or the refusal.
std::string ResolveSweepOptions(SweepOptions& o)
{
    EnsembleOptions& e = o.ensemble;
    if (e.Given(e.seedOption)) e.seed = *ParseSeed(e.seedText);
    // An empty name means that no generator was given. The default has to be set before the next
    // test, which refuses options that ran2 cannot honour.
    if (e.rng.empty()) e.rng = "mt19937_64";
    if (e.rng == "ran2" && (e.replicates > 1 || e.Given(e.seedOption) || o.independentStreams)) {
        // Names one option even when several conflict, in the order replicates, seed, independent
        // streams: --replicates 5 with --seed 7 is reported as --replicates.
        return std::string("quarn sweep: ") +
               (e.replicates > 1 ? "--replicates" : e.Given(e.seedOption) ? "--seed" : "--independent-streams") +
               " needs --rng mt19937_64: ran2 restarts every record from the same fixed seed";
    }
    if (e.Sharded()) std::tie(e.shardIndex, e.shardCount) = *ParseShard(e.shardText);
    // 0 stands for a number of jobs not chosen: one under MPI, otherwise as many as the cores
    // available.
    if (e.jobs == 0) e.jobs = e.mpi ? 1 : AvailableCores();
    // With no export, no summary and no reports, every unit would run and leave nothing behind, so
    // the sweep is refused before any work.
    if (!o.run.exports.Requested() && o.summary.empty() && e.reports == "none") {
        return "quarn sweep: --reports none without --sqlite, --csv or --summary would keep no result of the sweep";
    }
    return "";
}

// A row's folder of an earlier sweep in the output directory, or an input inside one: the
// refusal ("" when none). Within the rows' folders the ensemble's own checks do not look.
std::string RowFolderRefusal(const SweepOptions& o, size_t rows)
{
    namespace fs = std::filesystem;
    const fs::path dir = o.run.outputDir.empty() ? fs::path(".") : fs::path(o.run.outputDir);
    std::error_code ec;
    // Resolves links and ".." in the part of the path that exists and accepts a missing rest, so
    // the output directory need not exist yet.
    const fs::path top = fs::weakly_canonical(dir, ec);
    for (const std::string& input : {o.source, o.design, o.problem, o.matrix, o.run.thinFile, o.run.managementFile,
                                     o.run.climate.file}) {
        // An empty path is an option that was not given.
        if (input.empty()) continue;
        // This test and the next stand before the one for --force, so even --force does not let
        // the sweep write over its own inputs.
        if (!o.summary.empty() && fs::weakly_canonical(input, ec) == fs::weakly_canonical(dir / "summary.csv", ec)) {
            return "quarn sweep: the input " + input + " is the summary " + (dir / "summary.csv").string() +
                   " the sweep writes: give another --output-dir";
        }
        const fs::path rel = fs::weakly_canonical(input, ec).lexically_relative(top);
        const std::string first = rel.empty() ? "" : rel.begin()->string();
        // The input must lie below a first folder whose name begins with "row-". With the
        // directory out, out/row-3/plots.txt is refused, out/row-3.csv has a single component and
        // passes, and a path outside begins with ".." and passes.
        if (first.rfind("row-", 0) == 0 && std::distance(rel.begin(), rel.end()) > 1) {
            return "quarn sweep: the input " + input + " lies in a design row's folder " + (dir / first).string() +
                   ", which the sweep writes: move it out of the output directory";
        }
    }
    if (o.run.force) return "";
    // The status of the link itself is asked, so a link whose target is gone still counts as
    // something in the way.
    if (!o.summary.empty() && fs::exists(fs::symlink_status(dir / "summary.csv", ec))) {
        return "quarn sweep: " + (dir / "summary.csv").string() +
               " holds the summary of an earlier sweep: give --force to replace it, or another --output-dir";
    }
    // Folders are numbered from 1 and looked for up to this design's number of rows: with 5 rows,
    // a folder row-8 of a larger sweep is not looked at.
    for (size_t r = 1; r <= rows; ++r) {
        const fs::path folder = dir / ("row-" + std::to_string(r));
        if (fs::exists(fs::symlink_status(folder, ec))) {
            return "quarn sweep: " + folder.string() + " holds the results of an earlier sweep: give --force to replace "
                   "them, or another --output-dir";
        }
    }
    return "";
}

// The options, the summary's metrics, the design and the output directory are checked in turn
// before any unit runs. The units, the design and the summary are locals that the ensemble reaches
// by pointer or reference, so they must last until RunEnsembleCommand returns, and
// `o.ensemble.sweep` must not be used after this function.
int RunSweepCommand(SweepOptions& o, std::ostream& out, std::ostream& err)
{
    const char* cmd = "quarn sweep";
    RunOptions& run = o.run;
    run.runFile = o.source;
    run.lang = o.lang.empty() ? DefaultLanguage() : (o.lang == "en" ? 1 : 2);
    // --progress prevails over both --no-progress and -q. Without any of them the line appears
    // when standard error, descriptor 2, is a terminal, and so not when it is redirected to a
    // file.
    run.progress = o.progressOn || (!o.progressOff && !run.quiet && isatty(2) == 1);
    if (const std::string refusal = ResolveSweepOptions(o); !refusal.empty()) {
        err << refusal << "\n";
        return 1;
    }
    // The design's rows go with every choice of tables.
    std::vector<std::string>& tables = run.exports.tables;
    // An empty list is left empty, and a design already among the tables is not added twice.
    if (!tables.empty() && std::find(tables.begin(), tables.end(), "design") == tables.end()) tables.push_back("design");
    std::string problem;
    const std::vector<SummaryMetric> metrics = ParseSummaryMetrics(o.summary, problem);
    // The metrics are parsed even without --summary, so a problem counts only when the option was
    // given.
    if (!o.summary.empty() && !problem.empty()) {
        err << cmd << ": " << problem << "\n";
        return 1;
    }
    const std::optional<std::string> text = ReadNamed("run file", o.source, cmd, err);
    if (!text) return 1;
    int records = 0;
    SweepUnits units;
    // Also fills `units.inputs` and `records`, which the summary below needs.
    const std::optional<Design> design = CheckedDesign(o, *text, cmd, records, err, &units.inputs);
    if (!design) return 1;
    if (const std::string refusal = RowFolderRefusal(o, design->tokens.size()); !refusal.empty()) {
        err << refusal << "\n";
        return 1;
    }
    // Hands on the very text the design's rows were checked against.
    run.runText = *text;
    units.design = &*design;
    units.rows = design->tokens.size();
    units.independentStreams = o.independentStreams;
    // Declared outside the block below because the callback made there refers to it while the
    // units run; it stays empty without --summary.
    std::optional<SummaryFile> summary;
    if (!o.summary.empty()) {
        units.metrics = metrics;
        // The same name that RowFolderRefusal looks for in the output directory; the two must
        // change together, or an earlier summary or an input could be replaced unnoticed.
        const std::string path =
            (std::filesystem::path(run.outputDir.empty() ? "." : run.outputDir) / "summary.csv").string();
        summary.emplace(path, *design, metrics, static_cast<size_t>(records), o.ensemble.replicates);
        units.summaryPath = path;
        // Called with a unit's index and its output; it captures the optional by reference, so the
        // summary must not be reset before the ensemble has ended.
        units.written = [&summary](size_t unit, const UnitOutput& done) { summary->Write(unit, done); };
    }
    o.ensemble.sweep = &units;
    // An empty stream in place of standard input: a read from it meets the end at once instead of
    // waiting.
    std::istringstream noInput;
    int status = RunEnsembleCommand(run, o.ensemble, noInput, out, err);
    // Closed whatever the status of the ensemble, so a failure of the summary is reported in each
    // case; it turns a status of 0 into 1 but does not hide the ensemble's own failure.
    if (summary) {
        if (const std::string failure = summary->Close(); !failure.empty()) {
            err << failure << "\n";
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace

// The options are bound by reference to the fields of `options`, which must therefore outlive the
// parsing. `sweep` and `sweep design check` fill the same source, design, problem and matrix
// fields, so CheckedDesign serves both.
CLI::App* AddSweepCommand(CLI::App& app, SweepOptions& options, int argc, char** argv)
{
    CLI::App* cmd = app.add_subcommand("sweep", "Run every plot record under every row of a design of parameter sets.");
    cmd->footer("A sweep is an ensemble run once per design row: unit (row, record, replicate) writes its\n"
                "reports in DIR/row-N/record-K/replicate-R/. By default every row draws the same random\n"
                "streams (common random numbers). `quarn sweep design check|make` check or make a design.\n"
                "See docs/sweeps.md.");
    // None runs the sweep itself, one is `design`.
    cmd->require_subcommand(0, 1);
    RunOptions& run = options.run;
    CLI::Option* source = cmd->add_option("SOURCE", options.source, "Run file holding the plot records")->type_name("");
    CLI::Option* runCsv = cmd->add_option("DESIGN", options.design, "Design (CSV)")->type_name("");
    CLI::Option* runProblem =
        cmd->add_option("--problem", options.problem, "Problem file (names, bounds) of a sample matrix")->type_name("FILE");
    CLI::Option* runMatrix =
        cmd->add_option("--matrix", options.matrix, "Sample matrix, one row per sample")->type_name("FILE");
    // The problem file and the matrix come together or not at all, and not beside a DESIGN. That
    // one of the two forms is given at all is left to the callback below.
    runProblem->needs(runMatrix)->excludes(runCsv);
    runMatrix->needs(runProblem)->excludes(runCsv);
    cmd->add_flag("--independent-streams", options.independentStreams,
                  "Each design row its own random streams (default: every row the same, common random numbers)");
    cmd->add_option("--summary", options.summary,
                    "DIR/summary.csv: these outputs of every unit, as basal_area@100,share.Sugar_maple@100 (basal_area, "
                    "stems, biomass, share; .SPECIES; @YEAR)")
        ->type_name("METRICS");
    cmd->add_option("-o,--output-dir", run.outputDir, "Directory of every output, created if missing (default: .)")
        ->type_name("DIR");
    cmd->add_option("--lang", options.lang, "Language of the results (default: the protocol's language file, else en)")
        ->type_name("en|fr")
        ->check(CLI::IsMember({"en", "fr"}).description(""));
    cmd->add_option("--thin", run.thinFile, "Intervention file (default: none)")->type_name("FILE");
    cmd->add_option("--management", run.managementFile, "Management rules, TOML (default: none)")->type_name("FILE");
    cmd->add_option("--trees", run.trees, "Tree list")->type_name("NAME")->capture_default_str();
    cmd->add_option("--basal-area", run.basalArea, "Basal area by species")->type_name("NAME")->capture_default_str();
    cmd->add_option("--size-classes", run.sizeClasses, "Stems per hectare by diameter class")
        ->type_name("NAME")
        ->capture_default_str();
    cmd->add_option("--plots", run.plots, "One line per plot record")->type_name("NAME")->capture_default_str();
    cmd->add_option("--notes", run.notes, "Plot notes")->type_name("NAME")->capture_default_str();
    cmd->add_flag("--progress", options.progressOn, "Progress line on standard error (default: on a terminal, unless -q)");
    cmd->add_flag("--no-progress", options.progressOff, "No progress line");
    cmd->add_flag("-q,--quiet", run.quiet, "No console lines but errors");
    cmd->add_flag("--force", run.force, "Replace the results of an earlier sweep in the output directory");
    AddClimateOptions(*cmd, run.climate);
    AddExportOptions(*cmd, run.exports, argc, argv);
    AddEnsembleOptions(*cmd, options.ensemble);
    // A sweep that stopped is run again or split into shards: its units are not resumed.
    cmd->remove_option(options.ensemble.resumeOption);
    // Removing the option destroys it, so the pointer kept with the ensemble's options would
    // otherwise point to freed memory.
    options.ensemble.resumeOption = nullptr;
    run.commandLine.assign(argv, argv + argc);
    // SOURCE and DESIGN are tested here rather than marked as required, since `sweep design make`
    // must parse without them.
    cmd->callback([cmd, source, runCsv, runProblem] {
        // The callback of `sweep` also runs when a subcommand was given, which has its own
        // requirements.
        if (!cmd->get_subcommands().empty()) return;
        if (source->count() == 0) throw CLI::ValidationError("SOURCE", "give a run file and a design");
        // Counting the problem file is enough: a matrix without one has already been refused by
        // the options' mutual need.
        if (runCsv->count() == 0 && runProblem->count() == 0) {
            throw CLI::ValidationError("DESIGN", "give a design, or --problem and --matrix");
        }
    });
    CLI::App* design = cmd->add_subcommand("design", "Check or make a sweep's design.");
    // Exactly one of `check` and `make`, on which the last branch of SweepCommand relies.
    design->require_subcommand(1, 1);

    CLI::App* check = design->add_subcommand("check", "Check a design against a run file and print its rows.");
    check->add_option("SOURCE", options.source, "Run file holding the plot records")->required()->type_name("");
    CLI::Option* csv = check->add_option("DESIGN", options.design, "Design (CSV)")->type_name("");
    CLI::Option* problem =
        check->add_option("--problem", options.problem, "Problem file (names, bounds) of a sample matrix")->type_name("FILE");
    CLI::Option* matrix =
        check->add_option("--matrix", options.matrix, "Sample matrix, one row per sample")->type_name("FILE");
    problem->needs(matrix)->excludes(csv);
    matrix->needs(problem)->excludes(csv);
    check->footer("Give DESIGN, or --problem and --matrix. Every error and warning names the file, line and\n"
                  "column; exit status 1 on an error.");
    check->callback([csv, problem] {
        if (csv->count() == 0 && problem->count() == 0) {
            throw CLI::ValidationError("DESIGN", "give a design, or --problem and --matrix");
        }
    });

    CLI::App* make = design->add_subcommand("make", "Make a design from the bounds of its factors.");
    make->add_option("--design", options.maker, "The maker")
        ->required()
        ->type_name("morris|sobol|lhs")
        ->check(CLI::IsMember({"morris", "sobol", "lhs"}));
    make->add_option("--samples", options.samples, "Trajectories (morris), base samples (sobol), points (lhs)")
        ->required()
        ->type_name("N")
        ->check(CLI::Range(1, 10000000));
    make->add_option("--bounds", options.bounds, "Problem file: each factor's name and bounds")->required()->type_name("FILE");
    make->add_option("--levels", options.levels, "morris: levels of the grid, even")->type_name("P")->capture_default_str();
    // Goes to the maker's own seed, separate from the ensemble's seed, which drives the units of a
    // sweep.
    make->add_option("--seed", options.seed, "Seed of the random choices (sobol: 0 unshifted)")
        ->type_name("S")
        ->capture_default_str();
    make->add_option("-o,--output", options.output, "Design to write (default: standard output)")->type_name("FILE");
    return cmd;
}

// Expects the `sweep` that AddSweepCommand built, after parsing: get_subcommand throws when the
// name is not there. Since `design` requires one subcommand, a parsed `design` without `check` is
// `make`.
int SweepCommand(const CLI::App& sweep, SweepOptions& options, std::ostream& out, std::ostream& err)
{
    const CLI::App* design = sweep.get_subcommand("design");
    if (!design->parsed()) return RunSweepCommand(options, out, err);
    if (design->get_subcommand("check")->parsed()) return CheckDesignCommand(options, out, err);
    return MakeDesignCommand(options, out, err);
}
