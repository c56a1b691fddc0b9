// The advisory lock of an output directory: one run at a time writes into it. The lock is a
// flock on the file .quarn-lock in the directory, released when the run ends or dies.
#pragma once

#include <string>

class RunLock {
public:
    RunLock() = default;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    ~RunLock();

    // Takes the lock of `dir` ("" for the working directory); false with the line to show in
    // `problem` when another run holds it or the lock file cannot be made.
    bool Take(const std::string& dir, const std::string& prefix, std::string& problem);

private:
    int fd_ = -1;
};
