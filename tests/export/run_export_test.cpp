// The export as a user meets it on short runs: an existing database or CSV file is never
// replaced, an interrupted run and a failed run leave a valid database with every finished
// year, --tables and --tree-every choose what is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "export/schema.h"
#include "support/export_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A bare-ground record of two species over `years` years, outputs every `outint` years.
std::string Record(const std::string& name, int plot, int years, int outint)
{
    // The second line carries years and outint. The line with -999 and END closes the species
    // lines, so records can be put one after another, and the caller adds "END 0" to finish the
    // run file. AFailedRunKeepsTheRecordsBefore relies on the code BOP standing in the second
    // species line.
    return name + " " + std::to_string(plot) + " 1 400 0\n1 0 0 " + std::to_string(years) + " " +
           std::to_string(outint) + " 5 0\n1 45.4 -71.9 240\n" +
           "1 0.785398 0.5 0.5 30\n1 25 8 2.5\n1\n" +
           "-11 -9.5 -3.5 4.5 11.5 16.5 19 17.8 13 6.5 0.3 -7.5\n" +
           "2.8 2.6 2.2 1.6 1.4 1.2 1 1.1 1.2 1.4 1.7 2.5\n" +
           "8.1 6.9 8 8.3 9.2 10.1 11.2 10.4 9.1 9 9.3 8.9\n" +
           "3 2.8 3.1 3.2 3.5 3.9 4.2 4 3.6 3.4 3.3 3.2\n" +
           "1 1 300 100 3000 1 170 1100 2500 3 3 2 1 1 0.025 100 0.3 BOJ\n" +
           "1 2 140 76 3000 1 180 1000 2300 5 3 2 3 1 0.025 100 0.3 BOP\n" +
           "1 -999 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 END\n";
}

// A work directory holding plot.run.
std::string Work(const std::string& runFile)
{
    const std::string dir = MakeScratchDir();
    std::ofstream(dir + "/plot.run") << runFile;
    return dir;
}

