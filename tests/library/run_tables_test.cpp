// An in-memory run (quarn/run.h) holds the rows of the command line's database of the same run,
// and its database written by WriteSqlite holds them as that one does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quarn/run.h"
#include "support/export_support.h"
#include "support/test_support.h"

namespace {

// Every table's rows but their run identifier and key, in the order of their columns.
std::vector<std::vector<std::string>> RowsOf(const Database& db, const std::string& table)
{
    std::string columns;
    for (const std::string& c : db.Columns(table)) {
        // These columns tell one run from another, such as its times and command line, and may
        // differ between the two databases even when the results agree.
        if (c == "run_id" || c == "run_key" || c == "started_utc" || c == "finished_utc" || c == "command_line" || c == "run_file") continue;
        // Names are quoted as SQL identifiers and joined with commas: id and year give "id",
        // "year".
        columns += (columns.empty() ? "\"" : ", \"") + c + "\"";
    }
    // Sorting by all the chosen columns makes the result independent of the order of insertion.
    // Identical rows are kept, so the number of rows can be compared too.
    return db.Rows("SELECT " + columns + " FROM " + table + " ORDER BY " + columns);
}

}  // namespace

TEST(RunTables, HoldsTheRowsOfTheCommandLinesDatabase)
{
    const std::string dir = MakeScratchDir();
    const std::string run = std::string(QUARN_TEST_DATA) + "/two_plots.run";
    ASSERT_EQ(RunQuarn(dir, {"run", run, "-o", dir + "/out", "--sqlite", dir + "/cli.db", "--quiet"}), 0);
    quarn::RunSettings settings;
    settings.runFileName = run;
    const std::vector<quarn::ResultTable> tables = quarn::RunTables(ReadFileText(run), settings);
    quarn::WriteSqlite(tables, dir + "/memory.db");
    EXPECT_THROW(quarn::WriteSqlite(tables, dir + "/memory.db"), quarn::Error);  // never replaced

    // Opened after the refused second write, so the comparison also shows that the refusal left
    // the rows of the first write in place.
    const Database cli(dir + "/cli.db");
    const Database memory(dir + "/memory.db");
    ASSERT_TRUE(cli.ok() && memory.ok());
    // Summed over the tables so that the test cannot pass by comparing empty tables with empty
    // tables.
    size_t rows = 0;
    for (const quarn::ResultTable& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(memory.Columns(t.name), cli.Columns(t.name));
        EXPECT_EQ(t.columns, cli.Columns(t.name));
        const auto expected = RowsOf(cli, t.name);
        EXPECT_EQ(RowsOf(memory, t.name), expected);
        EXPECT_EQ(t.rows.size(), expected.size());
        rows += t.rows.size();
    }
    EXPECT_GT(rows, 100u);
}

TEST(RunTables, NamesTheRunFileAndLineOfAFailure)
{
    std::string text = ReadFileText(std::string(QUARN_TEST_DATA) + "/small_plot.run");
    const size_t third = text.find('\n', text.find('\n') + 1) + 1;
    text.replace(third, text.find('\n', third) - third, "303 45.2 -71.9 high");
    quarn::RunSettings settings;
    settings.runFileName = "bad.run";
    try {
        quarn::RunTables(text, settings);
        FAIL() << "no error";
    } catch (const quarn::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Error in run file bad.run, line 3: Elevation must be a decimal number, found 'high'");
    }
    settings.tables = {"stand", "trees"};
    EXPECT_THROW(quarn::RunTables(text, settings), quarn::Error);
}
