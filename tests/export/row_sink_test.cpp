// Every sink keeps exactly the rows of whole years: what follows the last mark is dropped by
// Abandon, what was marked survives and is written when the sink closes; the run row is
// rewritten, not repeated.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/csv_sink.h"
#include "export/memory_sink.h"
#include "export/sqlite_sink.h"
#include "support/export_support.h"
#include "support/test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

void ClimateRow(RowSink& sink, std::int64_t year, double degd)
{
    // design row, record, replicate, year, then the year's climate
    const Value row[] = {Value{std::int64_t{1}}, Value{std::int64_t{1}}, Value{std::int64_t{1}}, Value{year}, Value{degd},
                         Value{0.25}, Value{}, Value{90.5}, Value{280.0}};
    sink.Row(Table::climate, row);
}

void RunRow(RowSink& sink, const std::string& status)
{
    std::vector<Value> row(SchemaOf(Table::run).columns.size());
    row[0] = std::string("5155524e0123456789abcdef01234567");
    row[4] = status;
    row[6] = std::string("quarn run \"a,b\".run");
    sink.RunRow(row);
}

}  // namespace

TEST(RowSink, KeepsWholeYearsAndTheLastRunRow)
{
    const std::string dir = MakeScratchDir();
    const MemorySink* memory = nullptr;
    struct Sink {
        const char* name;
        std::function<std::unique_ptr<RowSink>()> open;
        std::function<Rows(const std::string&)> read;  // rows of a table, header excluded
    };
    const Sink sinks[] = {
        {"sqlite", [&] { return OpenSqliteSink(dir + "/run.db"); },
         [&](const std::string& table) { return Database(dir + "/run.db").Rows("SELECT * FROM " + table); }},
        {"csv", [&] { return OpenCsvSink(dir + "/csv", {Table::run, Table::climate}); },
         [&](const std::string& table) {
             Rows rows = ParseCsv(ReadFileText(dir + "/csv/" + table + ".csv"));
             if (!rows.empty()) rows.erase(rows.begin());
             return rows;
         }},
        {"memory",
         [&] {
             auto sink = std::make_unique<MemorySink>();
             memory = sink.get();
             return sink;
         },
         [&](const std::string& table) {
             const auto text = [](const Value& v) {
                 if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
                 if (const auto* d = std::get_if<double>(&v)) return CsvReal(*d);
                 if (const auto* t = std::get_if<std::string>(&v)) return *t;
                 return std::string();
             };
             Rows rows;
             if (table == "run") {
                 rows.emplace_back();
                 for (const Value& v : memory->RunRowValues()) rows.back().push_back(text(v));
                 return rows;
             }
             for (const std::vector<Value>& values : memory->Rows(*TableNamed(table))) {
                 rows.push_back({"1430830318621236"});  // the run's key is not kept with every row
                 for (const Value& v : values) rows.back().push_back(text(v));
             }
             return rows;
         }},
    };
    for (const Sink& s : sinks) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<RowSink> sink = s.open();
        RunRow(*sink, "running");
        sink->Commit();
        ClimateRow(*sink, 1, 1500.5);
        sink->Mark();
        ClimateRow(*sink, 2, 1600.25);
        sink->Mark();
        ClimateRow(*sink, 3, 1700);  // a year that never finishes
        sink->Abandon();
        RunRow(*sink, "failed");
        sink->Close();
        // The run's key in front: its identifier's first 13 hexadecimal digits, 0x5155524e01234.
        EXPECT_EQ(s.read("climate"),
                  (Rows{{"1430830318621236", "1", "1", "1", "1", "1500.5", "0.25", "", "90.5", "280.0"},
                        {"1430830318621236", "1", "1", "1", "2", "1600.25", "0.25", "", "90.5", "280.0"}}));
        const Rows run = s.read("run");
        ASSERT_EQ(run.size(), 1u);
        EXPECT_EQ(run[0][4], "failed");
        EXPECT_EQ(run[0][6], "quarn run \"a,b\".run");
    }
}

// The key of a run is the number its identifier's first 13 hexadecimal digits write: below 2^52,
// exact in a double; fewer digits when a character that is none comes first.
TEST(RowSink, RunKeyIsTheIdentifiersFirstThirteenHexDigits)
{
    const std::pair<const char*, std::int64_t> cases[] = {
        {"0123456789abcdef0123456789abcdef", 0x0123456789abc},
        {"ffffffffffffffffffffffffffffffff", (std::int64_t{1} << 52) - 1},
        {"FFFFFFFFFFFFF", (std::int64_t{1} << 52) - 1},
        {"12g4", 0x12},
        {"id", 0},
        {"", 0},
    };
    for (const auto& [id, key] : cases) EXPECT_EQ(RunKey(id), key) << id;
}