// Arguments shared by the runs here, with the options under test added at the end. The names
// plot.run and out are relative, so they are found in the directory made by Work, in which the
// program is run.
std::vector<std::string> RunArgs(std::vector<std::string> extra)
{
    std::vector<std::string> args = {"run", "plot.run", "-o", "out", "-q", "--no-progress"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

}  // namespace

TEST(RunExport, NeverReplacesAnExistingDatabaseOrCsvFile)
{
    const struct {
        std::vector<std::string> options;
        std::string existing;
        std::string message;
    } cases[] = {
        {{"--sqlite", "old.db"}, "old.db",
         "quarn run: the database old.db exists already; remove it or name another file with --sqlite\n"},
        {{"--csv", "csv"}, "csv/stand.csv",
         "quarn run: csv/stand.csv exists already; remove it or name another directory with --csv\n"},
        // SQLite would take an earlier database's log or journal for the new one's.
        {{"--sqlite", "old.db"}, "old.db-wal",
         "quarn run: old.db-wal exists already (left by an earlier database of that name); remove it or name "
         "another file with --sqlite\n"},
        {{"--sqlite", "old.db"}, "old.db-journal",
         "quarn run: old.db-journal exists already (left by an earlier database of that name); remove it or "
         "name another file with --sqlite\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        const std::string dir = Work(Record("Plot", 1, 3, 1) + "END 0\n");
        fs::create_directories(fs::path(dir + "/" + c.existing).parent_path());
        std::ofstream(dir + "/" + c.existing) << "precious";
        EXPECT_EQ(RunQuarn(dir, RunArgs(c.options)), 1);
        EXPECT_EQ(ReadFileText(dir + "/errors.txt"), c.message);
        EXPECT_EQ(ReadFileText(dir + "/" + c.existing), "precious");
        EXPECT_FALSE(fs::exists(dir + "/out/run.json")) << "nothing may be written";
        if (c.existing != "old.db") {
            EXPECT_FALSE(fs::exists(dir + "/old.db"));
        }
    }

    // A refused CSV directory leaves no new database behind, so the same command works once the
    // old files are gone.
    const std::string dir = Work(Record("Plot", 1, 3, 1) + "END 0\n");
    fs::create_directories(dir + "/csv");
    std::ofstream(dir + "/csv/tree.csv") << "precious";
    EXPECT_EQ(RunQuarn(dir, RunArgs({"--sqlite", "new.db", "--csv", "csv"})), 1);
    EXPECT_FALSE(fs::exists(dir + "/new.db"));
    fs::remove(dir + "/csv/tree.csv");
    EXPECT_EQ(RunQuarn(dir, RunArgs({"--sqlite", "new.db", "--csv", "csv"})), 0) << ReadFileText(dir + "/errors.txt");
}

// A database name is the name of a file, whatever it looks like to SQLite: never a URI that
// names another file or a database in memory. The report reads it by the same name.
TEST(RunExport, DatabaseNamesAreFileNames)
{
    for (const std::string name : {"file:mine.db", "file:x.db?mode=memory", ":memory:"}) {
        SCOPED_TRACE(name);
        const std::string dir = Work(Record("Plot", 1, 3, 1) + "END 0\n");
        std::ofstream(dir + "/mine.db") << "precious";
        ASSERT_EQ(RunQuarn(dir, RunArgs({"--sqlite", name})), 0) << ReadFileText(dir + "/errors.txt");
        EXPECT_EQ(ReadFileText(dir + "/mine.db"), "precious");
        Database db(dir + "/" + name);
        ASSERT_TRUE(db.ok());
        EXPECT_EQ(db.Value("SELECT plot_name FROM plot"), "Plot");
        EXPECT_EQ(RunQuarn(dir, {"report", name, "-o", "page.html"}), 0) << ReadFileText(dir + "/errors.txt");
        EXPECT_NE(ReadFileText(dir + "/page.html").find("Plot"), std::string::npos);
    }
}

// run.csv is rewritten under a name of its own, made afresh: a link or a file of any name
// beside it stays as it was, and nothing is left behind.
TEST(RunExport, RunCsvIsRewrittenWithoutTouchingAnythingElse)
{
    const std::string dir = Work(Record("Plot", 1, 3, 1) + "END 0\n");
    fs::create_directories(dir + "/csv");
    std::ofstream(dir + "/precious.txt") << "precious";
    fs::create_symlink("../precious.txt", dir + "/csv/run.csv.part");
    std::ofstream(dir + "/csv/run.csv.tmp") << "mine";
    ASSERT_EQ(RunQuarn(dir, RunArgs({"--csv", "csv", "--tables", "stand"})), 0) << ReadFileText(dir + "/errors.txt");
    EXPECT_EQ(ReadFileText(dir + "/precious.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir + "/csv/run.csv.part"));
    EXPECT_EQ(ReadFileText(dir + "/csv/run.csv.tmp"), "mine");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir + "/csv")) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"run.csv", "run.csv.part", "run.csv.tmp", "stand.csv"}));
    const auto run = ParseCsv(ReadFileText(dir + "/csv/run.csv"));
    ASSERT_EQ(run.size(), 2u);
    const auto status = std::find(run[0].begin(), run[0].end(), "status") - run[0].begin();
    EXPECT_EQ(run[1][static_cast<size_t>(status)], "completed");
}

