// `quarn run`: the same run as the seven-line protocol, with the names taken from the command
// line, every output in one directory, errors on standard error and an optional progress line.
// The files it writes are byte for byte those of the protocol for the same inputs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_record.h"
#include "cli/empty_thinnings.h"
#include "cli/export_options.h"
#include "cli/input_text.h"
#include "cli/output_checks.h"
#include "cli/progress.h"
#include "cli/run_lock.h"
#include "cli/run_record.h"
#include "cli/unreachable_blocks.h"
#include "driver/output_guard.h"
#include "driver/run_session.h"
#include "driver/stop_signals.h"
#include "ensemble/run_records.h"
#include "management/management_file.h"
#include "management/rule_checks.h"
#include "quarn/simulation.h"
#include "snapshot/snapshot.h"
#include "state/input_error.h"
#include "state/model_state.h"
#include "threads/tree_pool.h"

namespace {

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// True when the console is the program's standard output and it shows on the same terminal
// as standard error, so that console text and the progress line share one screen.
bool ConsoleSharesTerminal(const std::ostream& out)
{
    if (out.rdbuf() != std::cout.rdbuf() || isatty(1) != 1 || isatty(2) != 1) return false;
    struct stat o {};
    struct stat e {};
    if (fstat(1, &o) != 0 || fstat(2, &e) != 0) return false;
    return o.st_rdev == e.st_rdev;
}

// "" when `bytes` is a state this program saved from `runText` that it can restore, otherwise
// the reason it cannot; `head` receives its header.
std::string CheckSavedState(const std::string& bytes, const std::string& runText, SnapshotHeader& head)
{
    try {
        head = ReadSnapshotHeader(bytes, quarn::Version());
        if (head.inputIdentity != InputIdentity(runText)) {
            return "it was saved from another run file (SHA-256 " + head.inputIdentity + ", this one's is " +
                   InputIdentity(runText) + ")";
        }
        const auto scratch = std::make_unique<ModelState>();
        RestoreSnapshot(bytes, quarn::Version(), *scratch);
    } catch (const SnapshotError& e) {
        return e.reason;
    }
    return "";
}

// The saved state of the management rules kept when it fits the rules of this run (one entry
// per rule, each shelterwood stage one of the rule's), the outcomes of the continued record then
// counted from the saved year; otherwise the rules start afresh, as on a new record.
void FitRulesState(ModelState& s)
{
    const std::vector<ManagementRule>& rules = s.managementPlan.rules;
    const size_t n = rules.size();
    bool fits = s.ruleLastYear.size() == n && s.ruleStage.size() == n && s.ruleStageStart.size() == n;
    for (size_t k = 0; fits && k < n; ++k) {
        const size_t stages = rules[k].form == RuleForm::shelterwood ? rules[k].shelterShares.size() : 1;
        fits = s.ruleStage[k] >= 0 && static_cast<size_t>(s.ruleStage[k]) < stages;
    }
    if (!fits) {
        s.ruleLastYear.clear();
        s.ruleStage.clear();
        s.ruleStageStart.clear();
    } else if (n > 0) {
        s.managementOutcomes.push_back({s.plotnum, s.plotname, std::vector<RuleOutcome>(n)});
    }
}

// Writes the state after year s.kyr of the current record into the output directory.
void SaveState(const ModelState& s, const std::string& runText, const std::string& dir)
{
    SnapshotHeader head;
    head.program = quarn::Version();
    head.inputIdentity = InputIdentity(runText);
    head.record = s.recordNumber;
    head.year = s.kyr;
    const std::string bytes = WriteSnapshot(s, head);
    const std::string name = SavedStateName(head.record, head.replicate, head.year);
    const std::string path = dir.empty() ? name : (std::filesystem::path(dir) / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int err = errno;
    if (f != nullptr && std::fclose(f) != 0) written = false;
    if (!written) {
        throw RunFailure{"\nquarn run: cannot write the saved state " + ShownPath(path) + ": " + std::strerror(err ? err : EIO)};
    }
}

}  // namespace

std::string SavedStateName(int record, int replicate, int year)
{
    return "state-record" + std::to_string(record) + "-replicate" + std::to_string(replicate) + "-year" +
           std::to_string(year) + ".qstate";
}

int RunCommand(const RunOptions& options, std::istream& in, std::ostream& out, std::ostream& err)
{
    const bool shared = ConsoleSharesTerminal(out);
    // Errors stand on lines of their own: a leading line feed is dropped when nothing else
    // shares their line, and the last one is ended.
    const bool consoleBeside = shared && !options.quiet;
    RelayBuf earlyErrors(err.rdbuf(), nullptr, false, true);
    std::ostream early(&earlyErrors);
    const std::string prefix = "quarn run";
    const std::string& dir = options.outputDir;
    const FileSizeSignalIgnored ignoreFileSize;  // a write past ulimit -f fails as a full disk

    // The inputs are read once, whole: the run, the record count and the check work from these.
    std::string reason;
    const std::optional<std::string> runText = options.runText ? options.runText : ReadInputText(options.runFile, &reason);
    if (!runText) {
        early << prefix << ": cannot read the run file " << ShownPath(options.runFile) << ": " << reason << '\n';
        return 1;
    }
    // A saved state to continue is checked whole before anything is created.
    std::string savedState;
    SnapshotHeader continued;
    if (!options.fromState.empty()) {
        if (options.exports.Requested()) {
            early << prefix << ": --from-state continues the text reports only; run without --sqlite and --csv\n";
            return 1;
        }
        const std::optional<std::string> bytes = ReadInputText(options.fromState, &reason);
        if (!bytes) {
            early << prefix << ": cannot read the saved state " << ShownPath(options.fromState) << ": " << reason << '\n';
            return 1;
        }
        if (const std::string why = CheckSavedState(*bytes, *runText, continued); !why.empty()) {
            early << prefix << ": cannot continue from the saved state " << ShownPath(options.fromState) << ": " << why
                  << '\n';
            return 1;
        }
        savedState = *bytes;
    }
    std::optional<std::string> thinText;
    if (!options.thinFile.empty()) {
        thinText = ReadInputText(options.thinFile, &reason);
        if (!thinText) {
            early << prefix << ": cannot read the intervention file " << ShownPath(options.thinFile) << ": " << reason
                  << '\n';
            return 1;
        }
    }

    // The management rules are read and checked whole before anything is created.
    std::optional<std::string> managementText;
    ManagementPlan rules;
    if (!options.managementFile.empty()) {
        managementText = ReadInputText(options.managementFile, &reason);
        if (!managementText) {
            early << prefix << ": cannot read the management file " << ShownPath(options.managementFile) << ": "
                  << reason << '\n';
            return 1;
        }
        try {
            rules = ReadManagementText(options.managementFile, *managementText);
        } catch (const RunFailure& e) {
            early << e.message;
            if (!earlyErrors.AtLineStart()) early << '\n';
            return 1;
        }
        if (const RunRecords records = SplitRecords(*runText, options.runFile); records.failure.empty()) {
            const std::vector<RecordScope> scopes = ScopesOf(records.reach);
            if (const std::string refusal = ResidualAboveStandLines(rules, scopes); !refusal.empty()) {
                early << refusal;
                return 1;
            }
            early << NeverApplyingRuleLines(rules, scopes);
        }
    }

    // No output may be an input or another output; nothing is created before this is sure.
    const OutputPlan plan;  // the reports, console.txt and run.json in the output directory
    if (const std::string clash = OutputClash(prefix, options, plan); !clash.empty()) {
        early << clash;
        return 1;
    }
    const std::string recordPath = dir.empty() ? "run.json" : (std::filesystem::path(dir) / "run.json").string();
    const std::string consolePath = dir.empty() ? "console.txt" : (std::filesystem::path(dir) / "console.txt").string();

    // The intervention file is checked whole, then the run works from the copy.
    InterventionSummary thin;
    if (thinText) {
        const std::string failure = CheckInterventionText(options.thinFile, *thinText, &thin);
        if (!failure.empty()) {
            early << failure;
            if (!earlyErrors.AtLineStart()) early << '\n';
            return 1;
        }
        early << OtherLanguageLine(options.thinFile, thin, options.lang);
        if (const RunRecords records = SplitRecords(*runText, options.runFile); records.failure.empty()) {
            early << UnreachableBlockLines(options.thinFile, *thinText, records.reach, options.lang);
        }
    }

    ClimateInputs climate;
    if (const std::string failure = ReadClimateInputs(options.climate, *runText, climate); !failure.empty()) {
        early << failure;
        if (!earlyErrors.AtLineStart()) early << '\n';
        return 1;
    }

    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec || !std::filesystem::is_directory(dir)) {
            early << prefix << ": cannot create the output directory " << ShownPath(dir) << ": "
                  << (ec ? std::strerror(ec.value()) : std::strerror(ENOTDIR)) << '\n';
            return 1;
        }
    }
    RunLock lock;
    std::string problem;
    if (!lock.Take(dir, prefix, problem)) {
        early << problem;
        return 1;
    }
    // An earlier run's results, database and CSV files are not replaced unless asked.
    if (const std::string refusal = EarlierResults(prefix, options, plan, options.force, false); !refusal.empty()) {
        early << refusal;
        return 1;
    }

    // From the first write of run.json to its last, a stop is a request that the run honours.
    StopSignals signals;
    std::vector<RunRecord::Input> recorded{{"run file", ShownPath(options.runFile), *runText}};
    if (thinText) recorded.push_back({"intervention file", ShownPath(options.thinFile), *thinText});
    if (managementText) recorded.push_back({"management file", ShownPath(options.managementFile), *managementText});
    if (!options.climate.file.empty()) recorded.push_back({"climate file", ShownPath(options.climate.file), climate.fileText});
    for (const auto& [name, bytes] : options.scenarioFiles) recorded.push_back({"scenario file", ShownPath(name), bytes});
    RunRecord record(recordPath, options.commandLine, recorded);
    // run.json names what the run writes: the text outputs, console.txt and itself (the
    // database and CSV directory are added from the options).
    std::vector<RunFile> outputs =
        RunOutputs(dir, {options.trees, options.basalArea, options.sizeClasses, options.plots, options.notes});
    outputs.push_back({"run record", recordPath});
    outputs.push_back({"console record", consolePath});
    record.Describe(options, {"ran2", kRan2Seed, false, outputs});
    if (!record.Start(reason)) {
        early << prefix << ": cannot write the run record " << ShownPath(recordPath) << ": " << reason << '\n';
        return 1;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> consoleFile(std::fopen(consolePath.c_str(), "w"), &std::fclose);
    if (!consoleFile) {
        early << prefix << ": cannot create the console record " << ShownPath(consolePath) << ": "
              << std::strerror(errno) << '\n';
        record.Finish(1, 0, 0, reason);
        return 1;
    }
    ConsoleRecord consoleRecord(consoleFile.get());
    std::ostream protocolConsole(&consoleRecord);

    // The database and CSV writers get the rows of every record and year from the run control.
    std::unique_ptr<RunExport> exporter;
    if (options.exports.Requested() &&
        !(exporter = StartRunExport(options, record.RunId(), InputTexts{*runText, thinText, climate.fileText}, early))) {
        record.Finish(1, 0, 0, reason);
        return 1;
    }

    std::unique_ptr<ProgressLine> progress;
    if (options.progress) {
        progress = std::make_unique<ProgressLine>(err, CountRecordsInText(*runText), consoleBeside, SteadySeconds);
    }
    RelayBuf consoleBuf(out.rdbuf(), consoleBeside ? progress.get() : nullptr, true, false);
    std::ostream console(&consoleBuf);
    // The plot lines end their lines: an error always starts a line of its own and ends it.
    RelayBuf errorBuf(err.rdbuf(), progress.get(), false, true);
    std::ostream errors(&errorBuf);

    RunSession session;
    ModelState& st = *session.state;
    // The run's own console lines are kept in console.txt; the terminal shows one line per plot.
    session.console = &protocolConsole;
    session.input = &in;
    session.lang = options.lang;
    climate.ApplyTo(st);
    if (thinText) session.interventions.text = std::move(thin.text);
    st.managementPlan = rules;
    session.rows = exporter.get();
    TreePool pool(options.threads, options.treesPerRange > 0 ? options.treesPerRange : TreePool::kMinTreesPerRange);
    st.pool = &pool;
    const std::string names[] = {options.runFile, options.trees, options.basalArea, options.sizeClasses,
                                 options.plots,   options.notes, options.thinFile.empty() ? "######" : options.thinFile};
    size_t next = 0;
    session.nextName = [&]() { return next < std::size(names) ? names[next++] : std::string(); };
    session.waitForReturn = [] {};
    session.runFileText = *runText;
    session.outputDir = dir;
    session.errors = &errors;
    session.messagePrefix = prefix;
    session.installStopSignals = false;
    int interventionsBefore = 0;  // those of the plots before, so that the set-up's count too
    session.onRecord = [&](const ModelState& s) {
        if (progress) progress->Plot(s.nyears);
        if (!options.quiet) {
            console << "plot " << s.plotname << " (number " << s.plotnum << "): set up, " << s.nyears
                    << (s.nyears == 1 ? " year" : " years") << " to run\n";
            console.flush();
        }
    };
    const std::set<int> saveYears(options.saveStateYears.begin(), options.saveStateYears.end());
    if (progress || !saveYears.empty()) {
        session.onYear = [&](const ModelState& s) {
            if (progress) progress->Year(s.kyr, s.nyears);
            if (saveYears.count(s.kyr) != 0) SaveState(s, *runText, dir);
        };
    }
    if (!savedState.empty()) {
        session.continueRecord = continued.record;
        session.continueState = [&](ModelState& s) {
            try {
                RestoreSnapshot(savedState, quarn::Version(), s);
            } catch (const SnapshotError& e) {
                throw RunFailure{"\nquarn run: cannot continue from the saved state " + ShownPath(options.fromState) +
                                 ": " + e.reason};
            }
            FitRulesState(s);
        };
    }
    session.onPlotEnd = [&](const ModelState& s) {
        const int interventions = consoleRecord.Interventions() - interventionsBefore;
        interventionsBefore = consoleRecord.Interventions();
        if (options.quiet) return;
        console << PlotEndLine(s, interventions);
        console.flush();
    };

    int status = FinishRunExport(exporter.get(), session.Run(), errors);
    if (progress) progress->Clear();
    if (status == 0) WarnUnusedSeries(options.climate, st, errors);
    protocolConsole.flush();
    if (consoleRecord.Failed() && status == 0) {
        errors << prefix << ": cannot write the console record " << ShownPath(consolePath) << "\n";
        status = 1;
    }
    if (!record.Finish(status, session.lastRecord, session.lastPlot, session.lastYear, reason)) {
        errors << prefix << ": cannot write the run record " << ShownPath(recordPath) << ": " << reason << "\n";
        if (status == 0) status = 1;
    }
    if (errorBuf.Used() && !errorBuf.AtLineStart()) errors << '\n';
    errors.flush();

    // The intervention records of the run's language that removed nothing.
    if (!options.quiet) out << EmptyThinningLines(st.emptyThinnings) << std::flush;
    if (!options.quiet) out << RuleOutcomeLines(rules, st.managementOutcomes, st.emptyRules) << std::flush;
    return status;
}
