/*
 * Keeps a JSON account of one run: what built the program, the inputs with their hashes, the
 * outputs and how the run ended. The document lives in memory as text; the constructor fills it
 * with the status "running", and later changes parse that text, set keys and dump it again. Start
 * and Finish put it on disk, so whatever the first version on disk should show has to be set
 * before Start. Each write replaces the file as a whole through a temporary one, so a reader finds
 * either the previous record or the new one.
 */
#include "cli/run_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#ifdef __GLIBC__
#include <gnu/libc-version.h>
#endif

#include "build_commit.h"
#include "cli/command_line.h"
#include "cli/sha256.h"
#include "export/schema.h"

#ifndef QUARN_VERSION
#define QUARN_VERSION "unknown"
#endif

namespace {

// Paths and command-line words may hold bytes that are not UTF-8. The replace handler substitutes
// them where the default one would throw, so the text can be parsed again later.
std::string Dump(const nlohmann::json& json)
{
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// An identifier no other run shares: the time to the clock's tick, the process and the
// command line, hashed.
std::string NewRunId(const std::vector<std::string>& commandLine)
{
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    std::string seed = UtcNow() + " " + std::to_string(ticks) + " " + std::to_string(getpid());
    for (const std::string& word : commandLine) seed += " " + word;
    // The first 32 hexadecimal digits keep 128 bits of the hash.
    return Sha256Hex(seed).substr(0, 32);
}

}  // namespace

// Whole seconds in UTC. The result has 20 characters, which with the closing null fits the buffer
// of 32.
std::string UtcNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Clang defines __GNUC__ as well, so it has to be tested first or it would be reported as g++.
std::string CompilerName()
{
#if defined(__clang__)
    return "clang++ " __clang_version__;
#elif defined(__GNUC__)
    return "g++ " __VERSION__;
#else
    return "unknown";
#endif
}

std::string CLibraryName()
{
#ifdef __GLIBC__
    // This asks the library loaded at run time, which can be newer than the one the program was
    // built against.
    return std::string("glibc ") + gnu_get_libc_version();
#else
    return "unknown";
#endif
}

// Nothing is written to disk here. The hashes are taken from the bytes handed in, not by reading
// the files again, so they describe what the caller holds even if a file changes meanwhile.
RunRecord::RunRecord(std::string path, std::vector<std::string> commandLine, const std::vector<Input>& inputs)
    : path_(std::move(path)), runId_(NewRunId(commandLine))
{
    nlohmann::json json;
    json["program"] = "quarn";
    json["run_id"] = runId_;
    json["version"] = QUARN_VERSION;
    json["commit"] = QUARN_COMMIT;
    json["compiler"] = CompilerName();
    json["c_library"] = CLibraryName();
    json["command_line"] = commandLine;
    std::error_code ec;
    // With the error code passed, a working directory that cannot be determined gives an empty
    // string instead of an exception.
    json["working_directory"] = std::filesystem::current_path(ec).string();
    json["inputs"] = nlohmann::json::array();
    for (const Input& in : inputs) {
        json["inputs"].push_back({{"role", in.role}, {"path", in.path}, {"sha256", Sha256Hex(in.bytes)}});
    }
    json["started"] = UtcNow();
    json["status"] = "running";
    // These keys exist as null from the start; those still null after Finish mean that no such
    // plot or year was reported. "finished" is added only by Finish.
    json["exit_status"] = nullptr;
    json["last_record"] = nullptr;
    json["last_plot"] = nullptr;
    json["last_year"] = nullptr;
    text_ = Dump(json);
}

void RunRecord::Describe(const RunOptions& options, const Description& description)
{
    nlohmann::json json = nlohmann::json::parse(text_);
    json["language"] = options.lang == 2 ? "fr" : "en";
    json["rng"] = description.rng;
    json["seed"] = description.seed;
    // The tables filled: those asked for (every one by default, the run table always).
    nlohmann::json tables = nlohmann::json::array();
    const ExportOptions& exports = options.exports;
    if (exports.Requested()) {
        for (const TableSchema& t : Tables()) {
            // With no table names given, every table is taken except the ensemble ones, which need
            // `ensembleTables`. With names given, only those and the run table are taken, and an
            // ensemble table can then be named outright.
            bool chosen = t.table == Table::run ||
                          (exports.tables.empty() && (!EnsembleOnly(t.table) || description.ensembleTables));
            for (const std::string& name : exports.tables) chosen = chosen || name == t.name;
            if (chosen) tables.push_back(t.name);
        }
    }
    json["tables"] = tables;
    json["tree_every"] = exports.treeEvery;
    nlohmann::json outputs = nlohmann::json::array();
    for (const RunFile& f : description.outputs) outputs.push_back({{"role", f.role}, {"path", ShownPath(f.path)}});
    if (!exports.sqlite.empty()) outputs.push_back({{"role", "database"}, {"path", ShownPath(exports.sqlite)}});
    if (!exports.csvDir.empty()) outputs.push_back({{"role", "CSV directory"}, {"path", ShownPath(exports.csvDir)}});
    json["outputs"] = outputs;
    text_ = Dump(json);
}

// Follows the shell convention of 128 plus the signal number: 130, from SIGINT (2), is
// "interrupted", while 1 is "failed".
const char* RunRecord::StatusOf(int exitStatus)
{
    if (exitStatus == 0) return "completed";
    return exitStatus >= 128 ? "interrupted" : "failed";
}

bool RunRecord::Start(std::string& reason) { return Write(reason); }

// The member and the document both carry the identifier, so they are changed together.
void RunRecord::ContinueRun(const std::string& runId)
{
    runId_ = runId;
    Put("run_id", nlohmann::json(runId).dump());
}

// `json` is JSON text, not a plain value: a string must arrive with its quotes, as dump() makes
// it. Text that does not parse throws.
void RunRecord::Put(const std::string& key, const std::string& json)
{
    nlohmann::json record = nlohmann::json::parse(text_);
    record[key] = nlohmann::json::parse(json);
    text_ = Dump(record);
}

bool RunRecord::Finish(int exitStatus, int lastRecord, int lastPlot, int lastYear, std::string& reason)
{
    nlohmann::json json = nlohmann::json::parse(text_);
    json["status"] = StatusOf(exitStatus);
    json["exit_status"] = exitStatus;
    json["finished"] = UtcNow();
    // A run that ended before any plot passes 0, and the last_ keys stay null. A plot without a
    // record number leaves just last_record null.
    if (lastPlot > 0) {
        if (lastRecord > 0) json["last_record"] = lastRecord;
        json["last_plot"] = lastPlot;
        json["last_year"] = lastYear;
    }
    text_ = Dump(json);
    return Write(reason);
}

bool RunRecord::Write(std::string& reason) const
{
    // The temporary file stands beside the target because rename replaces a file in one step only
    // within one file system. mkstemp writes the real name into `tmp` and creates the file for its
    // owner alone, hence the wider mode set next.
    std::string tmp = path_ + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    size_t done = 0;
    while (done < text_.size()) {
        // write may take only part of the text, so the loop goes on from `done`; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, text_.data() + done, text_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk.
            reason = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The order matters: the data is flushed to disk before the rename makes it visible, so the
    // record's name does not come to stand for a half-written file. On failure the previous record
    // stays in place.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), path_.c_str()) != 0) {
        reason = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}
