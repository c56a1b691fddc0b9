// Running one unit: the record's text read from memory, every report an open_memstream buffer,
// the console and the failure lines captured, and no signal handler of its own (the ensemble
// holds them for all its workers).
#include "ensemble/unit_run.h"

#include "management/rule_checks.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <sstream>

#include "driver/run_session.h"
#include "ensemble/sweep_units.h"
#include "export/run_export.h"
#include "state/model_state.h"

namespace {

struct MemoryFile {
    std::string name;
    char* data = nullptr;
    size_t size = 0;
};

}  // namespace

size_t UnitOutput::Bytes() const
{
    size_t n = console.size() + errors.size();
    for (const RowChunk& c : chunks) n += c.Bytes();
    for (const auto& f : files) n += f.first.size() + f.second.size();
    return n;
}

std::unique_ptr<RunSession> MakeWorkerSession() { return std::make_unique<RunSession>(); }

UnitOutput RunUnit(const UnitSetup& setup, size_t unit, RunSession& session,
                   const std::function<void(const ModelState&)>& onYear,
                   const std::function<void(RowChunk&&)>& onRows)
{
    auto [record, replicate] = UnitPlace(unit, setup.replicates);
    const SweepRecord place = SweepRecordOf(record, setup.sweep ? setup.records->records.size() : 0);
    record = place.record;
    // A fresh state in the memory of the last one: value-initialised, as make_unique makes it.
    std::destroy_at(session.state.get());
    ::new (static_cast<void*>(session.state.get())) ModelState();

    ModelState& st = *session.state;
    std::ostringstream console;
    std::ostringstream errors;
    std::istringstream noInput;
    session.console = &console;
    session.interventions.text = setup.thinText;
    session.input = &noInput;
    session.lang = setup.lang;
    if (setup.prepare) setup.prepare(st);
    // The record keeps its position in the run file (the weather series are chosen by it).
    st.recordNumber = static_cast<int>(record);
    if (setup.useMt) {
        st.SeedMtStream(setup.seed, static_cast<std::uint32_t>(record + 1), static_cast<std::uint32_t>(replicate + 1));
        if (setup.sweep && setup.sweep->independentStreams) {
            st.mtStream = SweepRowStream(setup.seed, static_cast<std::uint32_t>(record + 1),
                                         static_cast<std::uint32_t>(replicate + 1), place.row);
        }
    }

    size_t next = 0;
    session.nextName = [&]() { return next < setup.names.size() ? setup.names[next++] : std::string(); };
    session.waitForReturn = [] {};
    // A run of no record reads what its file holds: the end record, or nothing.
    session.runFileText = record < setup.records->records.size() ? setup.records->TextOf(record) : setup.records->tail;
    // A sweep's row in the record's text and the run's trends (checked before the run: a row
    // that cannot apply fails its units).
    std::string sweepProblem;
    if (setup.sweep) {
        SweepRecordText applied = ApplySweepRow(*setup.sweep, place.row, *session.runFileText, st.climateTrend);
        sweepProblem = std::move(applied.problem);
        session.runFileText = std::move(applied.text);
        st.climateTrend = applied.trend;
    }
    session.errors = &errors;
    session.outputDir = setup.outputDir;
    session.messagePrefix = "quarn run";
    session.installStopSignals = false;
    session.onYear = onYear ? onYear : std::function<void(const ModelState&)>();
    // A sweep: its summary's cells filled in the years they name, and the stream of the next
    // year started afresh (so that the rows' draws pair up again every year).
    std::vector<std::string> summaryCells;
    if (setup.sweep) {
        summaryCells.resize(setup.sweep->metrics.size());
        const auto unitRecord = static_cast<std::uint32_t>(record + 1);
        const auto unitReplicate = static_cast<std::uint32_t>(replicate + 1);
        const size_t streamRow = setup.sweep->independentStreams ? place.row + 1 : 0;
        session.onYear = [&, unitRecord, unitReplicate, streamRow](const ModelState& s) {
            FillSummaryCells(s, setup.sweep->metrics, summaryCells);
            if (setup.useMt) st.mtStream = SweepYearStream(setup.seed, unitRecord, unitReplicate, streamRow, s.kyr + 1);
            if (onYear) onYear(s);
        };
    }

    std::deque<MemoryFile> files;  // stable addresses for open_memstream
    session.openReport = [&](const std::string& path) -> std::FILE* {
        if (!setup.keepReports) return std::fopen("/dev/null", "w");
        MemoryFile& f = files.emplace_back();
        f.name = path;
        return open_memstream(&f.data, &f.size);
    };

    UnitOutput out;
    std::unique_ptr<RunExport> rows;
    UnitRows* unitRows = nullptr;
    if (setup.exports != nullptr) {
        const auto hand = [&](RowChunk&& chunk) {
            if (onRows) {
                onRows(std::move(chunk));
            } else {
                out.chunks.push_back(std::move(chunk));
            }
        };
        auto sink = std::make_unique<UnitRows>(setup.forms, hand, setup.csvRunIdField);
        unitRows = sink.get();
        rows = std::make_unique<RunExport>(*setup.exports, std::move(sink), static_cast<int>(record + 1),
                                           replicate + 1, static_cast<int>(place.row + 1));
        session.rows = rows.get();
    }
    if (sweepProblem.empty()) {
        out.status = session.Run();  // closes every report before it returns
    } else {
        errors << "\n the design row cannot apply: " << sweepProblem << "\n";
        out.status = 1;
    }
    std::string exportFailure;
    if (rows) {
        std::ostringstream failure;
        out.status = rows->Finish(out.status, "", failure);
        exportFailure = failure.str();
        if (RowChunk rest = unitRows->TakeRest(); !rest.Empty()) out.chunks.push_back(std::move(rest));
    }
    for (MemoryFile& f : files) {
        out.files.emplace_back(f.name, std::string(f.data != nullptr ? f.data : "", f.size));
        std::free(f.data);
    }
    out.console = console.str();
    out.errors = errors.str() + exportFailure;
    out.seriesMonthsUsed = st.seriesMonthsUsed;
    out.emptyThinnings = std::move(st.emptyThinnings);
    out.ruleLines = RuleOutcomeLines(st.managementPlan, st.managementOutcomes, st.emptyRules);
    for (const std::string& cell : summaryCells) out.summary += "," + cell;
    st.managementOutcomes.clear();
    st.emptyRules.clear();
    st.managementDone.clear();
    session.console = nullptr;
    session.input = nullptr;
    session.rows = nullptr;
    session.openReport = nullptr;
    session.nextName = nullptr;
    return out;
}
