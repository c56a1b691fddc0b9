// `quarn run` as an ensemble: the run file read once and split into its records, every
// (record, replicate) unit simulated on the worker pool from a fresh state, the reports written
// in unit order, one lock and one run.json for the whole run (naming the units left out), and
// an optional progress line.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "cli/climate_options.h"
#include "cli/cluster_run.h"
#include "cli/command_line.h"
#include "cli/ensemble_options.h"
#include "cli/ensemble_progress.h"
#include "cli/export_options.h"
#include "cli/input_text.h"
#include "cli/output_checks.h"
#include "cli/run_lock.h"
#include "cli/run_record.h"
#include "cli/sha256.h"
#include "cli/unreachable_blocks.h"
#include "management/management_file.h"
#include "management/rule_checks.h"
#include "state/input_error.h"
#include "driver/output_guard.h"
#include "driver/run_session.h"
#include "driver/stop_signals.h"
#include "ensemble/ensemble.h"
#include "ensemble/merge_shards.h"
#include "ensemble/mpi_pool.h"
#include "ensemble/resume_point.h"
#include "export/csv_sink.h"
#include "ensemble/run_records.h"
#include "ensemble/run_summary.h"
#include "state/input_error.h"
#include "state/stop_request.h"

#ifndef QUARN_VERSION
#define QUARN_VERSION "unknown"
#endif

