// Opens the results of a run for `quarn report`: a database as it is (read-only, its name
// taken literally), or the tables of a CSV directory one by one into a database in memory. Every failure becomes one ReportError
// naming the file.
#include "html_report/report_source.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "export/literal_database_name.h"
#include "export/schema.h"

namespace {

// A null handle is what SQLite leaves when it cannot allocate a connection. The text belongs to
// the latest call on `db`, so fetch it before making another.
std::string SqliteMessage(sqlite3* db) { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }

// Runs statements that return nothing of interest; `where` leads the error sentence.
void Exec(sqlite3* db, const std::string& sql, const std::string& where)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The text is copied before sqlite3_free releases SQLite's buffer; without one, the
        // connection's own message serves.
        const std::string text = message != nullptr ? message : SqliteMessage(db);
        sqlite3_free(message);
        throw ReportError(where + ": " + text);
    }
}

// Doubles inner quotes so that a file or header name stays one SQL identifier: a"b becomes "a""b".
std::string QuoteName(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}


// Tries integer, then real, then text, and a number counts only when it uses up the whole field:
// 12 is an integer, 1.5 stops the integer parse at the point and becomes a real, 12a stays text.
// An integer too large for 64 bits falls through to real.
void BindField(sqlite3_stmt* stmt, int index, const std::string& field)
{
    if (field.empty()) {
        // Bindings survive sqlite3_reset, so NULL is bound explicitly; skipping the call would
        // repeat the previous row's value.
        sqlite3_bind_null(stmt, index);
        return;
    }
    const char* first = field.data();
    const char* last = first + field.size();
    long long integer = 0;
    auto [intEnd, intErr] = std::from_chars(first, last, integer);
    if (intErr == std::errc() && intEnd == last) {
        sqlite3_bind_int64(stmt, index, integer);
        return;
    }
    double real = 0;
    auto [realEnd, realErr] = std::from_chars(first, last, real);
    if (realErr == std::errc() && realEnd == last) {
        sqlite3_bind_double(stmt, index, real);
        return;
    }
    sqlite3_bind_text(stmt, index, field.data(), static_cast<int>(field.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::vector<std::vector<std::string>> SplitCsv(const std::string& text, const std::string& file,
                                               std::vector<int>& lines)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    int line = 1;
    int recordLine = 1;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the current field was quoted: only a separator may follow
    bool pending = false;    // a record has started
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote stands for one literal quote; the extra increment skips its second
            // half, which would otherwise close the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a field only at its very start; further in, as in 5"x, it is kept as an
        // ordinary character.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = pending = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
            wasQuoted = false;
            // A comma promises another field, so "a," gives two fields, the second empty.
            pending = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // Blank lines yield no record, while a line holding just "" does, through `pending`.
            if (pending || !field.empty()) {
                fields.push_back(field);
                records.push_back(fields);
                lines.push_back(recordLine);
            }
            fields.clear();
            field.clear();
            wasQuoted = pending = false;
            recordLine = ++line;
        } else if (wasQuoted) {
            throw ReportError(file + ", line " + std::to_string(line) + ", field " +
                              std::to_string(fields.size() + 1) +
                              ": text after the closing quote of a quoted field");
        } else {
            field += c;
            pending = true;
        }
    }
    if (quoted)
        throw ReportError(file + ", line " + std::to_string(recordLine) + ": a quoted field is never closed");
    // The last record may lack a line end.
    if (pending || !field.empty()) {
        fields.push_back(field);
        records.push_back(fields);
        lines.push_back(recordLine);
    }
    return records;
}

// The first record names the columns and each later one becomes a row. A file with a header alone
// gives an empty table, which HasTable still finds.
void LoadCsvTable(sqlite3* db, const std::string& file, const std::string& table)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ReportError("cannot open " + file);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<int> lines;
    const std::vector<std::vector<std::string>> records = SplitCsv(text.str(), file, lines);
    if (records.empty()) throw ReportError(file + ": no header row");
    const std::vector<std::string>& header = records[0];

    // Columns are declared without a type, so SQLite applies no conversion and keeps each value as
    // BindField bound it. A header of year,n gives ("year", "n") and VALUES (?, ?).
    std::string create = "CREATE TABLE " + QuoteName(table) + " (";
    std::string insert = "INSERT INTO " + QuoteName(table) + " VALUES (";
    for (size_t col = 0; col < header.size(); ++col) {
        if (header[col].empty())
            throw ReportError(file + ", line 1, field " + std::to_string(col + 1) + ": an empty column name");
        create += (col > 0 ? ", " : "") + QuoteName(header[col]);
        insert += col > 0 ? ", ?" : "?";
    }
    Exec(db, create + ")", file + ", line 1");
    // One transaction spans all the rows, sparing a commit per INSERT.
    Exec(db, "BEGIN", file);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        throw ReportError(file + ": " + SqliteMessage(db));
    }
    for (size_t r = 1; r < records.size(); ++r) {
        if (records[r].size() != header.size()) {
            // The statement is a raw pointer, so it is finalized before each throw; sqlite3_close
            // refuses a connection with an open statement.
            sqlite3_finalize(stmt);
            throw ReportError(file + ", line " + std::to_string(lines[r]) + ": " +
                              std::to_string(records[r].size()) + " fields where the header names " +
                              std::to_string(header.size()));
        }
        for (size_t col = 0; col < header.size(); ++col)
            BindField(stmt, static_cast<int>(col + 1), records[r][col]);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            sqlite3_finalize(stmt);
            throw ReportError(file + ", line " + std::to_string(lines[r]) + ": " + SqliteMessage(db));
        }
    }
    sqlite3_finalize(stmt);
    Exec(db, "COMMIT", file);
}

