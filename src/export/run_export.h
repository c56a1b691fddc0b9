// The database and CSV writers of a run: turns the state and the year's facts, handed over by
// the run control, into rows of the schema's tables and hands them to every sink. Each record's set-up is committed at
// once, its years as they finish, at most a second after. The front end starts it before the
// run and finishes it after, which commits every finished year.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "export/export_options.h"
#include "export/row_sink.h"
#include "driver/run_rows.h"

// What the run table says about the run, gathered by the front end.
struct RunInfo {
    std::string runId;
    std::string startedUtc;
    std::string commandLine;
    std::string runFile;
    std::string runFileSha256;           ///< "" when unreadable
    std::string interventionFile;        ///< "" for none
    std::string interventionFileSha256;  ///< "" for none or unreadable
    int lang = 1;                        ///< 1 English, 2 French
    // The climate options: the series file ("" for none) and its SHA-256, the calendar year of
    // simulated year 1, the trends per 100 years and their start year.
    std::string climateFile;
    std::string climateFileSha256;
    std::optional<int> climateFirstYear;
    double warming = 0;
    double precipitationChange = 0;
    int trendFromYear = 1;
    // The random streams: the generator, the seed (null for ran2; a seed of 2^63 or more is
    // kept as the signed 64-bit integer of the same bits) and the replicates of every record.
    std::string rng = "ran2";
    std::optional<std::int64_t> seed;
    int replicates = 1;
    bool ensemble = false;               ///< an ensemble run (its summary table is filled)
    std::int64_t units = 0;              ///< (record, replicate) units of the whole run
    // A shard of the run (--shard K/N): K and N; the merge of the shards checks that they all
    // come from the same inputs and options by `inputsSha256`.
    std::optional<std::int64_t> shard, shardCount;
    std::string inputsSha256;
    // An ensemble's units that failed, as a JSON array of {record, replicate, message} (empty:
    // not an ensemble), set once they are known.
    std::string failedUnits;
};

class RunExport : public RunRows {
public:
    // Opens the database and the CSV directory named by `options` (either may be empty):
    // throws a RunFailure when one cannot be created or would replace existing files.
    RunExport(const ExportOptions& options, RunInfo info);
    // The same run with every row into `sink` instead (an in-memory run: quarn/run.h).
    RunExport(const ExportOptions& options, RunInfo info, std::unique_ptr<RowSink> sink);
    // One unit of an ensemble: replicate `replicate` of record `record` (both from 1) in row
    // `designRow` of a sweep's design (1 outside sweeps), every row into `sink`, no run row; the
    // species rows from the first replicate only.
    RunExport(const ExportOptions& options, std::unique_ptr<RowSink> sink, int record, int replicate,
              int designRow = 1);
    ~RunExport() override;

    // Whether the rows of a table are asked for.
    bool Fills(Table t) const;
    // An ensemble's whole-run export: a row built elsewhere (a unit's, or a summary over the
    // replicates), kept when its table is asked for; and the commit after a unit.
    void Pass(Table t, std::span<const Value> row);
    // Rows in their final form (export/encoded_rows.h), kept when their table is asked for; a
    // mark before a unit, and dropping what came after it.
    void PassEncoded(Table t, std::string_view binary, std::string_view csv, bool csvWithRunId);
    void MarkAll();
    void AbandonAll();
    void CommitAll();
    // The ensemble's failed units for the run row (RunInfo::failedUnits), before Finish.
    void NoteFailedUnits(std::string json) { info_.failedUnits = std::move(json); }

    void RecordRead(const ModelState& st) override;
    void RecordSetUp(const ModelState& st, const YearFacts& facts) override;
    void Climate(const ModelState& st, const ClimateFacts& f) override;
    void Mortality(const ModelState& st, const MortalityFacts& f) override;
    void Regeneration(const ModelState& st, const RegenerationFacts& f) override;
    void LightProfile(const ModelState& st, const CanopyFacts& f) override;
    void StandOutput(const ModelState& st) override;
    void Thinning(const ModelState& st, const ThinningFacts& f) override;
    void Rule(const ModelState& st, const RuleFacts& f) override;
    void YearDone(const ModelState& st) override;

    // Ends the export after the run returned `status` (0 done, 1 failed, 128 + signal
    // interrupted): drops what an unfinished year left, writes the trees still standing and
    // the run's end. Returns `status`, or 1 when the results could not be completed (the
    // reason on `err`).
    int Finish(int status, const std::string& finishedUtc, std::ostream& err);

private:
    struct Standing {
        int id;
        int sp;
        double dbh;
    };
    struct PendingCut {
        bool active = false;
        int year = 0;
        int sp = 0;
        int mode = 0, order = 0, percent = 0;
        double lower = 0, upper = 0;
        int stems = 0;
        double basalArea = 0;  ///< m2/ha
    };

    bool On(Table t) const { return on_[static_cast<size_t>(t)]; }
    void Emit(Table t, std::initializer_list<Value> values);
    void WriteRunRow(const std::string& finishedUtc, const std::string& status, const Value& exitStatus);
    void FlushCut();
    // Tree `id` of species `sp` and diameter `dbh` cut in year st.kyr: counted for the pending
    // intervention record, once however many records take it.
    void TreeCut(const ModelState& st, int id, int sp, double dbh);
    void FlushDeaths(int year);
    void WriteStanding();
    void Fate(int id, int sp, int last, const char* fate, double dbh);
    void Snapshot(const ModelState& st);

    std::vector<std::unique_ptr<RowSink>> sinks_;
    std::array<bool, kTableCount> on_{};
    int treeEvery_ = 1;
    RunInfo info_;
    bool finished_ = false;

    int unitRecord_ = 0;                       ///< an ensemble unit's record (0: a whole run)
    std::int64_t designRow_ = 1;               ///< a sweep's design row, first in every row but run's
    std::vector<Value> row_;                   ///< the row being handed on (design row first)
    std::int64_t replicate_ = 1;
    // The record being simulated.
    int record_ = 0;
    double latitude_ = 0, longitude_ = 0, elevation_ = 0;
    int lastYear_ = 0;                         ///< last year finished
    std::vector<Standing> standing_;           ///< the trees at the end of that year
    std::unordered_map<int, int> firstYear_;   ///< tree identifier -> year it entered the stand
    SpeciesInts deadStress_{}, deadChance_{};  ///< deaths of the current year per species
    std::unordered_set<int> cutThisYear_;      ///< identifiers of the trees cut so far this year
    PendingCut cut_;
    std::chrono::steady_clock::time_point lastCommit_{};
};

// Longest time the finished years of a record wait for their commit.
inline constexpr std::chrono::milliseconds kCommitInterval{1000};
