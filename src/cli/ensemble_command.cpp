// `quarn run` as an ensemble: the run file read once and split into its records, every
// (record, replicate) unit simulated on the worker pool from a fresh state, the reports
// written in unit order, run.json naming what is missing, and an optional progress line.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>
#include <optional>
#include <stdexcept>

#include "cli/command_line.h"
#include "cli/ensemble_options.h"
#include "cli/export_options.h"
#include "cli/ensemble_progress.h"
#include "cli/cluster_run.h"
#include "ensemble/ensemble.h"
#include "ensemble/mpi_pool.h"
#include "ensemble/run_records.h"
#include "ensemble/run_summary.h"

namespace {

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool ReadWhole(const std::string& path, std::string& text)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Ends an error text on a line of its own.
void Say(std::ostream& err, const std::string& text)
{
    err << text;
    if (!text.empty() && text.back() != '\n') err << '\n';
    err.flush();
}

EnsembleConfig MakeConfig(const RunOptions& run, const EnsembleOptions& options, const RunRecords& records,
                          ReportLayout layout, const std::vector<std::string>& names)
{
    EnsembleConfig config;
    config.setup.records = &records;
    config.setup.replicates = options.replicates;
    config.setup.useMt = options.rng == "mt19937_64";
    config.setup.seed = options.seed;
    config.setup.lang = run.lang;
    config.setup.keepReports = layout != ReportLayout::None;
    config.setup.names = names;
    if (run.exports.Requested()) config.setup.exports = &run.exports;
    config.jobs = options.jobs;
    config.layout = layout;
    config.outputDir = run.outputDir;
    config.shardIndex = options.shardIndex;
    config.shardCount = options.shardCount;
    return config;
}

// An MPI rank but 0 reads the same inputs and computes what rank 0 hands out. It writes
// nothing; a failure here ends every rank of the run at once.
int ServeRank(const RunOptions& run, const EnsembleOptions& options, const MpiSession& mpi, ReportLayout layout,
              const std::vector<std::string>& names, std::ostream& err)
{
    std::string text;
    if (!ReadWhole(run.runFile, text)) {
        Say(err, "quarn run: rank " + std::to_string(mpi.Rank()) + " cannot read the run file " + run.runFile);
        MpiSession::Abort(1);
    }
    const RunRecords records = SplitRecords(text, run.runFile);
    if (!records.failure.empty()) {
        Say(err, records.failure);
        MpiSession::Abort(1);
    }
    EnsembleConfig config = MakeConfig(run, options, records, layout, names);
    ServeEnsemble(config, mpi);
    return 0;
}

// Rank 0 ending before its pool: every other rank is told there is nothing to compute.
struct MpiRelease {
    const MpiSession* mpi;
    int jobs;
    ~MpiRelease()
    {
        if (mpi != nullptr) RunMpiPool(*mpi, {}, jobs, nullptr, nullptr, [] { return true; });
    }
};

}  // namespace