namespace {

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Ends an error text on a line of its own.
void Say(std::ostream& err, const std::string& text)
{
    err << text;
    if (!text.empty() && text.back() != '\n') err << '\n';
    err.flush();
}

// A stream buffer writing to a C file, remembering whether a write failed.
class FileBuf : public std::streambuf {
public:
    explicit FileBuf(std::FILE* file) : file_(file) {}
    bool Failed() const { return failed_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (std::fwrite(s, 1, static_cast<size_t>(n), file_) != static_cast<size_t>(n)) failed_ = true;
        return n;
    }
    int overflow(int c) override
    {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }
    int sync() override
    {
        if (std::fflush(file_) != 0) failed_ = true;
        return 0;
    }

private:
    std::FILE* file_;
    bool failed_ = false;
};

std::string Joined(const std::string& dir, const std::string& name)
{
    return dir.empty() ? name : (std::filesystem::path(dir) / name).string();
}

// What every process of a run reads before it computes units: the run file's records, the copy
// of the intervention file and the weather series and trends.
struct UnitInputs {
    std::string runText;
    std::optional<std::string> thinText;
    std::optional<std::string> managementText;
    ManagementPlan plan;
    ClimateInputs climate;
    RunRecords records;
};

// Reads and checks the management file of `run` into `inputs`: "" or the failure's message.
std::string ReadManagementInputs(const RunOptions& run, UnitInputs& inputs)
{
    if (run.managementFile.empty()) return "";
    std::string reason;
    inputs.managementText = ReadInputText(run.managementFile, &reason);
    if (!inputs.managementText) return "cannot read the management file " + ShownPath(run.managementFile) + ": " + reason;
    try {
        inputs.plan = ReadManagementText(run.managementFile, *inputs.managementText);
    } catch (const RunFailure& e) {
        return e.message.substr(e.message.find_first_not_of("\n "));
    }
    return "";
}

// The units' part of the ensemble: the same on every process of an MPI run.
void SetUpUnits(EnsembleConfig& config, const RunOptions& run, const EnsembleOptions& options,
                const UnitInputs& inputs, ReportLayout layout, const std::vector<std::string>& names)
{
    config.setup.records = &inputs.records;
    config.setup.replicates = options.replicates;
    config.setup.useMt = options.rng == "mt19937_64";
    config.setup.seed = options.seed;
    config.setup.lang = run.lang;
    config.setup.keepReports = layout != ReportLayout::None;
    config.setup.names = names;
    config.setup.outputDir = run.outputDir;
    config.setup.prepare = [&inputs](ModelState& st) {
        inputs.climate.ApplyTo(st);
        if (inputs.thinText) st.ThinFileText = *inputs.thinText;
        st.managementPlan = inputs.plan;
    };
    if (run.exports.Requested()) {
        config.setup.exports = &run.exports;
        // The database takes every row in binary form; the summary over the replicates (not
        // made by a shard) is made from the stand rows.
        RowForms& forms = config.setup.forms;
        forms.csv = !run.exports.csvDir.empty();
        if (!run.exports.sqlite.empty()) forms.binary.fill(true);
        bool summary = !options.Sharded() && run.exports.tables.empty();
        for (const std::string& t : run.exports.tables) summary = summary || t == "ensemble_stand";
        if (summary && !options.Sharded()) forms.binary[static_cast<size_t>(Table::stand)] = true;
    }
    config.jobs = options.jobs;
    config.layout = layout;
    config.outputDir = run.outputDir;
    config.shardIndex = options.shardIndex;
    config.shardCount = options.shardCount;
}

// An MPI rank but 0 reads the same inputs and computes what rank 0 hands out; it writes
// nothing. A failure here ends every rank of the run at once, with its message.
int ServeRank(const RunOptions& run, const EnsembleOptions& options, const MpiSession& mpi, ReportLayout layout,
              const std::vector<std::string>& names, std::ostream& err)
{
    const auto fail = [&](const std::string& text) {
        Say(err, "quarn run: rank " + std::to_string(mpi.Rank()) + ": " + text);
        MpiSession::Abort(1);
    };
    UnitInputs inputs;
    std::string reason;
    std::optional<std::string> text = run.runText ? run.runText : ReadInputText(run.runFile, &reason);
    if (!text) fail("cannot read the run file " + ShownPath(run.runFile) + ": " + reason);
    inputs.runText = std::move(*text);
    if (!run.thinFile.empty()) {
        inputs.thinText = ReadInputText(run.thinFile, &reason);
        if (!inputs.thinText) fail("cannot read the intervention file " + ShownPath(run.thinFile) + ": " + reason);
    }
    if (const std::string failure = ReadManagementInputs(run, inputs); !failure.empty()) fail(failure);
    if (const std::string failure = ReadClimateInputs(run.climate, inputs.runText, inputs.climate); !failure.empty()) {
        fail(failure);
    }
    StopSignals signals;
    inputs.records = SplitRecords(inputs.runText, run.runFile);
    if (!inputs.records.failure.empty()) fail(inputs.records.failure);
    EnsembleConfig config;
    SetUpUnits(config, run, options, inputs, layout, names);
    config.catchSignals = false;  // held here
    ServeEnsemble(config, mpi);
    return 0;
}

// Rank 0 ending before it hands out any unit: the other ranks are told there is nothing to do.
struct MpiRelease {
    const MpiSession* mpi;
    int jobs;
    ~MpiRelease()
    {
        if (mpi != nullptr) RunMpiPool(*mpi, UnitList{}, 0, jobs, nullptr, nullptr, [] { return true; });
    }
};

}  // namespace

