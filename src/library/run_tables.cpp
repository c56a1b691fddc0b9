// quarn::RunTables: a run of a whole run file as `quarn run --sqlite` drives it (cli/run_command.cpp),
// with every text report opened on /dev/null, the console dropped and the rows of the database
// kept in a MemorySink.
#include "quarn/run.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sstream>
#include <atomic>
#include <thread>
#include <utility>

#include "cli/climate_options.h"
#include "cli/command_line.h"
#include "cli/run_record.h"
#include "cli/sha256.h"
#include "driver/run_session.h"
#include "ensemble/ensemble_database.h"
#include "ensemble/run_records.h"
#include "ensemble/unit_run.h"
#include "export/memory_sink.h"
#include "export/run_export.h"
#include "export/schema.h"
#include "export/sqlite_sink.h"
#include "library/default_floating_point.h"
#include "library/trimmed_message.h"
#include "management/management_file.h"
#include "state/input_error.h"
#include "state/model_state.h"
#include "state/stop_request.h"
#include "threads/tree_pool.h"

namespace quarn {

namespace {

// An identifier of the run as the command line makes one: unique to this run.
std::string NewRunId(const std::string& runFileName)
{
    // The clock count, process and thread tell apart runs of the same file started within one
    // second, where the UTC text alone might not.
    std::ostringstream seed;
    seed << UtcNow() << ' ' << std::chrono::system_clock::now().time_since_epoch().count() << ' ' << getpid() << ' '
         << std::this_thread::get_id() << ' ' << runFileName;
    // Keeps the first 32 hexadecimal digits of the hash, 128 bits.
    return Sha256Hex(seed.str()).substr(0, 32);
}

// Visits the variant and rebuilds it from the value it holds, so the type of the value carries
// over and nothing goes through text.
Cell CellOf(const Value& v)
{
    return std::visit([](const auto& x) -> Cell { return x; }, v);
}

CellType TypeOf(ColumnType t)
{
    switch (t) {
    case ColumnType::integer: return CellType::integer;
    case ColumnType::real: return CellType::real;
    case ColumnType::text: break;
    }
    return CellType::text;
}

// Builds one result table from the schema's columns and the sink's rows. Cells must stand in the
// order of the schema's columns, as nothing here matches them by name.
ResultTable TableOf(Table t, const MemorySink& sink, const std::string& runId)
{
    const TableSchema& schema = SchemaOf(t);
    ResultTable out;
    out.name = schema.name;
    for (const Column& c : schema.columns) {
        out.columns.emplace_back(c.name);
        out.types.push_back(TypeOf(c.type));
    }
    // The sink keeps the run row apart from the other tables, and it is copied as it stands, with
    // no key put in front.
    if (t == Table::run) {
        std::vector<Cell> row;
        for (const Value& v : sink.RunRowValues()) row.push_back(CellOf(v));
        out.rows.push_back(std::move(row));
        return out;
    }
    out.rows.reserve(sink.Rows(t).size());
    for (const std::vector<Value>& values : sink.Rows(t)) {
        std::vector<Cell> row;
        row.reserve(values.size() + 1);
        // The sink's rows come without their run key, so it is added as the first cell: a row of 5
        // values becomes 6 cells. WriteSqlite relies on this place when it drops the key again.
        row.push_back(CellOf(Value{RunKey(runId)}));
        for (const Value& v : values) row.push_back(CellOf(v));
        out.rows.push_back(std::move(row));
    }
    return out;
}

// The units of an ensemble on `jobs` threads, each from a fresh state as the command line's
// workers compute them, then handed to the database's rows in unit order. Returns the status.
int RunEnsemble(const RunRecords& records, const RunSettings& settings, const ExportOptions& exports,
                const ClimateInputs& climate, const std::optional<std::string>& thinText, const ManagementPlan& rules,
                RunExport& exporter, std::string& errors)
{
    // An ensemble asked for by jobs alone has 0 replicates in the settings and computes each
    // record once.
    const int replicates = settings.replicates > 0 ? settings.replicates : 1;
    UnitSetup setup;
    setup.records = &records;
    setup.replicates = replicates;
    setup.useMt = settings.rng == "mt19937_64";
    setup.seed = settings.seed;
    setup.lang = settings.language;
    setup.keepReports = false;
    setup.names = {settings.runFileName, "trees.txt", "basal_area.txt", "size_classes.txt", "plots.txt", "notes.txt",
                   thinText ? settings.interventionName : "######"};
    setup.thinText = thinText;
    // Captures the climate and the rules by reference and is shared by the workers. Both outlive
    // the threads, which are joined before this function returns.
    setup.prepare = [&](ModelState& st) {
        climate.ApplyTo(st);
        st.managementPlan = rules;
    };
    setup.exports = &exports;
    setup.forms.binary.fill(true);

    // One unit for each record and replicate: 3 records with 4 replicates make 12 units, numbered
    // 0 to 11.
    const size_t units = records.records.size() * static_cast<size_t>(replicates);
    // Sized in full before the threads start. Each worker then writes only the elements it has
    // claimed, and the vector never moves, so no lock is needed.
    std::vector<UnitOutput> outputs(units);
    std::atomic<size_t> next{0};
    const int jobs = settings.jobs > 0 ? settings.jobs : 1;
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j) {
        workers.emplace_back([&] {
            std::unique_ptr<RunSession> session = MakeWorkerSession();
            // The atomic increment hands each unit number to one worker only, and a worker that
            // finishes early takes the next one. With 2 units and 3 jobs, one worker may get no
            // unit and simply ends.
            for (size_t u = next++; u < units; u = next++) outputs[u] = RunUnit(setup, u, *session, nullptr);
        });
    }
    // The outputs may be read only after every worker has ended.
    for (std::thread& w : workers) w.join();

