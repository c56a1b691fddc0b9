// Helpers of the export tests: the program started with a command line in a work directory,
// a database opened with the real SQLite library and queried as text, and CSV files read back.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Starts `quarn ARGS...` in `dir` (standard output to dir/console.txt, standard error to
// dir/errors.txt) and returns its process id; WaitForProgram (support/test_support.h) ends it.
pid_t StartQuarn(const std::string& dir, const std::vector<std::string>& args);
// Runs it to its end and returns its exit status.
int RunQuarn(const std::string& dir, const std::vector<std::string>& args);

// A database opened read-only; every value comes back as the CSV writer spells it (integers
// in decimal, reals in their shortest round-trip form, NULL as "").
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool ok() const { return db_ != nullptr; }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) const;
    // The single value of a query of one row and column.
    std::string Value(const std::string& sql) const;
    // The column names of a table, in order.
    std::vector<std::string> Columns(const std::string& table) const;

private:
    sqlite3* db_ = nullptr;
};

// The records of an RFC 4180 CSV text (CRLF or LF line ends), header included.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

// The fields of a tab-separated line, blanks around each removed, empty fields dropped.
std::vector<std::string> TabFields(const std::string& line);

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

// `value` printed with `decimals` decimals, as the text reports print it.
std::string Fixed(double value, int decimals);
