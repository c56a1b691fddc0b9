// The rows of a run's tables kept in memory, as the database would hold them once the run has
// ended: a year the run did not finish is dropped again (Abandon drops what came after the last
// Mark or Commit), what was committed stays, like the database's committed rows. The library's in-memory runs (quarn/run.h) read them from here.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "export/row_sink.h"

class MemorySink : public RowSink {
public:
    void Row(Table table, std::span<const Value> values) override;
    void RunRow(std::span<const Value> values) override;
    void Mark() override;
    void Commit() override { Mark(); }
    void Abandon() override;
    void Close() override { Mark(); }

    // The rows of `table` so far, each without run_id (RowWidth values), in their order.
    const std::vector<std::vector<Value>>& Rows(Table table) const { return rows_[static_cast<size_t>(table)]; }
    // The run row as last written (empty before the first).
    const std::vector<Value>& RunRowValues() const { return run_; }

private:
    std::array<std::vector<std::vector<Value>>, kTableCount> rows_;
    std::array<size_t, kTableCount> marked_{};
    std::vector<Value> run_;
};