    EnsembleDatabase database(exporter, replicates);
    int status = 0;
    // Goes by unit number and not by order of completion, so the order of the rows does not depend
    // on the number of threads.
    for (size_t u = 0; u < units; ++u) {
        UnitOutput& out = outputs[u];
        database.Start(u);
        for (const RowChunk& chunk : out.chunks) database.Rows(chunk);
        database.End(u, out.status == 0);
        if (out.status != 0) {
            errors += out.errors;
            // The first failing unit in unit order sets the status, while the messages of all
            // failing units are gathered. Later units are still handed over.
            if (status == 0) status = out.status;
        }
        // Releases the unit's rows once they are handed on, so that the outputs and the database's
        // copy are not all held together.
        out = UnitOutput{};
    }
    database.Close();
    return status;
}

}  // namespace

// Checks the settings and inputs first, then fills the run's description, then takes one of two
// paths: units on worker threads for an ensemble, or a single session on this thread. Both write
// through the same exporter into a MemorySink, and the tables are built from it after Finish.
// Failures leave as Error.
std::vector<ResultTable> RunTables(const std::string& runFileText, const RunSettings& settings)
{
    // The model's own rounding, whatever the caller set (the ensemble's workers start with it).
    const DefaultFloatingPoint fp;
    const std::string& runName = settings.runFileName;
    ExportOptions exports;
    exports.tables = settings.tables;
    exports.treeEvery = settings.treeEvery;
    for (const std::string& name : exports.tables) {
        if (!TableNamed(name)) throw Error("no table is named " + name);
    }
    if (settings.treeEvery < 1) throw Error("tree_every must be 1 or more, found " + std::to_string(settings.treeEvery));

    // The inputs are checked whole before the run starts, with the command line's messages.
    InterventionSummary thin;
    const bool thinning = !settings.interventionName.empty();
    if (thinning) {
        // An empty answer means the text passed; the check also fills `thin`, whose text is what
        // the run reads later.
        const std::string failure = CheckInterventionText(settings.interventionName, settings.interventionText, &thin);
        if (!failure.empty()) throw Error(Trimmed(failure));
    }
    ManagementPlan rules;
    if (!settings.managementName.empty()) {
        try {
            rules = ReadManagementText(settings.managementName, settings.managementText);
        } catch (const RunFailure& e) {
            throw Error(Trimmed(e.message));
        }
    }
    ClimateOptions climateOptions;
    climateOptions.file = settings.climateFile;
    climateOptions.firstYear = settings.climateFirstYear;
    climateOptions.warming = settings.warming;
    climateOptions.precipitationChange = settings.precipitationChange;
    climateOptions.trendFromYear = settings.trendFromYear;
    ClimateInputs climate;
    if (const std::string failure = ReadClimateInputs(climateOptions, runFileText, climate, "quarn.run");
        !failure.empty()) {
        throw Error(Trimmed(failure));
    }

    RunInfo info;
    info.runId = NewRunId(runName);
    info.startedUtc = UtcNow();
    info.commandLine = settings.commandLine;
    info.runFile = runName;
    info.runFileSha256 = Sha256Hex(runFileText);
    if (thinning) {
        info.interventionFile = settings.interventionName;
        info.interventionFileSha256 = Sha256Hex(settings.interventionText);
    }
    info.lang = settings.language;
    info.climateFile = settings.climateFile;
    // Hashes the text that ReadClimateInputs kept, so this must follow that call.
    if (!settings.climateFile.empty()) info.climateFileSha256 = Sha256Hex(climate.fileText);
    info.climateFirstYear = settings.climateFirstYear;
    info.warming = settings.warming;
    info.precipitationChange = settings.precipitationChange;
    info.trendFromYear = settings.trendFromYear;
    // Either setting is enough: jobs = 1 with no replicates still runs as an ensemble, with 1
    // replicate.
    const bool ensemble = settings.replicates > 0 || settings.jobs > 0;
    // A copy, because the generator's name may have to be filled in and the caller's settings are
    // constant.
    RunSettings chosen = settings;
    RunRecords records;
    if (ensemble) {
        // An empty name takes the generator that suits the request: replicates get mt19937_64,
        // while jobs alone get ran2.
        if (chosen.rng.empty()) chosen.rng = settings.replicates > 0 ? "mt19937_64" : "ran2";
        if (chosen.rng != "mt19937_64" && chosen.rng != "ran2") throw Error("rng must be mt19937_64 or ran2, found " + chosen.rng);
        if (chosen.rng == "ran2" && settings.replicates > 0) {
            throw Error("replicates need the rng mt19937_64: ran2 restarts every record from the same fixed seed, so its "
                        "replicates would all be one trajectory");
        }
        info.rng = chosen.rng;
        // The seed is recorded only for the generator that uses it; ran2 starts from its fixed
        // one.
        if (chosen.rng == "mt19937_64") info.seed = static_cast<std::int64_t>(chosen.seed);
        info.replicates = settings.replicates > 0 ? settings.replicates : 1;
        info.ensemble = true;
        records = SplitRecords(runFileText, settings.runFileName);
        if (!records.failure.empty()) throw Error(Trimmed(records.failure));
        info.units = static_cast<std::int64_t>(records.records.size()) * info.replicates;
    }
    const std::string runId = info.runId;

    auto owned = std::make_unique<MemorySink>();
    // Bound before the sink is moved into the exporter. The sink object itself stays where it is,
    // so the reference holds as long as the exporter keeps it, and the tables are read through it
    // at the end.
    const MemorySink& rows = *owned;
    RunExport exporter(exports, info, std::move(owned));

    if (ensemble) {
        const std::optional<std::string> thinText = thinning ? std::optional<std::string>(thin.text) : std::nullopt;
        std::string unitErrors;
        const int status = RunEnsemble(records, chosen, exports, climate, thinText, rules, exporter, unitErrors);
        std::ostringstream exportErrors;
        // The status to judge by is the one Finish returns, since writing the rows can fail after
        // the units themselves succeeded.
        const int finished = exporter.Finish(status, UtcNow(), exportErrors);
        if (finished != 0) {
            const std::string message = Trimmed(unitErrors + exportErrors.str());
            throw Error(message.empty() ? "the run failed (exit status " + std::to_string(finished) + ")" : message);
        }
        std::vector<ResultTable> tables;
        for (const TableSchema& t : Tables()) tables.push_back(TableOf(t.table, rows, runId));
        return tables;
    }

    std::ostringstream console;
    std::ostringstream errors;
    std::istringstream noInput;
    RunSession session;
    ModelState& st = *session.state;
    session.console = &console;
    session.input = &noInput;
    session.lang = settings.language;
    // The climate, the interventions, the rules and the thread pool must all be in place before
    // Run is called below.
    climate.ApplyTo(st);
    if (thinning) session.interventions.text = std::move(thin.text);
    st.managementPlan = rules;
    session.rows = &exporter;
    TreePool pool(settings.threads);
    st.pool = &pool;
    // The answers to the file names the driver asks for, in the order it asks: the run file, five
    // reports, then the interventions. Changing the order would give a name to the wrong file.
    const std::string names[] = {runName,     "trees.txt", "basal_area.txt", "size_classes.txt",
                                 "plots.txt", "notes.txt", thinning ? settings.interventionName : "######"};
    size_t next = 0;
    // Gives an empty name once the seven are used up, instead of reading past the array.
    session.nextName = [&]() { return next < std::size(names) ? names[next++] : std::string(); };
    session.waitForReturn = [] {};
    session.runFileText = runFileText;
    session.errors = &errors;
    session.messagePrefix = "quarn.run";
    // The process belongs to the calling program, so its signal handlers are left alone.
    session.installStopSignals = false;
    session.openReport = [](const std::string&) { return std::fopen("/dev/null", "w"); };

    std::ostringstream exportErrors;
    const int status = exporter.Finish(session.Run(), UtcNow(), exportErrors);
    // The session outlives its use of the exporter, so the pointer is cleared once the rows are
    // finished.
    session.rows = nullptr;
    if (status != 0) {
        std::string message = Trimmed(errors.str() + exportErrors.str());
        // The run file's lines name it, as a caller may run many files from one script.
        const std::string unnamed = "Error in run file, ";
        for (size_t at = message.find(unnamed); at != std::string::npos; at = message.find(unnamed, at + 1)) {
            message.replace(at, unnamed.size(), "Error in run file " + runName + ", ");
        }
        throw Error(message.empty() ? "the run failed (exit status " + std::to_string(status) + ")" : message);
    }
    // Every table of the database, as the command line's holds them all, those not chosen empty.
    std::vector<ResultTable> tables;
    for (const TableSchema& t : Tables()) {
        // Tables that only an ensemble fills are left out here, whereas the ensemble's path
        // returns all of them.
        if (!EnsembleOnly(t.table)) tables.push_back(TableOf(t.table, rows, runId));
    }
    return tables;
}

