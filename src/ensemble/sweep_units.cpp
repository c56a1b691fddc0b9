/*
 * Derives the random streams and the run-file text of a sweep's units, and describes the sweep for
 * run.json, the digest and the design table. Design rows are counted from 0 in the arguments and
 * from 1 where they are seeded or written; `streamRow` is the exception and is seeded as given.
 */
#include "ensemble/sweep_units.h"

#include <nlohmann/json.hpp>

#include "export/run_export.h"
#include "sweep/design.h"

std::mt19937_64 SweepRowStream(std::uint64_t seed, std::uint32_t record, std::uint32_t replicate, size_t row)
{
    // seed_seq uses 32 bits of each value, so the seed goes in as two halves, low half first.
    // Changing the order or number of these values changes the draws of a given seed.
    std::seed_seq seq{static_cast<std::uint32_t>(seed & 0xffffffffu), static_cast<std::uint32_t>(seed >> 32), record,
                      replicate, static_cast<std::uint32_t>(row + 1)};
    return std::mt19937_64(seq);
}

std::mt19937_64 SweepYearStream(std::uint64_t seed, std::uint32_t record, std::uint32_t replicate, size_t streamRow,
                                int year)
{
    std::seed_seq seq{static_cast<std::uint32_t>(seed & 0xffffffffu), static_cast<std::uint32_t>(seed >> 32), record,
                      replicate, static_cast<std::uint32_t>(streamRow), static_cast<std::uint32_t>(year)};
    return std::mt19937_64(seq);
}

SweepRecordText ApplySweepRow(const SweepUnits& sweep, size_t row, const std::string& recordText,
                              const ClimateTrend& trend)
{
    // The record's text holds it as its first record (the line feeds in front keep its lines).
    AppliedRow applied = ApplyDesignRow(recordText, 1, *sweep.design, row, trend);
    return {std::move(applied.text), applied.trend, std::move(applied.problem)};
}

std::string SweepJson(const SweepUnits& sweep)
{
    const Design& d = *sweep.design;
    nlohmann::json columns = nlohmann::json::array();
    for (const DesignColumn& c : d.columns) columns.push_back(c.name);
    const nlohmann::json j = {{"design", d.file},
                              {"parameters", columns},
                              {"rows", d.tokens.size()},
                              {"streams", sweep.independentStreams ? "independent" : "common"}};
    // By default dump throws on text that is not valid UTF-8; here such bytes in a file or column
    // name are replaced instead.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string SweepDigestText(const SweepUnits& sweep)
{
    std::string text = sweep.independentStreams ? "\nsweep streams=independent\n" : "\nsweep streams=common\n";
    for (const SweepUnits::Input& f : sweep.inputs) {
        // The size in front marks where each file ends, so moving bytes from one file to the next
        // changes the digest. The path is left out: the same files in another directory still
        // agree.
        text += f.role + " " + std::to_string(f.bytes.size()) + "\n" + f.bytes;
    }
    return text;
}

void PassDesignRows(RunExport& exporter, const SweepUnits& sweep)
{
    const Design& d = *sweep.design;
    // One table row is passed per cell, so 2 design rows with 3 parameters give 6.
    for (size_t r = 0; r < d.values.size(); ++r) {
        for (size_t c = 0; c < d.columns.size(); ++c) {
            const Value row[] = {Value{static_cast<std::int64_t>(r + 1)}, Value{d.columns[c].name}, Value{d.values[r][c]},
                                 Value{d.rowNames[r]}};
            exporter.Pass(Table::design, row);
        }
    }
}
