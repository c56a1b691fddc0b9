// Where the rows of a run's tables go: the SQLite database or the CSV directory. Rows arrive
// as the run goes; Mark says that they form whole years up to here, Commit makes everything
// so far durable, Abandon drops what came after the last mark (a year the run did not finish).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "export/schema.h"

// One value of a row: NULL, an integer, a real or UTF-8 text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

class RowSink {
public:
    virtual ~RowSink() = default;
    // One row of `table`, a value for each of its columns in order but run_key (RowWidth).
    virtual void Row(Table table, std::span<const Value> values) = 0;
    // Rows of `table` made elsewhere in their final form (export/encoded_rows.h): `binary` for
    // the database, `csv` the same rows as CSV lines (either empty when not made), which begin
    // with the run's identifier when `csvWithRunId`. By default the binary rows are read back
    // into values for Row.
    virtual void Encoded(Table table, std::string_view binary, std::string_view csv, bool csvWithRunId);
    // The one row of the run table, written at the start, before any other row, and again,
    // complete, at the end. Its first value, the run's identifier, gives the run_key of every row
    // of the other tables.
    virtual void RunRow(std::span<const Value> values) = 0;
    virtual void Mark() = 0;
    virtual void Commit() = 0;
    virtual void Abandon() = 0;
    // Commits and closes; the sink takes no more rows.
    virtual void Close() = 0;
};
