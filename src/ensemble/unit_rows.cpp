/*
 * Gathers a unit's encoded rows in one string per table and form, and releases them in chunks that
 * end at a mark. Row appends behind the kept sizes, Keep moves those sizes up to the present end,
 * and Abandon cuts the strings back to them. TakeRest removes the kept front part and sets the
 * sizes to zero.
 */
#include "ensemble/unit_rows.h"

#include <utility>

#include "export/csv_sink.h"
#include "export/encoded_rows.h"

size_t RowChunk::Bytes() const
{
    size_t n = 0;
    for (const std::string& b : binary) n += b.size();
    for (const std::string& c : csv) n += c.size();
    return n;
}

UnitRows::UnitRows(RowForms forms, std::function<void(RowChunk&&)> hand, std::string csvRunIdField, size_t chunkBytes)
    : forms_(forms), hand_(std::move(hand)), csvRunIdField_(std::move(csvRunIdField)), chunkBytes_(chunkBytes)
{
}

void UnitRows::Row(Table table, std::span<const Value> values)
{
    const auto t = static_cast<size_t>(table);
    if (forms_.binary[t]) encoded::AppendRow(rows_.binary[t], values);
    if (forms_.csv) {
        if (CarriesRunId(table)) rows_.csv[t] += csvRunIdField_;
        AppendCsvRow(rows_.csv[t], values);
    }
}

void UnitRows::Keep()
{
    kept_ = 0;
    for (size_t t = 0; t < kTableCount; ++t) {
        keptBinary_[t] = rows_.binary[t].size();
        keptCsv_[t] = rows_.csv[t].size();
        kept_ += keptBinary_[t] + keptCsv_[t];
    }
    // The size is tested only here, over all tables and both forms together, so a chunk can exceed
    // `chunkBytes_` by the rows of the last year. Without a `hand_` everything waits for TakeRest.
    if (kept_ < chunkBytes_ || !hand_) return;
    hand_(TakeRest());
}

void UnitRows::Abandon()
{
    for (size_t t = 0; t < kTableCount; ++t) {
        rows_.binary[t].resize(keptBinary_[t]);
        rows_.csv[t].resize(keptCsv_[t]);
    }
}

RowChunk UnitRows::TakeRest()
{
    RowChunk rest;
    rest.csvWithRunId = !csvRunIdField_.empty();
    const auto take = [](std::string& from, size_t kept, std::string& to) {
        if (kept == from.size()) {
            to = std::move(from);
            // A moved-from string has unspecified contents, so it is cleared before new rows are
            // appended.
            from.clear();
        } else {
            to.assign(from, 0, kept);
            // With 80 of 100 bytes kept, the other 20 move to the front and count as not kept,
            // which is why the sizes restart at 0.
            from.erase(0, kept);
        }
    };
    for (size_t t = 0; t < kTableCount; ++t) {
        take(rows_.binary[t], keptBinary_[t], rest.binary[t]);
        take(rows_.csv[t], keptCsv_[t], rest.csv[t]);
        keptBinary_[t] = keptCsv_[t] = 0;
    }
    kept_ = 0;
    return rest;
}