TEST(RunExport, AnInterruptedRunLeavesEveryFinishedYear)
{
    // A million years with output in each keeps the run busy far longer than the wait below, so
    // the signal arrives while it is still working.
    const std::string dir = Work(Record("LongPlot", 7, 1000000, 1) + "END 0\n");
    const pid_t pid = StartQuarn(dir, RunArgs({"--sqlite", "run.db", "--csv", "csv"}));
    // Wait until some years are in, then interrupt.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until climate.csv has passed 2000 bytes, which also shows that rows reach the file
    // during the run. The error_code form of file_size does not throw while the file does not
    // exist yet. After 60 seconds the signal is sent anyway and the checks decide.
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        const auto size = fs::file_size(dir + "/csv/climate.csv", ec);
        if (!ec && size > 2000) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGINT);
    // 130 is the usual status for a program ended by SIGINT, 128 + 2, and the run row must hold
    // the same number.
    EXPECT_EQ(WaitForProgram(pid), 130);
    const std::string errors = ReadFileText(dir + "/errors.txt");
    int year = 0, plot = 0;
    // The year is read from the program's own message, as the moment of the signal differs from
    // run to run. If the message says year 57, before its end, the tables must stop at 56.
    ASSERT_EQ(std::sscanf(errors.c_str(), " Run interrupted in year %d of plot %d", &year, &plot), 2) << errors;
    // A stop inside a year leaves that year out: the results hold the years before it.
    if (errors.find(", before its end") != std::string::npos) --year;

    Database db(dir + "/run.db");
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db.Value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.Rows("SELECT status, exit_status FROM run"), (std::vector<std::vector<std::string>>{{"interrupted", "130"}}));
    // Climate has one row a year, so the count equals the last finished year. Stand reaches the
    // same year because this record has output every year, and the CSV file has one line more for
    // its header.
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM climate"), std::to_string(year));
    EXPECT_EQ(db.Value("SELECT MAX(year) FROM stand"), std::to_string(year));
    // The fates are written so that trees still standing when the run stops are closed as alive in
    // the last finished year. They must be as many as the tree rows of that year, or the two
    // tables would disagree about where the run ended.
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM tree_fate WHERE fate = 'alive' AND last_year = " + std::to_string(year)),
              db.Value("SELECT COUNT(*) FROM tree WHERE year = " + std::to_string(year)));
    EXPECT_EQ(ParseCsv(ReadFileText(dir + "/csv/climate.csv")).size(), static_cast<size_t>(year) + 1);
    EXPECT_EQ(ParseCsv(ReadFileText(dir + "/csv/run.csv"))[1][4], "interrupted");
}

TEST(RunExport, AFailedRunKeepsTheRecordsBefore)
{
    // The second record breaks in its species lines: the first is complete, the run failed.
    std::string second = Record("Broken", 2, 3, 1);
    // Only the code of the second species changes, so reading fails within the species lines,
    // after the heading of the record has been read.
    second.replace(second.find("BOP"), 3, "TOOLONG");
    const std::string dir = Work(Record("Good", 1, 4, 2) + second + "END 0\n");
    EXPECT_EQ(RunQuarn(dir, RunArgs({"--sqlite", "run.db"})), 1);
    Database db(dir + "/run.db");
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db.Rows("SELECT status, exit_status FROM run"), (std::vector<std::vector<std::string>>{{"failed", "1"}}));
    // Nothing of the second record may show: no plot row, and only the two species of the first
    // record, although its own first species line was sound.
    EXPECT_EQ(db.Rows("SELECT record, plot_name FROM plot"), (std::vector<std::vector<std::string>>{{"1", "Good"}}));
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM species"), "2");
    // The first record has 4 years with output every 2, which gives stand rows for years 2 and 4,
    // while climate has a row for each of the 4 years.
    EXPECT_EQ(db.Rows("SELECT DISTINCT year FROM stand ORDER BY year"),
              (std::vector<std::vector<std::string>>{{"2"}, {"4"}}));
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM climate"), "4");
}

