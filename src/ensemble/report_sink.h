// Where the text reports of an ensemble's units end up, written unit by unit in unit order.
// Concatenated (--jobs alone): the files each record alone would write, one after the other
// in record order, with the header of each result file once, and the console lines between
// one "Intervention file" line and one end line. Per unit (--replicates): every unit's reports
// and its console.txt in DIR/record-K/replicate-R/. None: nothing.
#pragma once

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ensemble/unit_run.h"

enum class ReportLayout { Concatenated, PerUnit, None };

class ReportSink {
public:
    // `names`: the seven names of the run (see UnitSetup). `console` may be null (quiet).
    ReportSink(ReportLayout layout, std::string outputDir, std::vector<std::string> names, int lang, int replicates,
               std::ostream* console, std::ostream& errors);
    ~ReportSink();
    ReportSink(const ReportSink&) = delete;
    ReportSink& operator=(const ReportSink&) = delete;

    // A resumed run: the concatenated files are continued (each holds the units written
    // before, headers included) and the console gets no new first line.
    // `consoleBytes`: what the console file holds already.
    void SetResumed(bool resumed, size_t consoleBytes = 0)
    {
        resumed_ = resumed;
        consoleBytes_ = consoleBytes;
    }
    // A sweep of `records` records per design row: a unit's folder is
    // DIR/row-N/record-K/replicate-R/ (UnitPlace's record is row * records + record).
    void SetSweepRecords(size_t records) { sweepRecords_ = records; }
    // Creates the concatenated files (the other layouts create theirs per unit); "" when
    // done, otherwise the console line of the failure.
    std::string Open();
    // The line naming the first file that could not be written ("" none so far).
    const std::string& Failure() const { return failure_; }
    // Writes one unit; never throws (a failure is kept for Close).
    void Write(size_t unit, UnitOutput& out);
    // Ends the console and closes every file: "" when everything was written, otherwise the
    // line naming the first file that could not be.
    std::string Close();

    // After the last unit written whole: the bytes of every concatenated file by its path, and
    // of the console lines (the end line not counted). A resumed run cuts the files back to them.
    const std::map<std::string, size_t>& KeptBytes() const { return kept_; }
    size_t KeptConsoleBytes() const { return keptConsole_; }

    // The directory of a unit's reports in the per-unit layout.
    static std::string UnitDir(const std::string& outputDir, size_t record, int replicate);
    std::string UnitDirOf(size_t unit) const;

private:
    void WriteConcatenated(UnitOutput& out);
    void WritePerUnit(size_t unit, UnitOutput& out);
    void Fail(const std::string& what);

    ReportLayout layout_;
    std::string outputDir_;
    std::vector<std::string> names_;
    int replicates_;
    size_t sweepRecords_ = 0;  ///< records per design row of a sweep (0: not a sweep)
    std::ostream* console_;
    std::ostream& errors_;
    std::map<std::string, std::FILE*> files_;     ///< concatenated files by their path
    std::map<std::string, std::string> headers_;  ///< run headers of the result files by path
    std::map<std::string, bool> headerWritten_;
    std::string consoleHead_;                     ///< the console's run lines, shown once
    bool consoleStarted_ = false;
    bool resumed_ = false;
    std::map<std::string, size_t> written_;  ///< bytes handed to each concatenated file
    std::map<std::string, size_t> kept_;
    size_t consoleBytes_ = 0;
    size_t keptConsole_ = 0;
    std::string failure_;
};