// Both branches hand the handle to ResultDb before testing the result code, since SQLite usually
// returns a handle even when opening fails and it must still be closed.
ResultDb OpenResult(const std::string& path, std::vector<std::string>* ignored)
{
    if (ignored != nullptr) ignored->clear();
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) throw ReportError("cannot open " + path + ": no such file or directory");

    sqlite3* raw = nullptr;
    if (fs::is_directory(status)) {
        const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
        ResultDb db(raw);
        if (rc != SQLITE_OK) throw ReportError("cannot open a database in memory: " + SqliteMessage(raw));
        // The run's tables only: any other CSV file saved beside them is left alone.
        std::vector<fs::path> files;
        std::vector<std::string> others;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
            if (entry.path().extension() != ".csv" || !entry.is_regular_file()) continue;
            if (TableNamed(entry.path().stem().string())) {
                files.push_back(entry.path());
            } else {
                others.push_back(entry.path().filename().string());
            }
        }
        // A directory that cannot be opened makes the loop run zero times, so the error shows up
        // here.
        if (ec) throw ReportError("cannot read the directory " + path + ": " + ec.message());
        // Directory order is unspecified; sorting fixes the load order and hence which bad file is
        // reported first.
        std::sort(files.begin(), files.end());
        std::sort(others.begin(), others.end());
        if (ignored != nullptr) *ignored = std::move(others);
        for (const fs::path& file : files) LoadCsvTable(db.get(), file.string(), file.stem().string());
        if (!HasTable(db.get(), "plot"))
            throw ReportError(path + " holds no plot.csv: not a directory of QUARN results");
        return db;
    }
    // Opening succeeds lazily, before the file's content has been looked at.
    const int rc = sqlite3_open_v2(LiteralDatabaseName(path).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    ResultDb db(raw);
    if (rc != SQLITE_OK) throw ReportError("cannot open " + path + ": " + SqliteMessage(raw));
    // The first read tells a database from another file.
    if (sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        throw ReportError(path + ": " + SqliteMessage(db.get()));
    }
    if (!HasTable(db.get(), "plot"))
        throw ReportError(path + " holds no table plot: not a database of QUARN results");
    return db;
}

bool HasTable(sqlite3* db, const std::string& name)
{
    return !Rows(db, "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = '" + name + "'")
                .empty();
}

// Starts from an empty array, so a query without rows gives [] and not null.
nlohmann::json Rows(sqlite3* db, const std::string& sql, const std::vector<double>& params)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        throw ReportError("reading the results: " + SqliteMessage(db));
    }
    // SQLite numbers parameters from 1.
    for (size_t i = 0; i < params.size(); ++i) sqlite3_bind_double(stmt, static_cast<int>(i + 1), params[i]);
    nlohmann::json rows = nlohmann::json::array();
    int rc = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        nlohmann::json row = nlohmann::json::object();
        for (int col = 0; col < sqlite3_column_count(stmt); ++col) {
            const char* name = sqlite3_column_name(stmt, col);
            // The type is asked per value, because one column may hold integers in some rows and
            // reals or NULL in others.
            switch (sqlite3_column_type(stmt, col)) {
            case SQLITE_INTEGER: row[name] = sqlite3_column_int64(stmt, col); break;
            case SQLITE_FLOAT: row[name] = sqlite3_column_double(stmt, col); break;
            case SQLITE_NULL: row[name] = nullptr; break;
            default: row[name] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)); break;
            }
        }
        rows.push_back(std::move(row));
    }
    // The loop also ends on an error, and then the rows gathered so far are dropped.
    const bool failed = rc != SQLITE_DONE;
    sqlite3_finalize(stmt);
    if (failed) throw ReportError("reading the results: " + SqliteMessage(db));
    return rows;
}
