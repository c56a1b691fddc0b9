// The rows of every table, built from the state and the year's facts the run control hands over. One
// row per observation; the values are the model's own, never rounded. record is the record's
// position in the run file from 1; replicate is 1 (one simulation of each record).
#include "export/run_export.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <filesystem>
#include <ostream>

#include "export/chosen_tables.h"
#include "export/csv_sink.h"
#include "export/sqlite_sink.h"
#include "export/stand_rows.h"
#include "export/utf8_text.h"
#include "state/input_error.h"
#include "state/catalogue.h"
#include "state/tree_measures.h"

#ifndef QUARN_VERSION
#define QUARN_VERSION "unknown"
#endif

namespace {
Value Int(std::int64_t v) { return Value{v}; }
Value Real(double v) { return Value{v}; }
Value Text(std::string_view v) { return Value{Utf8Text(v)}; }
// An empty string stands for a value that was never given, so it becomes NULL instead of empty
// text.
Value TextOrNull(const std::string& v) { return v.empty() ? Value{} : Text(v); }
}  // namespace

// Opens the sinks of a whole run and commits the run row as "running" at once, so even a run that
// stops early leaves a row saying it began. The choice of tables is made once and serves the
// database and the CSV directory alike.
RunExport::RunExport(const ExportOptions& options, RunInfo info) : treeEvery_(options.treeEvery), info_(std::move(info))
{
    const std::vector<Table> csvTables = ChosenTables(options, info_.ensemble, info_.shard.has_value());
    for (Table t : csvTables) on_[static_cast<size_t>(t)] = true;
    // The database first: should the CSV directory be refused, the new database is removed
    // again and nothing is left behind.
    std::unique_ptr<RowSink> db;
    if (!options.sqlite.empty()) {
        db = options.resume ? ResumeSqliteSink(options.sqlite, info_.ensemble) : OpenSqliteSink(options.sqlite, info_.ensemble);
    }
    try {
        if (!options.csvDir.empty()) {
            sinks_.push_back(options.resume ? ResumeCsvSink(options.csvDir, csvTables) : OpenCsvSink(options.csvDir, csvTables));
        }
    } catch (const RunFailure&) {
        // Only a database opened afresh here may be deleted; a resumed one holds earlier results.
        // It is closed before the removal, and the error code keeps a failed removal from throwing
        // in place of the failure passed on below.
        if (db && !options.resume) {
            db.reset();
            std::error_code ec;
            std::filesystem::remove(options.sqlite, ec);
        }
        throw;
    }
    if (db) sinks_.push_back(std::move(db));
    WriteRunRow("", "running", Value{});
    for (auto& s : sinks_) s->Commit();
}

// Writes to a sink the caller has already opened. The run row goes out here too, but without a
// commit, which is left to a later call.
RunExport::RunExport(const ExportOptions& options, RunInfo info, std::unique_ptr<RowSink> sink)
    : treeEvery_(options.treeEvery), info_(std::move(info))
{
    for (Table t : ChosenTables(options, info_.ensemble, info_.shard.has_value())) on_[static_cast<size_t>(t)] = true;
    sinks_.push_back(std::move(sink));
    WriteRunRow("", "running", Value{});
}

// Exports one replicate of one record. The record number is fixed by the caller instead of being
// counted, and no run row is written, here or in Finish, so the run table stays off even when it
// is named.
RunExport::RunExport(const ExportOptions& options, std::unique_ptr<RowSink> sink, int record, int replicate,
                     int designRow)
    : treeEvery_(options.treeEvery), unitRecord_(record), designRow_(designRow), replicate_(replicate)
{
    for (const TableSchema& t : Tables()) {
        // An empty list means that every table is wanted; otherwise a table is on when its name is
        // in the list.
        bool chosen = options.tables.empty();
        for (const std::string& name : options.tables) chosen = chosen || name == t.name;
        on_[static_cast<size_t>(t.table)] = chosen && t.table != Table::run;
    }
    // The summary over the replicates is made from the stand rows.
    if (On(Table::ensemble_stand)) on_[static_cast<size_t>(Table::stand)] = true;
    // Only the first replicate of a record describes its species.
    if (replicate != 1) on_[static_cast<size_t>(Table::species)] = false;
    sinks_.push_back(std::move(sink));
}

RunExport::~RunExport() = default;

bool RunExport::Fills(Table t) const { return On(t); }