TEST(RunExport, TablesAndTreeEveryChooseWhatIsWritten)
{
    // Twelve years with output every 2 give six outputs, all of them in stand. With --tree-every 3
    // the tree table keeps the third and the sixth, years 6 and 12.
    const std::string dir = Work(Record("Plot", 1, 12, 2) + "END 0\n");
    ASSERT_EQ(RunQuarn(dir, RunArgs({"--sqlite", "run.db", "--csv", "csv", "--tables", "stand,tree", "--tree-every", "3"})),
              0)
        << ReadFileText(dir + "/errors.txt");
    Database db(dir + "/run.db");
    // Every table exists; only the chosen ones (and the run) hold rows.
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM climate"), "0");
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM run"), "1");
    EXPECT_EQ(db.Rows("SELECT DISTINCT year FROM stand ORDER BY year"),
              (std::vector<std::vector<std::string>>{{"2"}, {"4"}, {"6"}, {"8"}, {"10"}, {"12"}}));
    EXPECT_EQ(db.Rows("SELECT DISTINCT year FROM tree ORDER BY year"),
              (std::vector<std::vector<std::string>>{{"6"}, {"12"}}));
    // A directory is listed in no fixed order, hence the sort. Unlike the database, which has all
    // tables with some left empty, the CSV directory holds files only for the chosen tables and
    // the run.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir + "/csv")) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"run.csv", "stand.csv", "tree.csv"}));

    // One unknown name fails the whole command, even though stand beside it is valid, and the
    // message repeats the name that was not found.
    EXPECT_EQ(RunQuarn(dir, RunArgs({"--csv", "csv2", "--tables", "stand,trees"})), 1);
    EXPECT_NE(ReadFileText(dir + "/errors.txt").find("no table is named trees"), std::string::npos)
        << ReadFileText(dir + "/errors.txt");
}

// Two runs of one record (two scenarios) put together with plain SQL: every key begins with
// the run's identifier, so the rows of both go into one database without a clash, and each
// row still finds its run, plot and species.
TEST(RunExport, TheDatabasesOfTwoRunsGoIntoOne)
{
    const std::string dir = Work(Record("Plot", 1, 6, 2) + "END 0\n");
    ASSERT_EQ(RunQuarn(dir, {"run", "plot.run", "-o", "a", "-q", "--sqlite", "a.db"}), 0);
    ASSERT_EQ(RunQuarn(dir, {"run", "plot.run", "-o", "b", "-q", "--sqlite", "b.db", "--warming", "4"}), 0)
        << ReadFileText(dir + "/errors.txt");
    fs::copy_file(dir + "/a.db", dir + "/all.db");
    sqlite3* all = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/all.db").c_str(), &all), SQLITE_OK);
    std::string sql = "ATTACH DATABASE '" + dir + "/b.db' AS other; BEGIN;";
    for (const TableSchema& t : Tables()) {
        if (!EnsembleOnly(t.table)) sql += std::string(" INSERT INTO \"") + t.name + "\" SELECT * FROM other.\"" + t.name + "\";";
    }
    sql += " COMMIT; DETACH DATABASE other;";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(all, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(all);

    const Database a(dir + "/a.db"), b(dir + "/b.db"), merged(dir + "/all.db");
    for (const TableSchema& t : Tables()) {
        if (EnsembleOnly(t.table)) continue;
        SCOPED_TRACE(t.name);
        const std::string count = std::string("SELECT COUNT(*) FROM \"") + t.name + "\"";
        EXPECT_EQ(std::stol(merged.Value(count)), std::stol(a.Value(count)) + std::stol(b.Value(count)));
    }
    EXPECT_EQ(merged.Rows("PRAGMA foreign_key_check"), std::vector<std::vector<std::string>>{});
    // Each run's totals, told apart by the run table.
    const std::string totals = "SELECT year, basal_area_m2_per_ha FROM stand_total ORDER BY year";
    EXPECT_NE(a.Rows(totals), b.Rows(totals));
    EXPECT_EQ(merged.Rows("SELECT t.year, t.basal_area_m2_per_ha FROM stand_total t JOIN run r USING (run_key) "
                          "WHERE r.warming_c_per_century = 4 ORDER BY t.year"),
              b.Rows(totals));
}
