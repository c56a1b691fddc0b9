/*
 * Decides whether a recorded ensemble run can be continued, and trims its outputs to the units
 * that were written whole. ReadResumePoint checks the JSON record and fills the resume point, and
 * ReadRunRow adds the run's identity from the database or run.csv. The cutting functions then
 * remove rows from a given record and replicate on, both counted from 1. The database is cut by
 * SQL inside a transaction, while CSV files are scanned for a byte offset and shortened through
 * CutFile. Each step returns an empty string on success and otherwise a message for the console.
 */
#include "ensemble/resume_point.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "ensemble/unit_run.h"
#include "html_report/report_source.h"
#include "export/schema.h"

namespace {

// A unit named in run.json ({"record": K, "replicate": R} from 1).
std::optional<size_t> UnitNamed(const nlohmann::json& place, int replicates)
{
    if (!place.is_object() || !place.contains("record") || !place.contains("replicate")) return std::nullopt;
    const auto& k = place["record"];
    const auto& r = place["replicate"];
    // The lower bounds keep the subtractions below from wrapping round. The upper bound on the
    // replicate keeps the result from naming a unit of the next record.
    if (!k.is_number_unsigned() || !r.is_number_unsigned() || k.get<size_t>() < 1 || r.get<size_t>() < 1 ||
        r.get<size_t>() > static_cast<size_t>(replicates)) {
        return std::nullopt;
    }
    // With 5 replicates, record 3 and replicate 2 give (3 - 1) * 5 + (2 - 1) = 11, counted from 0.
    return (k.get<size_t>() - 1) * static_cast<size_t>(replicates) + (r.get<size_t>() - 1);
}

// Whether the row (record, replicate) of a CSV line or a table belongs to unit (record,
// replicate) or a later one. `replicate` 0: a table without the column (species: written
// with the first replicate; ensemble_stand: after the last).
bool FromUnitOn(long long rowRecord, long long rowReplicate, bool hasReplicate, size_t record, int replicate)
{
    // For a cut at record 3, replicate 2, row (3, 1) stays while (3, 2) and (4, 1) go. Without a
    // replicate column the rows of record 3 stay, because its first replicate is kept; a cut at
    // replicate 1 removes them too.
    if (rowRecord != static_cast<long long>(record)) return rowRecord > static_cast<long long>(record);
    if (hasReplicate) return rowReplicate >= replicate;
    return replicate == 1;
}

}  // namespace

std::string ReadResumePoint(const std::string& path, const ResumeKeys& keys, const UnitList& list, int replicates,
                            ResumePoint& point)
{
    const std::string head = "quarn run: --resume: ";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return head + "cannot read " + path + ": " + std::strerror(errno) + "; there is no run to resume";
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    // With exceptions turned off, malformed text gives a discarded value, which the next test
    // turns into a refusal.
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (record.is_discarded() || !record.is_object() || !record.contains("ensemble") ||
        !record["ensemble"].is_object()) {
        return head + path + " is not the record of an ensemble run";
    }
    // The checks run from the general to the particular: status, version, inputs, outputs, then
    // counts. The first that fails decides which message the user sees.
    const std::string status = record.value("status", "");
    if (status == "completed") return head + "the run recorded in " + path + " is complete: there is nothing to resume";
    if (status != "interrupted" && status != "failed") {
        return head + "the run recorded in " + path + " did not end (\"" + status +
               "\": it runs still, or was killed before it could say where it stopped): it cannot be resumed";
    }
    if (record.value("version", "") != keys.version) {
        return head + "the run recorded in " + path + " was made by quarn " + record.value("version", "?") +
               ", this is quarn " + keys.version + ": a run is resumed by the version that began it";
    }
    const nlohmann::json& e = record["ensemble"];
    if (e.value("inputs_sha256", "") != keys.inputsSha256) {
        return head + "the inputs or options differ from those of the run recorded in " + path +
               " (run file, intervention and climate files, seed, generator, replicates, language, tables, "
               "shards, climate trends): give the same command line as the run's";
    }
    if (e.value("outputs_sha256", "") != keys.outputsSha256) {
        return head + "the outputs differ from those of the run recorded in " + path +
               " (shard, reports, result names, database, CSV directory): give the same command line as the run's";
    }
    // The count must not exceed the list, because positions below it are later turned into units.
    if (!e.contains("finished") || !e["finished"].is_number_unsigned() || e["finished"].get<size_t>() > list.Count()) {
        return head + path + " does not say how many units were written";
    }
    point.written = e["finished"].get<size_t>();
    if (point.written == list.Count()) {
        return head + "every unit of the run recorded in " + path + " is written" +
               (status == "failed" ? " (a unit that failed fails the same way every time)" : "") +
               ": there is nothing to resume";
    }
    if (e.contains("failed") && e["failed"].is_array()) {
        for (const auto& range : e["failed"]) {
            const auto first = UnitNamed(range.value("first", nlohmann::json()), replicates);
            const size_t units = range.contains("units") && range["units"].is_number_unsigned() ? range["units"].get<size_t>() : 0;
            // A range is counted in list positions, and must end within the written ones. With 10
            // written, a range starting at position 8 may hold 2 units (8 + 2 = 10) but not 3. A
            // missing `first` arrives as null and is refused by UnitNamed.
            if (!first || units == 0 || list.PositionOf(*first) + units > point.written) {
                return head + path + " names failed units it did not write";
            }
            // Each position is translated back separately, since consecutive positions in the list
            // need not be consecutive unit numbers.
            for (size_t i = 0; i < units; ++i) point.failed.push_back(list.UnitAt(list.PositionOf(*first) + i));
        }
    }
    if (e.contains("text_bytes") && e["text_bytes"].is_object()) {
        for (const auto& [name, bytes] : e["text_bytes"].items()) {
            if (bytes.is_number_unsigned()) point.textBytes[name] = bytes.get<size_t>();
        }
    }
    // Without this entry the optional stays empty, which a caller can tell apart from a console of
    // 0 bytes.
    if (e.contains("console_bytes") && e["console_bytes"].is_number_unsigned()) {
        point.consoleBytes = e["console_bytes"].get<size_t>();
    }
    return "";
}

