/*
 * Lets the export tests run the real program and read its results back as plain text. The program
 * is started through a shell in a work directory, and its process id is then waited for to get the
 * exit status. Databases and CSV files are both turned into rows of strings, with reals spelled by
 * the CSV writer's own function, so the two exports can be compared cell by cell. The remaining
 * helpers split and format text for checks on the reports.
 */
#include "support/export_support.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "export/csv_sink.h"
#include "support/test_support.h"

extern char** environ;

namespace {
// Inside single quotes the shell takes every character literally except the quote itself, which is
// written by closing the string, adding an escaped quote and reopening it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word)
{
    std::string q = "'";
    for (char ch : word) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}
}  // namespace

pid_t StartQuarn(const std::string& dir, const std::vector<std::string>& args)
{
    // exec replaces the shell with the program, so the returned process id is the program's own
    // and a signal that ends it is seen by the waiting caller.
    std::string command = "cd " + Quoted(dir) + " && exec " + Quoted(QUARN_BINARY);
    for (const std::string& a : args) {
        command += ' ';
        command += Quoted(a);
    }
    // The redirections belong to the command after cd, so these relative names are created in dir.
    command += " < /dev/null > console.txt 2> errors.txt";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) std::abort();
    return pid;
}

int RunQuarn(const std::string& dir, const std::vector<std::string>& args)
{
    return WaitForProgram(StartQuarn(dir, args));
}

Database::Database(const std::string& path)
{
    // SQLite usually hands back a handle even when opening fails, and it must still be closed.
    // Clearing db_ afterwards makes ok() false and keeps the destructor from closing it twice.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

Database::~Database() { sqlite3_close(db_); }

// A query that cannot be prepared records a test failure and yields no rows, so the calling test
// goes on to its own checks.
std::vector<std::vector<std::string>> Database::Rows(const std::string& sql) const
{
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* s = nullptr;
    if (db_ == nullptr || sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "query failed: " << sql << ": " << (db_ ? sqlite3_errmsg(db_) : "no database");
        return rows;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: row.push_back(std::to_string(sqlite3_column_int64(s, c))); break;
            case SQLITE_FLOAT: row.push_back(CsvReal(sqlite3_column_double(s, c))); break;
            case SQLITE_NULL: row.emplace_back(); break;
            default: row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, c))); break;
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(s);
    return rows;
}

std::string Database::Value(const std::string& sql) const
{
    const auto rows = Rows(sql);
    // The marker keeps a missing or ambiguous result apart from NULL, which comes back as an empty
    // string.
    return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : "<not one value>";
}

std::vector<std::string> Database::Columns(const std::string& table) const
{
    std::vector<std::string> names;
    for (const auto& row : Rows("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid")) {
        names.push_back(row[0]);
    }
    return names;
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // quoted is true between the quotes of a field, where commas and line breaks are data. any
    // notes that the current record has begun, which an empty quoted field at the end of the text
    // would not show otherwise.
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            // A doubled quote stands for one quote, so "a""b" gives a"b; the second is skipped
            // lest it close the field.
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
            any = true;
        } else if (ch == ',') {
            record.push_back(field);
            field.clear();
        } else if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            any = false;
        } else {
            field += ch;
            any = true;
        }
    }
    // Stores a last record that has no line end. After a final line end all three conditions are
    // false, so no empty record is added.
    if (any || !field.empty() || !record.empty()) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}

std::vector<std::string> TabFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) {
        const size_t a = f.find_first_not_of(' ');
        // A field of blanks only is dropped, so later fields move up: " 12 \t \tab" gives 12 and
        // ab, and positions in the result are not column numbers.
        if (a == std::string::npos) continue;
        fields.push_back(f.substr(a, f.find_last_not_of(' ') - a + 1));
    }
    return fields;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line feed adds no empty line, but blank lines inside the text are kept: "a\n\nb\n"
    // gives three lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
