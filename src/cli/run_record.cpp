/*
 * Keeps the run's record as JSON text in memory and puts it on disk through Write. The constructor
 * hashes the inputs and fills text_ with the `running` state, Start writes it, and Finish parses
 * it back, sets the end fields and writes again. Put changes text_ alone, so a section added after
 * Start reaches the disk with Finish.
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

#include "cli/sha256.h"

#ifndef QUARN_VERSION
#define QUARN_VERSION "unknown"
#endif

namespace {

}  // namespace

std::string UtcNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

RunRecord::RunRecord(std::string path, std::vector<std::string> commandLine, const std::vector<Input>& inputs)
    : path_(std::move(path))
{
    nlohmann::json json;
    json["program"] = "quarn";
    json["version"] = QUARN_VERSION;
    json["command_line"] = commandLine;
    std::error_code ec;
    json["working_directory"] = std::filesystem::current_path(ec).string();
    json["inputs"] = nlohmann::json::array();
    for (const Input& in : inputs) {
        json["inputs"].push_back({{"role", in.role}, {"path", in.path}, {"sha256", Sha256Hex(in.bytes)}});
    }
    json["started"] = UtcNow();
    json["status"] = "running";
    json["exit_status"] = nullptr;
    json["last_plot"] = nullptr;
    json["last_year"] = nullptr;
    // Paths and arguments may hold bytes that are not UTF-8; `replace` substitutes them where dump
    // would otherwise throw.
    text_ = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

const char* RunRecord::StatusOf(int exitStatus)
{
    if (exitStatus == 0) return "completed";
    return exitStatus >= 128 ? "interrupted" : "failed";
}

bool RunRecord::Start(std::string& reason) { return Write(reason); }

void RunRecord::Put(const std::string& key, const std::string& json)
{
    nlohmann::json record = nlohmann::json::parse(text_);
    // Malformed `json` throws here, before text_ is touched.
    record[key] = nlohmann::json::parse(json);
    text_ = record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool RunRecord::Finish(int exitStatus, int lastPlot, int lastYear, std::string& reason)
{
    nlohmann::json json = nlohmann::json::parse(text_);
    json["status"] = StatusOf(exitStatus);
    json["exit_status"] = exitStatus;
    json["finished"] = UtcNow();
    // With lastPlot 0, as when the run ends before its first plot, both fields keep the
    // constructor's null.
    if (lastPlot > 0) {
        json["last_plot"] = lastPlot;
        json["last_year"] = lastYear;
    }
    text_ = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return Write(reason);
}

bool RunRecord::Write(std::string& reason) const
{
    // Made beside the target so that the rename stays within one file system; mkstemp creates it
    // with mode 0600, hence the fchmod.
    std::string tmp = path_ + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    size_t done = 0;
    while (done < text_.size()) {
        const ssize_t n = ::write(fd, text_.data() + done, text_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            reason = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data is synced before the rename, so the final name never takes over a half-stored file;
    // a failure before the rename leaves the previous record in place.
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), path_.c_str()) != 0) {
        reason = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}