// Takes a row that is already complete: unlike Emit, nothing is put in front, so the design row
// must be among the values. Rows of tables that are off are dropped here.
void RunExport::Pass(Table t, std::span<const Value> row)
{
    if (!On(t)) return;
    for (auto& s : sinks_) s->Row(t, row);
}

void RunExport::PassEncoded(Table t, std::string_view binary, std::string_view csv, bool csvWithRunId)
{
    if (!On(t)) return;
    for (auto& s : sinks_) s->Encoded(t, binary, csv, csvWithRunId);
}

// Pass and PassEncoded neither mark nor commit, so a caller that hands over ready-made rows must
// end each finished stretch itself, as YearDone does for the rows built here.
void RunExport::MarkAll()
{
    for (auto& s : sinks_) s->Mark();
}

void RunExport::AbandonAll()
{
    for (auto& s : sinks_) s->Abandon();
}

void RunExport::CommitAll()
{
    for (auto& s : sinks_) s->Commit();
}

// Does not ask whether the table is on; callers test On first. The row is built in row_, which is
// used again for each call, so the span given to a sink holds good only until the next Emit.
void RunExport::Emit(Table t, std::initializer_list<Value> values)
{
    // The design row first (the builders here give the columns after it).
    assert(values.size() + 1 == RowWidth(SchemaOf(t)) && CarriesDesignRow(t));
    row_.resize(values.size() + 1);
    row_[0] = designRow_;
    std::copy(values.begin(), values.end(), row_.begin() + 1);
    const std::span<const Value> row(row_.data(), row_.size());
    for (auto& s : sinks_) s->Row(t, row);
}

// Called with an empty finish time and a NULL exit status at the start, and with both filled in
// from Finish. The values must stand in the order of the run table's columns: the assert below
// checks their number, not their order.
void RunExport::WriteRunRow(const std::string& finishedUtc, const std::string& status, const Value& exitStatus)
{
    const Value row[] = {Text(info_.runId),
                         Text(QUARN_VERSION),
                         Text(info_.startedUtc),
                         TextOrNull(finishedUtc),
                         Text(status),
                         exitStatus,
                         Text(info_.commandLine),
                         Text(info_.runFile),
                         TextOrNull(info_.runFileSha256),
                         TextOrNull(info_.interventionFile),
                         TextOrNull(info_.interventionFileSha256),
                         Text(info_.lang == 1 ? "en" : "fr"),
                         Text(info_.rng),
                         // No seed for ran2: every record restarts the one built-in stream.
                         info_.seed ? Int(*info_.seed) : Value{},
                         Int(info_.replicates),
                         TextOrNull(info_.climateFile),
                         TextOrNull(info_.climateFileSha256),
                         info_.climateFirstYear ? Int(*info_.climateFirstYear) : Value{},
                         Real(info_.warming),
                         Real(info_.precipitationChange),
                         Int(info_.trendFromYear),
                         info_.units > 0 ? Int(info_.units) : Value{},
                         info_.shard ? Int(*info_.shard) : Value{},
                         info_.shardCount ? Int(*info_.shardCount) : Value{},
                         TextOrNull(info_.inputsSha256),
                         TextOrNull(info_.failedUnits),
                         Int(RunKey(info_.runId)),
                         Value{}};  // a shard's seal, set once it has ended (SealShard)
    assert(std::size(row) == SchemaOf(Table::run).columns.size());
    for (auto& s : sinks_) s->RunRow(row);
}

// Closes the record before and clears all that is kept per record. The standing trees must be
// written first, because their rows still need the old record_, lastYear_ and firstYear_.
void RunExport::RecordRead(const ModelState& st)
{
    // The trees left standing at the end of the record before.
    WriteStanding();
    // Without this commit, an Abandon during the new record's first year could take the last
    // record's "alive" rows with it.
    for (auto& s : sinks_) s->Commit();
    record_ = unitRecord_ > 0 ? unitRecord_ : record_ + 1;
    // Kept from the moment of reading for the plot row, which is written only in RecordSetUp.
    latitude_ = st.siteLatitude;
    longitude_ = st.siteLongitude;
    elevation_ = st.siteElevation;
    lastYear_ = 0;
    standing_.clear();
    firstYear_.clear();
    cutThisYear_.clear();
    deadStress_.fill(0);
    deadChance_.fill(0);
    cut_ = PendingCut{};
    if (!On(Table::species)) return;
    for (int k = 1; k <= st.nspec; ++k) {
        // Seeds as read: the reader rescales them after reading.
        Emit(Table::species,
             {Int(record_), Int(k), Text(st.SpecCode[k]), Text(SpeciesNameFor(1, k, st.SpecCode[k])),
              Text(SpeciesNameFor(2, k, st.SpecCode[k])), Real(st.AgeMax[k]), Real(st.DbhMax[k]), Real(st.HtMax[k]),
              Real(st.HtShape[k]), Real(st.GrowthRate[k]), Real(st.DegdMin[k]), Real(st.DegdMax[k]),
              Int(st.LightClass[k]), Int(st.DroughtTol[k]), Int(st.NutriClass[k]), Int(st.CrownForm[k]),
              Real(st.seedsAsRead[k]), Real(st.RegenScale[k]), Real(st.SeedZoneInf[k]), Real(st.StressMortProb[k])});
    }
}

