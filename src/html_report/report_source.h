// The results a report is drawn from: a run's SQLite database, or the CSV files of a run's
// --csv directory loaded into a database in memory, so that one set of queries serves both.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// A result that cannot be read: the sentence names the file and, for a CSV file, its line.
struct ReportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using ResultDb = std::unique_ptr<sqlite3, SqliteClose>;

// Opens RESULT read-only: a database file, or a directory of <table>.csv files. In a directory
// only the files named after a table of the schema are read; the names of the other .csv files
// go to `ignored`, when given.
ResultDb OpenResult(const std::string& path, std::vector<std::string>* ignored = nullptr);

// Loads one CSV file (RFC 4180: header row, fields quoted with " when they hold a comma, a
// quote or a line break) into a new table `table`; integers and reals are stored as numbers,
// empty fields as NULL, everything else as text.
void LoadCsvTable(sqlite3* db, const std::string& file, const std::string& table);

// True when the database holds a table or a view of that name.
bool HasTable(sqlite3* db, const std::string& name);

// The rows of a query as JSON objects (column name to value; NULL as null), the form in which
// the charts take their data. `params` are bound to ?1, ?2, ... in order.
nlohmann::json Rows(sqlite3* db, const std::string& sql, const std::vector<double>& params = {});

// Splits the text of a CSV file into records of fields (quoted fields may hold commas, quotes and
// line ends); `lines` receives the line on which each record starts. A malformed file throws a
// ReportError naming `file`, the line and the field.
std::vector<std::vector<std::string>> SplitCsv(const std::string& text, const std::string& file,
                                               std::vector<int>& lines);
