// The database and CSV rows of an ensemble unit, kept in memory until the unit's turn to be
// written: a row sink that holds what was committed, and the rows as bytes for a unit that
// waits in a temporary file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export/row_sink.h"

struct BufferedRow {
    Table table;
    std::vector<Value> values;
};

// Keeps every committed row in order; Abandon drops the rows since the last commit. The run
// row is the ensemble's, not a unit's: it is ignored.
class BufferedRows : public RowSink {
public:
    explicit BufferedRows(std::vector<BufferedRow>& out) : out_(out) {}
    void Row(Table table, std::span<const Value> values) override;
    void RunRow(std::span<const Value> /*values*/) override {}
    void Commit() override;
    void Abandon() override { pending_.clear(); }
    void Close() override { Commit(); }

private:
    std::vector<BufferedRow>& out_;
    std::vector<BufferedRow> pending_;
};

// About how many bytes the rows hold in memory.
size_t RowBytes(const std::vector<BufferedRow>& rows);

// The rows as bytes and back (same machine, same program: the bytes of the values as they are).
std::string EncodeRows(const std::vector<BufferedRow>& rows);
std::vector<BufferedRow> DecodeRows(const std::string& bytes);