// Writes the plot row and takes the stand at year 0 as the first snapshot, so a run stopped within
// its first year can still report these trees as alive.
void RunExport::RecordSetUp(const ModelState& st, const YearFacts& /*facts*/)
{
    FlushCut();
    cutThisYear_.clear();
    if (On(Table::plot)) {
        Emit(Table::plot, {Int(record_), Int(replicate_), Text(st.plotname), Int(st.plotnum), Real(st.PlotArea),
                           Int(st.nyears), Int(st.outint), Real(latitude_), Real(longitude_), Real(elevation_),
                           Int(st.latidx), Real(st.FieldCap), Real(st.WiltPoint), Real(st.SoilFert), Int(st.nused),
                           st.notemode != 0 ? Text(st.PlotNote) : Value{}});
    }
    // Trees present at the start get first year 0. emplace leaves an id that already has a year as
    // it is.
    for (int it = 1; it <= st.ntrees; ++it) firstYear_.emplace(st.TreeID[it], 0);
    Snapshot(st);
    for (auto& s : sinks_) s->Commit();
    lastCommit_ = std::chrono::steady_clock::now();
}

void RunExport::Climate(const ModelState& st, const ClimateFacts& f)
{
    if (On(Table::climate)) {
        Emit(Table::climate, {Int(record_), Int(replicate_), Int(st.kyr), Real(f.Degd), Real(f.DDI), Real(f.totalPET),
                              Real(st.BegGrowSeas), Real(st.EndGrowSeas)});
    }
    if (On(Table::climate_month)) {
        // The months the run's weather series gave, as Climate() found them.
        const ClimateSeries::YearMonths* given = st.climateSeries.Find(st.recordNumber, st.kyr);
        for (int m = 1; m <= 12; ++m) {
            // A year may be missing from the series or give only some of its months, so the source
            // is settled month by month: with June alone given, June is "series" and the other
            // eleven are "drawn".
            const bool series = given != nullptr && (*given)[m].has_value();
            Emit(Table::climate_month, {Int(record_), Int(replicate_), Int(st.kyr), Int(m), Real(st.DrawnTemp[m]),
                                        Real(st.DrawnRain[m]), Text(series ? "series" : "drawn")});
        }
    }
}

// The fate rows go out at once, while the counts by species wait for FlushDeaths in YearDone. Both
// therefore fall before the same mark and are kept or dropped together.
void RunExport::Mortality(const ModelState& st, const MortalityFacts& f)
{
    for (const MortalityFacts::Death& d : f.deaths) {
        (d.cause == TreeDeath::stress ? deadStress_ : deadChance_)[d.sp] += 1;
        Fate(d.id, d.sp, st.kyr, d.cause == TreeDeath::stress ? "stress" : "chance", d.dbh);
    }
}

void RunExport::Regeneration(const ModelState& st, const RegenerationFacts& f)
{
    if (f.stage != RegenerationFacts::Stage::placed) return;  // no stem drawn
    const SpeciesInts& drawn = f.drawn;
    SpeciesInts established{};
    // The new trees fill the slots from first to last, both included. Their first year is noted
    // before the table test below, since Fate needs it even when the regeneration table is off.
    for (int it = f.first; it <= f.last; ++it) {
        established[st.TreeSpec[it]] += 1;
        firstYear_[st.TreeID[it]] = st.kyr;
    }
    if (!On(Table::regeneration)) return;
    for (int sp = 1; sp <= st.nspec; ++sp) {
        // A species drawn but not established still gets its row: 3 drawn and 0 established is
        // written, 0 and 0 is not.
        if (drawn[sp] == 0 && established[sp] == 0) continue;
        Emit(Table::regeneration, {Int(record_), Int(replicate_), Int(st.kyr), Int(sp), Int(drawn[sp]),
                                   Int(established[sp])});
    }
}

