// run.json, the record of a run in its output directory: the program's version, the command
// line, the inputs with their SHA-256, the start time and the state of the run, `running` while
// it runs, then `completed`, `failed` or `interrupted` with the exit status and the last year
// written. Each version of the file replaces the previous one whole (written beside it, then
// renamed), so a reader sees one or the other; a run killed outright leaves `running`.
#pragma once

#include <string>
#include <vector>

class RunRecord {
public:
    struct Input {
        std::string role;
        std::string path;
        std::string bytes;
    };

    RunRecord(std::string path, std::vector<std::string> commandLine, const std::vector<Input>& inputs);

    // Writes the record with the state `running`; false with the system's reason in `reason`.
    bool Start(std::string& reason);
    // Writes the end state for the exit status (0 completed, 128 and above interrupted, other
    // failed) with the last plot and year written.
    bool Finish(int exitStatus, int lastPlot, int lastYear, std::string& reason);

    // Adds or replaces a section of the record (`json` a JSON value as text), written with the
    // next Start or Finish (an ensemble's description and the units it left out).
    void Put(const std::string& key, const std::string& json);

    // The status word of an exit status.
    static const char* StatusOf(int exitStatus);

private:
    bool Write(std::string& reason) const;

    std::string path_;
    std::string text_;  ///< the current record, as JSON
};

// The time now, in UTC, as run.json and the database write it: 2026-05-04T10:22:31Z.
std::string UtcNow();
