/*
 * Keeps each table's rows in a vector; Mark notes the lengths and Abandon cuts back to them,
 * leaving the run row alone.
 */
#include "export/memory_sink.h"

void MemorySink::Row(Table table, std::span<const Value> values)
{
    rows_[static_cast<size_t>(table)].emplace_back(values.begin(), values.end());
}

void MemorySink::RunRow(std::span<const Value> values) { run_.assign(values.begin(), values.end()); }

void MemorySink::Mark()
{
    for (size_t t = 0; t < kTableCount; ++t) marked_[t] = rows_[t].size();
}

void MemorySink::Abandon()
{
    for (size_t t = 0; t < kTableCount; ++t) rows_[t].resize(marked_[t]);
}