void RunExport::StandOutput(const ModelState& st)
{
    // Trees are written at every treeEvery_-th output. With outint 10 and treeEvery_ 5, year 50
    // gives 5 % 5 = 0 and is written, year 60 gives 6 % 5 = 1 and is not.
    const bool trees = On(Table::tree) && (st.kyr / st.outint) % treeEvery_ == 0;
    // With no trees the value is 0, whatever StandLai holds.
    if (On(Table::canopy)) Emit(Table::canopy, {Int(record_), Int(replicate_), Int(st.kyr), Real(st.ntrees != 0 ? st.StandLai : 0)});
    if (!On(Table::stand) && !On(Table::size_class) && !trees) return;
    // Worked out once and shared by the species sums and the tree rows, so the two agree. It is
    // indexed by tree slot, from 1.
    const std::vector<double> leafArea = TreeLeafAreas(st);
    const Value record = Int(record_), replicate = Int(replicate_), year = Int(st.kyr);
    for (const SpeciesStand& s : StandBySpecies(st, leafArea)) {
        if (On(Table::stand)) {
            Emit(Table::stand, {record, replicate, year, Int(s.sp), Real(s.stemsPerHa), Real(s.basalAreaPerHa),
                                Real(s.biomassPerHa), Real(s.leafArea), Real(s.importance)});
        }
        if (!On(Table::size_class)) continue;
        for (int cls = 1; cls <= kStandClasses; ++cls) {
            // Each class ends where the next begins; the last is open upwards and has NULL as its
            // upper bound.
            const Value upper = cls < kStandClasses ? Real(kStandClassFloor[cls + 1]) : Value{};
            Emit(Table::size_class,
                 {record, replicate, year, Int(s.sp), Real(kStandClassFloor[cls]), upper, Real(s.classPerHa[cls])});
        }
    }
    if (!trees) return;
    for (int it = 1; it <= st.ntrees; ++it) {
        const int sp = st.TreeSpec[it];
        const double d = st.dbh[it];
        Emit(Table::tree, {record, replicate, year, Int(st.TreeID[it]), Int(sp), Real(d), Real(TreeHeight(st, sp, d)),
                           Real(st.CrownBase[it]), Real(st.CrownWidth[it]), Real(leafArea[it]), Real(TreeBiomass(d)),
                           Real(st.X_pos[it]), Real(st.Y_pos[it])});
    }
}

void RunExport::LightProfile(const ModelState& st, const CanopyFacts& f)
{
    if (!On(Table::light)) return;
    for (int k = kLayers; k >= 1; --k) {
        if (st.AvailLight[k] < 0) continue;  // at or below the ground
        Emit(Table::light, {Int(record_), Int(replicate_), Int(st.kyr), Int(k), Real(st.LayerHt[k]),
                            Real(f.cumLeafArea[k] / st.SampleArea), Real(st.AvailLight[k])});
    }
}

// Each record's row stays pending in cut_ while its trees are added up. It is written by the next
// record, by Rule or by YearDone, whichever comes first.
void RunExport::Thinning(const ModelState& st, const ThinningFacts& f)
{
    for (const CutFacts& rec : f.records) {
        FlushCut();
        // The species as the intervention matched it; a name of no species in the report
        // language takes nothing.
        if (rec.sp == 0) continue;
        cut_ = PendingCut{true, st.kyr, rec.sp, rec.mode, rec.order, rec.percent, rec.lower, rec.upper, 0, 0};
        for (size_t j = 0; j < rec.ids.size(); ++j) TreeCut(st, rec.ids[j], rec.sp, rec.dbh[j]);
    }
}

void RunExport::TreeCut(const ModelState& st, int id, int sp, double dbh)
{
    // A tree taken by two records of one block leaves the stand once: it counts for the first.
    if (!cutThisYear_.insert(id).second) return;
    cut_.stems += 1;
    // Basal area is summed per hectare, while stems stays a plain count for the plot: a tree of
    // 0.05 m2 on 0.1 ha adds 0.5 to the one and 1 to the other.
    cut_.basalArea += BasalArea(dbh) / st.PlotAreaHa;
    Fate(id, sp, st.kyr, "cut", dbh);
}

