// Where an interrupted or failed ensemble stopped, read back from its run.json, and its outputs
// cut back to the units it wrote whole, so that a resumed run (quarn run --resume) continues
// them as if it had never stopped.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ensemble/unit_list.h"

// What must be the same for a run to resume another.
struct ResumeKeys {
    std::string version;        ///< the program's
    std::string inputsSha256;   ///< the inputs and the options that shape the results
    std::string outputsSha256;  ///< the shard, the reports and the names of every output
};

struct ResumePoint {
    size_t written = 0;                          ///< positions written (every one before, none after)
    std::vector<size_t> failed;                  ///< units written that failed, in order
    std::map<std::string, size_t> textBytes;     ///< concatenated reports: bytes of the units written
    std::optional<size_t> consoleBytes;          ///< and of the console lines
    std::string runId, startedUtc, commandLine;  ///< of the run row (when there is a database or CSV)
    std::string failedUnits;                     ///< the run row's failed units and their messages
};

// Reads the record `path` (DIR/run.json) of the run to resume: "" when it can be resumed,
// otherwise the refusal.
std::string ReadResumePoint(const std::string& path, const ResumeKeys& keys, const UnitList& list, int replicates,
                            ResumePoint& point);

// The run row's identifier, start and command line, from the database or else the CSV
// directory's run.csv; "" or the failure.
std::string ReadRunRow(const std::string& sqlite, const std::string& csvDir, ResumePoint& point);

// Every row of unit (record, replicate) (from 1) and later units taken out of the database or
// the CSV files (the summary rows of that record and later ones too); "" or the failure.
std::string CutDatabase(const std::string& path, size_t record, int replicate);
std::string CutCsvFiles(const std::string& dir, size_t record, int replicate);
// A file cut back to `bytes`.
std::string CutFile(const std::string& path, size_t bytes);