std::string ReadRunRow(const std::string& sqlite, const std::string& csvDir, ResumePoint& point)
{
    const std::string head = "quarn run: --resume: ";
    if (!sqlite.empty()) {
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        std::string failure;
        // The chain stops at the first step that fails, leaving `s` null if nothing was prepared.
        // An empty table also ends here, as the step then yields no row.
        if (sqlite3_open_v2(sqlite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "SELECT run_id, started_utc, command_line, failed_units FROM run", -1, &s, nullptr) != SQLITE_OK ||
            sqlite3_step(s) != SQLITE_ROW) {
            failure = head + "cannot read the run row of the database " + sqlite + ": " +
                      (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        } else {
            const auto column = [&](int c) {
                // SQLite returns a null pointer for an SQL NULL, which becomes an empty string.
                // The text is copied because SQLite's own buffer does not outlive the statement.
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                return std::string(t != nullptr ? t : "");
            };
            point.runId = column(0);
            point.startedUtc = column(1);
            point.commandLine = column(2);
            point.failedUnits = column(3);
        }
        // The statement goes before the connection, since sqlite3_close refuses while one is still
        // open. Finalizing a null statement does nothing.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return failure;
    }
    // run.csv: the header, then the row.
    const std::string path = (std::filesystem::path(csvDir) / "run.csv").string();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return head + "cannot read " + path + ": " + std::strerror(errno);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    std::vector<std::vector<std::string>> records;
    try {
        std::vector<int> lines;
        records = SplitCsv(text, path, lines);
    } catch (const ReportError& e) {
        // The parser reports bad CSV by throwing; here it becomes a returned message like the
        // other failures.
        return head + e.what();
    }
    if (records.size() < 2) return head + path + " holds no run row";
    const std::vector<std::string>& fields = records[1];
    // Finds a field by its column's place in the schema, not by the header line of the file. A
    // column beyond the end of the row reads as empty.
    const auto named = [&](std::string_view name) {
        const auto& columns = SchemaOf(Table::run).columns;
        for (size_t c = 0; c < columns.size() && c < fields.size(); ++c) {
            if (columns[c].name == name) return fields[c];
        }
        return std::string();
    };
    // A row one field short of the schema is accepted; `named` then returns an empty string for
    // the last column.
    if (fields.size() < SchemaOf(Table::run).columns.size() - 1) return head + path + " holds no whole run row";
    point.runId = named("run_id");
    point.startedUtc = named("started_utc");
    point.commandLine = named("command_line");
    point.failedUnits = named("failed_units");
    return "";
}

std::string CutDatabase(const std::string& path, size_t record, int replicate)
{
    sqlite3* db = nullptr;
    std::string failure;
    // After the first failure every later call returns at once, COMMIT included. Closing the
    // connection then rolls the open transaction back, so the deletions take effect together or
    // not at all.
    const auto exec = [&](const std::string& sql) {
        if (!failure.empty()) return;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            failure = "quarn run: --resume: cannot take the unwritten units out of the database " + path + ": " +
                      sqlite3_errmsg(db);
        }
    };
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failure = "quarn run: --resume: cannot open the database " + path + ": " +
                  (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    }
    exec("BEGIN");
    const std::string k = std::to_string(record), r = std::to_string(replicate);
    for (const TableSchema& t : Tables()) {
        // The run row describes the whole run, not a unit, so it stays. The CSV version skips it
        // too.
        if (t.table == Table::run) continue;
        const size_t first = CarriesRunId(t.table) ? 1 : 0;  // the record's column
        const bool hasReplicate = t.columns.size() > first + 1 && std::string(t.columns[first + 1].name) == "replicate";
        // The same rule as FromUnitOn, in SQL. For record 3 and replicate 2 it reads "record > 3
        // OR (record = 3 AND replicate >= 2)", or just "record > 3" without a replicate column.
        // For replicate 1 that last form becomes "record >= 3".
        std::string where = "record > " + k;
        if (hasReplicate) {
            where += " OR (record = " + k + " AND replicate >= " + r + ")";
        } else if (replicate == 1) {
            where = "record >= " + k;
        }
        // A table the database does not hold (not asked for) has nothing to take out.
        sqlite3_stmt* s = nullptr;
        // Preparing the query only compiles it, which fails if the table does not exist; no row is
        // read.
        const bool present = sqlite3_prepare_v2(db, ("SELECT 1 FROM " + QuotedName(t.name)).c_str(), -1, &s, nullptr) == SQLITE_OK;
        sqlite3_finalize(s);
        if (present) exec("DELETE FROM " + QuotedName(t.name) + " WHERE " + where);
    }
    exec("COMMIT");
    sqlite3_close(db);
    return failure;
}