int RunEnsembleCommand(const RunOptions& run, const EnsembleOptions& options, std::istream& /*in*/,
                       std::ostream& out, std::ostream& err)
{
    const bool replicates = options.Given(options.replicatesOption);
    const ReportLayout layout = options.reports == "none" ? ReportLayout::None
                                : replicates              ? ReportLayout::PerUnit
                                                          : ReportLayout::Concatenated;
    const std::vector<std::string> names = {run.runFile, run.trees, run.basalArea, run.sizeClasses,
                                            run.plots,   run.notes, run.thinFile.empty() ? "######" : run.thinFile};
    if (layout == ReportLayout::PerUnit) {
        for (size_t i = 1; i <= 5; ++i) {
            if (names[i].find('/') != std::string::npos) {
                Say(err, "quarn run: with --replicates every result name is a plain file name written in each "
                         "unit's folder, not " + names[i]);
                return 1;
            }
        }
    }

    std::optional<MpiSession> mpi;
    if (options.mpi) {
        try {
            mpi.emplace();
        } catch (const std::runtime_error& e) {
            Say(err, std::string("quarn run: --mpi: ") + e.what());
            return 1;
        }
        if (mpi->Rank() != 0) return ServeRank(run, options, *mpi, layout, names, err);
    }
    // Rank 0 stopping before it hands out any unit tells the other ranks to stop as well.
    MpiRelease release{mpi ? &*mpi : nullptr, options.jobs};

    if (!run.outputDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(run.outputDir, ec);
        if (ec || !std::filesystem::is_directory(run.outputDir)) {
            Say(err, "quarn run: cannot create the output directory " + run.outputDir + ": " +
                         (ec ? ec.message() : "a file of that name exists"));
            return 1;
        }
    }
    const std::string dir = run.outputDir.empty() ? std::string(".") : run.outputDir;
    if (layout == ReportLayout::PerUnit) {
        std::error_code ec;
        if (std::filesystem::exists(dir + "/record-1", ec)) {
            Say(err, "quarn run: " + dir + "/record-1 exists: the output directory already holds an ensemble's "
                     "reports; choose another directory or remove them");
            return 1;
        }
    }
    if (!run.thinFile.empty()) {
        const std::string failure = CheckInterventionFile(run.thinFile);
        if (!failure.empty()) {
            Say(err, failure);
            return 1;
        }
    }

    std::string text;
    if (!ReadWhole(run.runFile, text)) {
        Say(err, "\n Problem to open the file " + run.runFile + " \n");
        return 1;
    }
    const RunRecords records = SplitRecords(text, run.runFile);
    if (!records.failure.empty()) {
        Say(err, records.failure);
        return 1;
    }

    // One database and one CSV directory for the whole run.
    std::unique_ptr<RunExport> exporter;
    if (run.exports.Requested()) {
        exporter = StartRunExport(run, err, [&](RunInfo& info) {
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
            info.inputsSha256 = InputsDigest(run, options, text);
        });
        if (!exporter) return 1;
    }
    std::optional<EnsembleDatabase> database;
    if (exporter) database.emplace(*exporter, options.replicates);

    EnsembleConfig config = MakeConfig(run, options, records, layout, names);
    if (database) config.database = &*database;
    config.mpi = mpi ? &*mpi : nullptr;
    release.mpi = nullptr;  // the pool itself tells every rank when to stop

    std::unique_ptr<EnsembleProgress> progress;
    if (run.progress) {
        long years = 0;
        for (int y : records.years) years += static_cast<long>(y) * options.replicates;
        progress = std::make_unique<EnsembleProgress>(err, records.records.size() * options.replicates, years,
                                                      SteadySeconds);
        config.onYear = [&] { progress->Year(); };
        config.onUnit = [&] { progress->UnitDone(); };
    }
    // With --jobs alone the console shows what the records alone would show; with replicates
    // every unit keeps its console lines in its console.txt.
    std::ostream* console = run.quiet || layout != ReportLayout::Concatenated ? nullptr : &out;
    std::ostringstream errorText;
    const EnsembleOutcome outcome = RunEnsemble(config, console, progress ? static_cast<std::ostream&>(errorText) : err);
    if (progress) {
        progress->Clear();
        err << errorText.str();
    }

    int status = outcome.status;
    if (database) {
        database->Close();
        status = FinishRunExport(exporter.get(), status, err);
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
    const std::string jsonFailure = WriteRunJson(run.outputDir, description, outcome);
    if (!jsonFailure.empty()) Say(err, "quarn run: " + jsonFailure);
    if (!outcome.unfinished.empty()) {
        Say(err, "\nquarn run: interrupted; " + std::to_string(outcome.units - outcome.unfinished.size()) + " of " +
                     std::to_string(outcome.units) + " units finished and written, the " +
                     std::to_string(outcome.unfinished.size()) + " others are listed in " + dir + "/run.json");
    }
    if (status == 0 && !jsonFailure.empty()) return 1;
    return status;
}
