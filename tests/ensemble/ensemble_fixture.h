// Run files of many small records for the ensemble tests, the command line run in this process,
// and the files of an output directory as a map from relative path to content.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace ensemble_test {

inline std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Token `index` (1-based) of `line` replaced by `token`.
inline std::string WithToken(const std::string& line, size_t index, const std::string& token)
{
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    tokens.at(index - 1) = token;
    std::string out;
    for (const std::string& t : tokens) out += (out.empty() ? "" : " ") + t;
    return out;
}

// Record i (from 1) of a run file of different small records: the bare-ground record of
// two_plots.run for odd i, its record with 39 trees and a note for even i, each with its own
// name and plot number and 2 to 4 years.
inline std::string SmallRecord(int i, int years = 0)
{
    static const std::vector<std::string> lines = LinesOf(ReadFileText(std::string(QUARN_TEST_DATA) + "/two_plots.run"));
    const size_t first = i % 2 == 1 ? 0 : 19;
    const size_t last = i % 2 == 1 ? 19 : 80;  // one past the record's last line
    std::string text;
    for (size_t k = first; k < last; ++k) {
        std::string line = lines[k];
        if (k == first) line = WithToken(WithToken(line, 1, "Plot" + std::to_string(i)), 2, std::to_string(i));
        if (k == first + 1) line = WithToken(line, 4, std::to_string(years > 0 ? years : 2 + i % 3));
        text += line + "\n";
    }
    return text;
}

inline std::string RunFileOf(const std::vector<std::string>& records)
{
    std::string text;
    for (const std::string& r : records) text += r;
    return text + "END 0\n";
}

inline std::string RunFileOfRecords(int n)
{
    std::vector<std::string> records;
    for (int i = 1; i <= n; ++i) records.push_back(SmallRecord(i));
    return RunFileOf(records);
}

// Every file under `dir` (run.json left out unless asked for, the lock file always), by its path
// relative to `dir`.
inline std::map<std::string, std::string> FilesUnder(const std::string& dir, bool withRunJson = false)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = std::filesystem::relative(e.path(), dir).string();
        if (rel == "run.json" && !withRunJson) continue;
        if (e.path().filename().string()[0] == '.') continue;  // the lock
        files[rel] = ReadFileText(e.path().string());
    }
    return files;
}

// The names of the files that differ between two maps (or are in only one).
inline std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                            const std::map<std::string, std::string>& b)
{
    std::vector<std::string> names;
    for (const auto& [name, text] : a) {
        const auto it = b.find(name);
        if (it == b.end() || it->second != text) names.push_back(name);
    }
    for (const auto& [name, text] : b) {
        if (a.count(name) == 0) names.push_back(name);
    }
    return names;
}

// Every table of a database but `run` (which holds times and the command line), each row in
// the order it was written, as text: values exactly (reals to 17 digits), NULL as "NULL". The
// run_key column is left out, after a check that every row holds the run row's, the number
// the first 13 hexadecimal digits of its run_id write.
inline std::map<std::string, std::string> TablesOf(const std::string& path)
{
    std::map<std::string, std::string> tables;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return tables;
    }
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'run' ORDER BY name", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    std::int64_t runKey = -1;
    sqlite3_prepare_v2(db, "SELECT run_id, run_key FROM run", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
        const std::string runId = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        runKey = sqlite3_column_int64(st, 1);
        EXPECT_EQ(runKey, std::stoll(runId.substr(0, 13), nullptr, 16)) << path << ": run " << runId;
    }
    sqlite3_finalize(st);
    for (const std::string& name : names) {
        std::string& text = tables[name];
        // In the table's own order: its primary key, or the order its rows came in.
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\"").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 0) != SQLITE_INTEGER || sqlite3_column_int64(st, 0) != runKey) {
                ADD_FAILURE() << path << ": a row of " << name << " does not hold the run's key " << runKey;
            }
            for (int c = 1; c < sqlite3_column_count(st); ++c) {
                char value[64];
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: text += "NULL"; break;
                case SQLITE_INTEGER: text += std::to_string(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT:
                    std::snprintf(value, sizeof value, "%.17g", sqlite3_column_double(st, c));
                    text += value;
                    break;
                default: text += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                }
                text += c + 1 < sqlite3_column_count(st) ? "|" : "\n";
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return tables;
}

// One value of a query (the first column of the first row) as a real; NaN when there is none.
inline double QueryReal(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    double v = std::numeric_limits<double>::quiet_NaN();
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_type(st, 0) != SQLITE_NULL) {
        v = sqlite3_column_double(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

}  // namespace ensemble_test