// A single run here installs no signal handlers of its own, so the calling program asks for a stop
// through this call, under the number of an interrupt.
void RequestStop() { stop_request::Request(SIGINT); }
void ClearStop() { stop_request::Clear(); }

// Expects the tables in the form RunTables returns them, with the run key as first cell of every
// row outside the run table.
void WriteSqlite(const std::vector<ResultTable>& tables, const std::string& path)
{
    const auto ValueOf = [](const Cell& c) { return std::visit([](const auto& x) -> Value { return x; }, c); };
    try {
        // An ensemble's tables hold its summary over the replicates, as its database does.
        bool ensemble = false;
        // The mere presence of the table decides, even if it has no rows.
        for (const ResultTable& t : tables) ensemble = ensemble || t.name == SchemaOf(Table::ensemble_stand).name;
        std::unique_ptr<RowSink> db = OpenSqliteSink(path, ensemble);
        // The run row first, as a run writes it, then the other tables in their order.
        for (const ResultTable& t : tables) {
            // The run table is looked for by name, so it may stand anywhere in the list and is
            // still written first.
            if (t.name != "run") continue;
            for (const std::vector<Cell>& row : t.rows) {
                std::vector<Value> values;
                for (const Cell& c : row) values.push_back(ValueOf(c));
                db->RunRow(values);
            }
        }
        for (const ResultTable& t : tables) {
            const std::optional<Table> table = TableNamed(t.name);
            // An unknown name ends the writing before Mark and Close are reached.
            if (!table) throw Error("WriteSqlite: no table of the database is named " + t.name);
            if (*table == Table::run) continue;
            std::vector<Value> values;
            for (const std::vector<Cell>& row : t.rows) {
                values.clear();
                // Starts at 1 to leave out the key that TableOf put in front: a row of 6 cells
                // passes on 5 values.
                for (size_t i = 1; i < row.size(); ++i) values.push_back(ValueOf(row[i]));  // all but run_key
                db->Row(*table, values);
            }
        }
        db->Mark();
        db->Close();
    } catch (const RunFailure& e) {
        throw Error(Trimmed(e.message));
    }
}

}  // namespace quarn
