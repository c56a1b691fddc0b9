// run.json, the record of a run in its output directory: the run's identifier (the database's
// run_id), the program's version with the commit, compiler and C library of its build, the
// command line, the inputs with their SHA-256, the language, random generator and seed, the
// tables and every output, the start time and the state of the run, `running` while it runs,
// then `completed`, `failed` or `interrupted` with the exit status and the last record and
// year written. Each version of the file replaces the previous one whole (written beside it,
// then renamed), so a reader sees one or the other; a run killed outright leaves `running`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/output_guard.h"
#include "state/model_state.h"

struct RunOptions;

class RunRecord {
public:
    struct Input {
        std::string role;
        std::string path;
        std::string bytes;
    };

    // What the run makes of its options: the generator and seed of its random streams, whether
    // its database holds the ensemble's summaries, and every file it writes.
    struct Description {
        std::string rng = "ran2";
        std::uint64_t seed = kRan2Seed;
        bool ensembleTables = false;
        std::vector<RunFile> outputs;
    };

    // A new run: a new identifier, the time now.
    RunRecord(std::string path, std::vector<std::string> commandLine, const std::vector<Input>& inputs);

    // The identifier, 32 hexadecimal digits, which the database and CSV files carry too.
    const std::string& RunId() const { return runId_; }
    // A resumed run goes on under the identifier of the run it resumes.
    void ContinueRun(const std::string& runId);

    // Adds the language, generator and seed, tables, tree interval and outputs (the text
    // reports in `description`, the database and CSV directory from `options`).
    void Describe(const RunOptions& options, const Description& description);

    // Writes the record with the state `running`; false with the system's reason in `reason`.
    bool Start(std::string& reason);
    // Writes the end state for the exit status (0 completed, 128 and above interrupted, other
    // failed) with the last record set up (its position in the run file and its plot number)
    // and its last year written (0: its set-up); a plot number of 0: none was set up.
    bool Finish(int exitStatus, int lastRecord, int lastPlot, int lastYear, std::string& reason);
    // The same without the record's position: a run whose units end in any order (an
    // ensemble, which lists them) or that stopped before its first record.
    bool Finish(int exitStatus, int lastPlot, int lastYear, std::string& reason)
    {
        return Finish(exitStatus, 0, lastPlot, lastYear, reason);
    }

    // Adds or replaces a section of the record (`json` a JSON value as text), written with the
    // next Start or Finish (an ensemble's description and the units it left out).
    void Put(const std::string& key, const std::string& json);

    // The status word of an exit status.
    static const char* StatusOf(int exitStatus);

private:
    bool Write(std::string& reason) const;

    std::string path_;
    std::string runId_;
    std::string text_;  ///< the current record, as JSON
};

// The time now, in UTC, as run.json and the database write it: 2026-05-04T10:22:31Z.
std::string UtcNow();

// The compiler that built the program and the C library it runs on ("unknown" where these
// cannot be told), as run.json names them.
std::string CompilerName();
std::string CLibraryName();