// Relies on the rows standing in unit order: everything after the first row that belongs to the
// cut is dropped without being looked at.
std::string CutCsvFiles(const std::string& dir, size_t record, int replicate)
{
    for (const TableSchema& t : Tables()) {
        if (t.table == Table::run) continue;
        const std::string path = (std::filesystem::path(dir) / t.name).string() + ".csv";
        std::error_code ec;
        // The link itself is examined, not its target, so a dangling link is not taken for a
        // missing table and the open below reports it.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
        const bool carriesRunId = CarriesRunId(t.table);
        const size_t first = carriesRunId ? 1 : 0;  // the record's column
        const bool hasReplicate = t.columns.size() > first + 1 && std::string(t.columns[first + 1].name) == "replicate";
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return "quarn run: --resume: cannot read " + path + ": " + std::strerror(errno);
        // Line by line (a quoted field may hold a line break): the first line of a unit from
        // (record, replicate) on, or a last line cut short, is where the file ends.
        size_t at = 0, lineStart = 0, keep = 0;
        bool quoted = false, header = true, found = false;
        std::string line;
        const auto endLine = [&]() {
            // The header is kept whatever it says, so a table whose rows all go still has its
            // column names.
            if (header) {
                header = false;
                keep = at;
                return;
            }
            // The run's identifier first, then the record and the replicate.
            long long k = 0, r = 0;
            // The skipped identifier is not counted in the result: "ab,3,2,x" gives k = 3, r = 2
            // and 2 fields. A line with no readable record number gives fewer than 1 and is
            // treated as the place to cut.
            const int fields = std::sscanf(line.c_str(), carriesRunId ? "%*[^,],%lld,%lld" : "%lld,%lld", &k, &r);
            if (fields < 1 || FromUnitOn(k, r, hasReplicate, record, replicate)) {
                found = true;
                keep = lineStart;
                return;
            }
            keep = at;
        };
        for (int c; !found && (c = std::fgetc(f)) != EOF;) {
            ++at;
            // Only the leading columns are needed, so a long line is stored just up to 160 bytes
            // while `at` still counts all of it.
            if (line.size() < 160) line += static_cast<char>(c);
            // A doubled quote inside a quoted field flips this twice and leaves it unchanged, so
            // only line breaks outside quotes end a row.
            if (c == '"') quoted = !quoted;
            if (!quoted && c == '\n') {
                // With a 20-byte header and two 15-byte rows, the second to be cut, `keep` goes
                // 20, 35 and stays at 35 when the scan stops at byte 50. A last line without its
                // line break never gets here, so `keep` stays at the end of the line before.
                endLine();
                lineStart = at;
                line.clear();
            }
        }
        std::fclose(f);
        if (const std::string failure = CutFile(path, keep); !failure.empty()) return failure;
    }
    return "";
}

// `bytes` must not exceed the file's present size, since ftruncate would lengthen a shorter file
// with zero bytes. A path whose last part is a symbolic link is refused by O_NOFOLLOW.
std::string CutFile(const std::string& path, size_t bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        // Saved first, because the close may overwrite errno before the message is built.
        const int e = errno;
        if (fd >= 0) ::close(fd);
        return "quarn run: --resume: cannot cut " + path + " back to what the run wrote: " + std::strerror(e);
    }
    ::close(fd);
    return "";
}
