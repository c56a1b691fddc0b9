// What `quarn run` is asked to export besides the text reports.
#pragma once

#include <string>
#include <vector>

struct ExportOptions {
    std::string sqlite;               ///< database file to create ("" for none)
    std::string csvDir;               ///< CSV directory ("" for none)
    std::vector<std::string> tables;  ///< tables to fill (empty: every table)
    int treeEvery = 1;                ///< the tree table every this many output years
    std::string commandLine;          ///< the command line as typed, for the run table
    bool resume = false;              ///< continue the database and CSV files of an earlier run
    bool Requested() const { return !sqlite.empty() || !csvDir.empty(); }
};
