// The database and CSV rows of an ensemble unit in their final form (export/encoded_rows.h),
// made by the unit's worker and handed on in chunks of whole years as the years finish, so
// that a unit holds at most about a chunk in memory however long its record runs.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "export/row_sink.h"

struct RowChunk {
    std::array<std::string, kTableCount> binary;  ///< rows for the database, by table
    std::array<std::string, kTableCount> csv;     ///< the same rows as CSV lines, by table
    bool csvWithRunId = false;                    ///< the lines begin with the run's key

    size_t Bytes() const;
    bool Empty() const { return Bytes() == 0; }
};

// What a unit's rows are made for.
struct RowForms {
    std::array<bool, kTableCount> binary{};  ///< by table: for the database or the summaries
    bool csv = false;                        ///< CSV files are written
};

// A row sink keeping the rows of whole years: at a mark (a finished year) or commit the rows so
// far are kept, and once the kept rows reach `chunkBytes` they are handed to `hand`. Abandon
// drops the rows after the last mark. The run row is the ensemble's, not a unit's: it is
// ignored. What is kept at the end is taken with TakeRest.
class UnitRows : public RowSink {
public:
    static constexpr size_t kChunkBytes = size_t{1} << 18;

    // `csvRunIdField`: the run's key and a comma, put in front of every CSV line of
    // the tables that carry it ("": the writer puts it there).
    UnitRows(RowForms forms, std::function<void(RowChunk&&)> hand, std::string csvRunIdField = "",
             size_t chunkBytes = kChunkBytes);
    void Row(Table table, std::span<const Value> values) override;
    void RunRow(std::span<const Value> /*values*/) override {}
    void Mark() override { Keep(); }
    void Commit() override { Keep(); }
    void Abandon() override;
    void Close() override { Keep(); }

    // The kept rows not handed on yet.
    RowChunk TakeRest();

private:
    void Keep();

    RowForms forms_;
    std::function<void(RowChunk&&)> hand_;
    std::string csvRunIdField_;
    size_t chunkBytes_;
    RowChunk rows_;
    std::array<size_t, kTableCount> keptBinary_{};
    std::array<size_t, kTableCount> keptCsv_{};
    size_t kept_ = 0;  ///< bytes kept
};