int RunEnsembleCommand(const RunOptions& given, const EnsembleOptions& options, std::istream& /*in*/,
                       std::ostream& out, std::ostream& err)
{
    RunOptions run = given;
    run.exports.resume = options.resume;
    const std::string prefix = "quarn run";
    const FileSizeSignalIgnored ignoreFileSize;  // a write past ulimit -f fails as a full disk
    const std::string& dir = run.outputDir;
    const bool replicates = options.Given(options.replicatesOption);
    const ReportLayout layout = options.reports == "none" ? ReportLayout::None
                                : replicates              ? ReportLayout::PerUnit
                                                          : ReportLayout::Concatenated;
    const std::vector<std::string> names = {run.runFile, run.trees, run.basalArea, run.sizeClasses,
                                            run.plots,   run.notes, run.thinFile.empty() ? "######" : run.thinFile};
    if (layout == ReportLayout::PerUnit) {
        for (size_t i = 1; i <= 5; ++i) {
            if (names[i].find('/') != std::string::npos) {
                Say(err, prefix + ": with --replicates every result name is a plain file name written in each "
                                  "unit's folder, not " + names[i]);
                return 1;
            }
        }
    }

    // Under MPI, only rank 0 opens and writes anything; the other ranks compute. A stop signal
    // is held until the process ends: mpirun ends every rank at once when one dies of it, also
    // a rank already done and waiting for rank 0 in MPI's finalisation.
    std::optional<StopSignals> mpiSignals;
    if (options.mpi) mpiSignals.emplace();
    std::optional<MpiSession> mpi;
    if (options.mpi) {
        try {
            mpi.emplace();
        } catch (const std::runtime_error& e) {
            Say(err, prefix + ": --mpi: " + e.what());
            return 1;
        }
        if (mpi->Rank() != 0) return ServeRank(run, options, *mpi, layout, names, err);
    }
    MpiRelease release{mpi ? &*mpi : nullptr, options.jobs};

    // The inputs are read once, whole.
    UnitInputs unitInputs;
    std::string reason;
    const std::optional<std::string> runText = run.runText ? run.runText : ReadInputText(run.runFile, &reason);
    if (!runText) {
        Say(err, prefix + ": cannot read the run file " + ShownPath(run.runFile) + ": " + reason);
        return 1;
    }
    unitInputs.runText = *runText;
    std::optional<std::string>& thinText = unitInputs.thinText;
    if (!run.thinFile.empty()) {
        thinText = ReadInputText(run.thinFile, &reason);
        if (!thinText) {
            Say(err, prefix + ": cannot read the intervention file " + ShownPath(run.thinFile) + ": " + reason);
            return 1;
        }
    }
    if (const std::string failure = ReadManagementInputs(run, unitInputs); !failure.empty()) {
        Say(err, failure.compare(0, 5, "Error") == 0 ? failure : prefix + ": " + failure);
        return 1;
    }

    const std::string recordPath = Joined(dir, "run.json");
    const std::string consolePath = Joined(dir, "console.txt");
    // The intervention file is checked whole, then every unit works from the copy.
    InterventionSummary thin;
    if (thinText) {
        const std::string failure = CheckInterventionText(run.thinFile, *thinText, &thin);
        if (!failure.empty()) {
            Say(err, failure);
            return 1;
        }
        err << OtherLanguageLine(run.thinFile, thin, run.lang);
    }
    ClimateInputs& climate = unitInputs.climate;
    if (const std::string failure = ReadClimateInputs(run.climate, *runText, climate); !failure.empty()) {
        Say(err, failure);
        return 1;
    }
    // Every record is read before the first unit starts; Ctrl-C stops the reading too.
    StopSignals signals;
    unitInputs.records = SplitRecords(*runText, run.runFile);
    const RunRecords& records = unitInputs.records;
    if (!records.failure.empty()) {
        Say(err, records.failure);
        return records.interrupted ? 128 + stop_request::signal.load() : 1;
    }
    // A run file whose first record is the end record (or that holds none) is run as the
    // sequential run runs it; replicates or shards of no record mean nothing.
    if (records.records.empty() && (layout == ReportLayout::PerUnit || options.Sharded())) {
        Say(err, prefix + ": the run file " + ShownPath(run.runFile) + " holds no plot record before its end: " +
                     (options.Sharded() ? "--shard" : "--replicates") + " needs at least one");
        return 1;
    }
    if (const std::string refusal = UnitCountRefusal(records.records.size(), options.replicates); !refusal.empty()) {
        Say(err, refusal);
        return 1;
    }
    if (thinText) err << UnreachableBlockLines(run.thinFile, *thinText, records.reach, run.lang);
    if (unitInputs.managementText) {
        if (const std::string refusal = ResidualAboveStandLines(unitInputs.plan, ScopesOf(records.reach)); !refusal.empty()) {
            err << refusal;
            return 1;
        }
        err << NeverApplyingRuleLines(unitInputs.plan, ScopesOf(records.reach));
    }
    // No output may be an input or another output, in any unit's folder either; nothing is
    // created before this is sure.
    OutputPlan plan;
    plan.layout = layout;
    plan.records = records.records.size();
    plan.replicates = options.replicates;
    plan.ensemble = !options.Sharded();
    plan.shard = options.Sharded();
    if (const std::string clash = OutputClash(prefix, run, plan); !clash.empty()) {
        Say(err, clash);
        return 1;
    }

    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec || !std::filesystem::is_directory(dir)) {
            Say(err, prefix + ": cannot create the output directory " + ShownPath(dir) + ": " +
                         (ec ? std::strerror(ec.value()) : std::strerror(ENOTDIR)));
            return 1;
        }
    }
    RunLock lock;
    std::string problem;
    if (!lock.Take(dir, prefix, problem)) {
        Say(err, problem);
        return 1;
    }

    // What a run to resume must share with this one.
    const InputTexts texts{*runText, thinText, climate.fileText};
    ResumeKeys keys;
    keys.version = QUARN_VERSION;
    keys.inputsSha256 = InputsDigest(run, options, texts);
    {
        std::string shape = "shard=" + std::to_string(options.shardIndex) + "\nreports=" +
                            std::to_string(static_cast<int>(layout)) + "\nsqlite=" + run.exports.sqlite +
                            "\ncsv=" + run.exports.csvDir + "\ndir=" + dir + "\n";
        for (const std::string& name : names) shape += "name=" + name + "\n";
        keys.outputsSha256 = Sha256Hex(shape);
    }
    const UnitList list{records.records.size() * static_cast<size_t>(options.replicates), options.shardIndex,
                        options.shardCount};
    // Resuming: the outputs are cut back to the units to write again, from the first not
    // written, or from the first replicate of its record when the record's summary over the
    // replicates is to be made.
    ResumePoint resumed;
    size_t firstPosition = 0;
    if (options.resume) {
        if (const std::string refusal = ReadResumePoint(recordPath, keys, list, options.replicates, resumed);
            !refusal.empty()) {
            Say(err, refusal);
            return 1;
        }
        firstPosition = resumed.written;
        bool summary = run.exports.Requested() && !options.Sharded() && run.exports.tables.empty();
        for (const std::string& t : run.exports.tables) summary = summary || t == "ensemble_stand";
        if (summary && firstPosition < list.Count()) {
            const size_t unit = list.UnitAt(firstPosition);
            firstPosition = list.PositionOf(unit - unit % static_cast<size_t>(options.replicates));
        }
        const size_t firstUnit = firstPosition < list.Count() ? list.UnitAt(firstPosition) : list.units;
        while (!resumed.failed.empty() && resumed.failed.back() >= firstUnit) resumed.failed.pop_back();
        const auto [cutRecord, cutReplicate] = UnitPlace(firstUnit, options.replicates);
        std::string failure;
        if (run.exports.Requested()) failure = ReadRunRow(run.exports.sqlite, run.exports.csvDir, resumed);
        if (failure.empty() && !run.exports.sqlite.empty()) {
            failure = CutDatabase(run.exports.sqlite, cutRecord + 1, cutReplicate + 1);
        }
        if (failure.empty() && !run.exports.csvDir.empty()) {
            failure = CutCsvFiles(run.exports.csvDir, cutRecord + 1, cutReplicate + 1);
        }
        if (layout == ReportLayout::Concatenated && firstPosition > 0) {
            for (const auto& [path, bytes] : resumed.textBytes) {
                if (failure.empty()) failure = CutFile(path, bytes);
            }
            if (failure.empty()) failure = CutFile(consolePath, resumed.consoleBytes.value_or(0));
        }
        if (!failure.empty()) {
            Say(err, failure);
            return 1;
        }
    }
    // An earlier run's results, database and CSV files are not replaced unless asked; a
    // resumed run carries on with its own.
    if (const std::string refusal = EarlierResults(prefix, run, plan, run.force, options.resume); !refusal.empty()) {
        Say(err, refusal);
        return 1;
    }

    EnsembleDescription description;
    description.runFile = run.runFile;
    description.records = records.records.size();
    description.replicates = options.replicates;
    description.rng = options.rng;
    description.seed = options.seed;
    description.jobs = options.jobs;
    description.reports = layout == ReportLayout::None      ? "none"
                          : layout == ReportLayout::PerUnit ? "per-unit"
                                                            : "concatenated";
    description.inputsSha256 = keys.inputsSha256;
    description.outputsSha256 = keys.outputsSha256;
    std::vector<RunRecord::Input> recorded{{"run file", ShownPath(run.runFile), *runText}};
    if (thinText) recorded.push_back({"intervention file", ShownPath(run.thinFile), *thinText});
    if (unitInputs.managementText) {
        recorded.push_back({"management file", ShownPath(run.managementFile), *unitInputs.managementText});
    }
    if (!run.climate.file.empty()) recorded.push_back({"climate file", ShownPath(run.climate.file), climate.fileText});
    for (const auto& [name, bytes] : run.scenarioFiles) recorded.push_back({"scenario file", ShownPath(name), bytes});
    RunRecord record(recordPath, run.commandLine, recorded);
    if (options.resume && !resumed.runId.empty()) record.ContinueRun(resumed.runId);
    // run.json names what the run writes (the database and CSV directory are added from the
    // options).
    std::vector<RunFile> written;
    if (layout == ReportLayout::Concatenated) {
        written = RunOutputs(dir, {run.trees, run.basalArea, run.sizeClasses, run.plots, run.notes});
        written.push_back({"console record", consolePath});
    }
    written.push_back({"run record", recordPath});
    if (layout == ReportLayout::PerUnit) {
        // Every unit's folder holds the same names.
        const std::string unit = Joined(dir, "record-<record>/replicate-<replicate>");
        for (RunFile& f : RunOutputs(unit, {run.trees, run.basalArea, run.sizeClasses, run.plots, run.notes})) {
            written.push_back(std::move(f));
        }
        written.push_back({"console record", Joined(unit, "console.txt")});
    }
    record.Describe(run, {options.rng, options.rng == "ran2" ? kRan2Seed : options.seed, !options.Sharded(), written});
    EnsembleOutcome planned;
    planned.list = list;
    record.Put("ensemble", EnsembleJson(description, planned, true));
    if (!record.Start(reason)) {
        Say(err, prefix + ": cannot write the run record " + ShownPath(recordPath) + ": " + reason);
        return 1;
    }

    // One database and one CSV directory for the whole run.
    std::unique_ptr<RunExport> exporter;
    if (run.exports.Requested()) {
        exporter = StartRunExport(run, record.RunId(), texts, err, [&](RunInfo& info) {
            // A resumed run goes on with the run row of the run it resumes.
            if (options.resume) {
                info.startedUtc = resumed.startedUtc;
                info.commandLine = resumed.commandLine;
            }
            info.rng = options.rng;
            if (options.rng == "mt19937_64") info.seed = static_cast<std::int64_t>(options.seed);
            info.replicates = options.replicates;
            // A shard's summary over replicates would see only its own: the merge makes it.
            info.ensemble = !options.Sharded();
            info.units = static_cast<std::int64_t>(records.records.size()) * options.replicates;
            if (options.Sharded()) {
                info.shard = static_cast<std::int64_t>(options.shardIndex);
                info.shardCount = static_cast<std::int64_t>(options.shardCount);
            }
            info.inputsSha256 = keys.inputsSha256;
        });
        if (!exporter) {
            record.Finish(1, 0, 0, reason);
            return 1;
        }
    }
    std::optional<EnsembleDatabase> database;
    if (exporter) database.emplace(*exporter, options.replicates);
    if (database && options.resume) {
        database->FailedBefore(resumed.failedUnits, firstPosition < list.Count() ? list.UnitAt(firstPosition) : list.units);
    }

    // With --jobs alone the run's console lines, as the records alone would show them, go to
    // console.txt; with replicates every unit keeps its own.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> consoleFile(nullptr, &std::fclose);
    if (layout == ReportLayout::Concatenated) {
        consoleFile.reset(std::fopen(consolePath.c_str(), firstPosition > 0 ? "a" : "w"));
        if (!consoleFile) {
            Say(err, prefix + ": cannot create the console record " + ShownPath(consolePath) + ": " +
                         std::strerror(errno));
            record.Finish(1, 0, 0, reason);
            return 1;
        }
    }
    std::optional<FileBuf> consoleBuf;
    std::optional<std::ostream> console;
    if (consoleFile) {
        consoleBuf.emplace(consoleFile.get());
        console.emplace(&*consoleBuf);
    }

    EnsembleConfig config;
    SetUpUnits(config, run, options, unitInputs, layout, names);
    config.catchSignals = false;  // held since the records were read
    config.firstPosition = firstPosition;
    // The workers here put the run's identifier in front of their CSV lines themselves.
    if (!run.exports.csvDir.empty()) {
        AppendCsvField(config.setup.csvRunIdField, record.RunId());
        config.setup.csvRunIdField += ',';
    }
    config.failedBefore = resumed.failed;
    config.consoleBytesBefore = resumed.consoleBytes.value_or(0);
    if (database) config.database = &*database;
    config.mpi = mpi ? &*mpi : nullptr;
    release.mpi = nullptr;  // the pool itself tells every rank when to stop

    std::unique_ptr<EnsembleProgress> progress;
    if (run.progress) {
        long years = 0;
        for (int y : records.years) years += static_cast<long>(y) * options.replicates;
        // A shard's share of the years, near enough for a progress line.
        years = years / static_cast<long>(options.shardCount);
        progress = std::make_unique<EnsembleProgress>(err, planned.Planned(), years, SteadySeconds);
        config.onYear = [&] { progress->Year(); };
        config.onUnit = [&] { progress->UnitDone(); };
    }
    // Failure lines wait while the progress line is shown.
    std::ostringstream errorText;
    const double start = SteadySeconds();
    const EnsembleOutcome outcome =
        RunEnsemble(config, console ? &*console : nullptr, progress ? static_cast<std::ostream&>(errorText) : err);
    if (progress) {
        progress->Clear();
        err << errorText.str();
    }

    int status = outcome.status;
    if (console) {
        console->flush();
        if (consoleBuf->Failed() && status == 0) {
            Say(err, prefix + ": cannot write the console record " + ShownPath(consolePath));
            status = 1;
        }
    }
    record.Put("ensemble", EnsembleJson(description, outcome, false));
    if (database) {
        // Stopped by a signal (under mpirun, SIGKILL follows within about a second): run.json
        // says so before the database's indexes are made.
        if (status >= 128) record.Finish(status, 0, 0, reason);
        const int ran = status;
        status = FinishRunExport(exporter.get(), status, err);
        // A shard whose units all ran gets the seal its merge checks.
        if (options.Sharded() && !run.exports.sqlite.empty() && status == ran && status < 128) {
            if (const std::string failure = SealShard(run.exports.sqlite); !failure.empty()) {
                Say(err, failure);
                status = 1;
            }
        }
    }
    if (!record.Finish(status, 0, 0, reason)) {
        Say(err, prefix + ": cannot write the run record " + ShownPath(recordPath) + ": " + reason);
        if (status == 0) status = 1;
    }
    const size_t planned_units = outcome.Planned();
    const std::string share = options.Sharded() ? " of shard " + options.shardText : "";
    if (outcome.Unfinished() != 0) {
        Say(err, "\n" + prefix + (status >= 128 ? ": interrupted; " : ": stopped; ") + std::to_string(outcome.written) +
                     " of " + std::to_string(planned_units) + " units" + share + " finished and written, the " +
                     std::to_string(outcome.Unfinished()) + " others are listed in " + ShownPath(recordPath));
    } else if (!run.quiet) {
        char line[240];
        std::snprintf(line, sizeof line, "%zu units%s (%zu records, %d replicate%s) simulated in %.1f s\n",
                      planned_units, share.c_str(), records.records.size(), options.replicates,
                      options.replicates == 1 ? "" : "s", SteadySeconds() - start);
        out << line;
        out.flush();
    }
    if (!run.quiet) out << outcome.notes.EmptyThinningLines(options.replicates) << std::flush;
    if (!run.quiet) out << outcome.ruleNotes.Lines(options.replicates) << std::flush;
    if (status == 0) {
        std::ostringstream unused;
        WarnUnusedSeries(run.climate, outcome.notes.SeriesMonthsUsed(), unused);
        if (!unused.str().empty()) Say(err, unused.str().substr(1));  // on a line of its own
    }
    return status;
}
