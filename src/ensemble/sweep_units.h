// The units of a sweep: every design row runs every (record, replicate) unit of an ensemble,
// rows outermost. Unit u of a sweep of K records and R replicates is row u / (K R) and, within
// the row, the ensemble's unit u % (K R): so UnitPlace(u, R).first is row K + record, which keeps
// the replicates of one (row, record) pair together as the ensemble keeps those of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "climate/climate_series.h"
#include "ensemble/sweep_summary.h"

struct Design;
struct UnitOutput;

struct SweepUnits {
    const Design* design = nullptr;  ///< its rows, checked against every record before the run
    size_t rows = 0;                 ///< rows of the design
    // false (common random numbers): replicate r of a record draws the same stream in every
    // row; true: each row draws streams of its own.
    bool independentStreams = false;
    // The design's files for run.json: role ("design", "problem file", "sample matrix"), path
    // and bytes.
    struct Input {
        std::string role;
        std::string path;
        std::string bytes;
    };
    std::vector<Input> inputs;
    // --summary: the metrics every unit computes (UnitOutput::summary), and what takes each
    // unit's output as it is written, in unit order (null: nothing).
    std::vector<SummaryMetric> metrics;
    std::function<void(size_t unit, const UnitOutput& out)> written;
    std::string summaryPath;  ///< where --summary writes (for run.json; "" without)
};

// What a sweep adds to the digest of an ensemble's inputs (shards merge only when they agree):
// the design's files and the streams.
std::string SweepDigestText(const SweepUnits& sweep);

// The rows of the design table (design row, parameter, value, row name), handed to `exporter`
// (which throws a RunFailure when they cannot be written).
class RunExport;
void PassDesignRows(RunExport& exporter, const SweepUnits& sweep);

// What run.json says of a sweep: its design file, parameters, number of rows and streams (the
// rows themselves are in the design, whose digest run.json's inputs give).
std::string SweepJson(const SweepUnits& sweep);

// Where a unit of a sweep stands: its design row (from 0) and the record (from 0, the run
// file's position) within the row, from the flat record UnitPlace gives.
struct SweepRecord {
    size_t row;
    size_t record;
};
inline SweepRecord SweepRecordOf(size_t flatRecord, size_t records)
{
    return records == 0 ? SweepRecord{0, flatRecord} : SweepRecord{flatRecord / records, flatRecord % records};
}

// The streams of a sweep's unit (record, replicate, both from 1) on mt19937_64. The set-up and
// year 1 draw from the first stream: with common random numbers the plain ensemble's
// (MtStreamFor: std::seed_seq over the seed's two halves, the record and the replicate), with
// independent streams SweepRowStream (the same and the design row from 1). Every later year Y
// draws from a stream of its own, SweepYearStream: std::seed_seq over the seed's two halves, the
// record, the replicate, 0 (common) or the design row from 1 (independent), and Y. So the rows'
// draws pair up again at the start of every year, however far their stands drifted apart.
std::mt19937_64 SweepRowStream(std::uint64_t seed, std::uint32_t record, std::uint32_t replicate, size_t row);
std::mt19937_64 SweepYearStream(std::uint64_t seed, std::uint32_t record, std::uint32_t replicate, size_t streamRow,
                                int year);

// The run-file text of a record alone (RunRecords::TextOf) with row `row` of the sweep's design
// applied, and the row's climate trends from `trend` (the run's): "" in `problem` when it
// applies, otherwise why not.
struct SweepRecordText {
    std::string text;
    ClimateTrend trend;
    std::string problem;
};
SweepRecordText ApplySweepRow(const SweepUnits& sweep, size_t row, const std::string& recordText,
                              const ClimateTrend& trend);