void RunExport::Rule(const ModelState& st, const RuleFacts& f)
{
    // The trees a rule takes belong to no intervention record.
    FlushCut();
    // After the flush cut_ is inactive, so what TreeCut adds to it is never written and the next
    // thinning record overwrites it. The call still serves to write each fate and to keep a tree
    // from being cut twice in a year.
    for (const RuleFacts::Cut& c : f.cuts) TreeCut(st, c.id, c.sp, c.dbh);
    for (int id : f.plantedIds) firstYear_[id] = st.kyr;
    const ManagementDone& done = f.done;
    if (!On(Table::management)) return;
    const Value condition = done.conditionValue ? Real(*done.conditionValue) : Value{};
    Emit(Table::management, {Int(record_), Int(replicate_), Int(done.year), Text(st.managementPlan.rules[done.rule].name),
                             Real(done.stemsRemoved / st.PlotAreaHa), Real(done.basalAreaRemoved),
                             Real(done.stemsPlanted / st.PlotAreaHa), condition});
}

// The pending cut and the deaths must go out before the mark, or Abandon would drop them from a
// finished year. The snapshot and lastYear_ move on together, so WriteStanding always pairs
// diameters with their own year.
void RunExport::YearDone(const ModelState& st)
{
    FlushCut();
    FlushDeaths(st.kyr);
    cutThisYear_.clear();
    lastYear_ = st.kyr;
    Snapshot(st);
    for (auto& s : sinks_) s->Mark();
    // A commit costs a write of every page it changed: whole years go in about once a second.
    const auto now = std::chrono::steady_clock::now();
    // Rows left uncommitted here are already marked, so Abandon keeps them and a later Commit or
    // Close makes them durable.
    if (now - lastCommit_ < kCommitInterval) return;
    for (auto& s : sinks_) s->Commit();
    lastCommit_ = now;
}

// Only the first call does the work; later ones just return their status. Status 0 is "completed",
// 130 "interrupted" and 1 "failed". If a sink fails while closing, its message goes to err and the
// result is 1, even for a run that ended with 0.
int RunExport::Finish(int status, const std::string& finishedUtc, std::ostream& err)
{
    if (finished_) return status;
    finished_ = true;
    const char* word = status == 0 ? "completed" : status >= 128 ? "interrupted" : "failed";
    try {
        // What a year left unfinished is dropped; the trees of its start are still standing.
        for (auto& s : sinks_) s->Abandon();
        WriteStanding();
        if (unitRecord_ == 0) WriteRunRow(finishedUtc, word, Int(status));
        for (auto& s : sinks_) s->Close();
    } catch (const RunFailure& e) {
        err << e.message;
        return 1;
    }
    return status;
}

void RunExport::FlushCut()
{
    if (!cut_.active) return;
    if (On(Table::thinning)) {
        Emit(Table::thinning, {Int(record_), Int(replicate_), Int(cut_.year), Int(cut_.sp), Int(cut_.mode),
                               Int(cut_.order), Int(cut_.percent), Real(cut_.lower), Real(cut_.upper),
                               Int(cut_.stems), Real(cut_.basalArea)});
    }
    cut_ = PendingCut{};
}

// The counts are cleared even when the mortality table is off, so they never run on into the next
// year.
void RunExport::FlushDeaths(int year)
{
    for (int sp = 0; sp < kSpeciesSlots; ++sp) {
        if (On(Table::mortality) && (deadStress_[sp] != 0 || deadChance_[sp] != 0)) {
            Emit(Table::mortality, {Int(record_), Int(replicate_), Int(year), Int(sp), Int(deadStress_[sp]),
                                    Int(deadChance_[sp])});
        }
    }
    deadStress_.fill(0);
    deadChance_.fill(0);
}

// Writes the single closing row of a tree: its first year, its last year and how it ended. An id
// with no entry in firstYear_ gets 0, like the trees present at the start.
void RunExport::Fate(int id, int sp, int last, const char* fate, double dbh)
{
    if (!On(Table::tree_fate)) return;
    const auto first = firstYear_.find(id);
    Emit(Table::tree_fate, {Int(record_), Int(replicate_), Int(id), Int(sp),
                            Int(first != firstYear_.end() ? first->second : 0), Int(last), Text(fate), Real(dbh)});
}

// The trees come from the last snapshot, not the current state, so a tree that died in an
// abandoned year is still "alive" in lastYear_. Clearing the list keeps a second call from writing
// them again.
void RunExport::WriteStanding()
{
    for (const Standing& t : standing_) Fate(t.id, t.sp, lastYear_, "alive", t.dbh);
    standing_.clear();
}

void RunExport::Snapshot(const ModelState& st)
{
    if (!On(Table::tree_fate)) return;
    standing_.clear();
    for (int it = 1; it <= st.ntrees; ++it) standing_.push_back({st.TreeID[it], st.TreeSpec[it], st.dbh[it]});
}
