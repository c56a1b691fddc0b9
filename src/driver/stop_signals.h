// SIGINT and SIGTERM as a stop request (see state/stop_request.h) for the lifetime of an
// object, the previous handlers restored afterwards. A program that runs several sessions at
// once installs it once around them all.
#pragma once

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "state/stop_request.h"

// Set while a program reads its answers from standard input: a stop then also closes it, so that
// a read about to wait for input (the signal came just before it) returns at once as well.
inline std::atomic<bool> closeInputOnStop{false};

// A signal handler can only set a flag (and close a descriptor); the run's loops look at the flag.
extern "C" inline void OnStopSignal(int sig)
{
    stop_request::Request(sig);
    if (closeInputOnStop.load(std::memory_order_relaxed)) close(STDIN_FILENO);
}

class StopSignals {
public:
    StopSignals()
    {
        stop_request::Clear();
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        // No SA_RESTART: a read waiting for input returns, so that a prompt is left at once.
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// SIGXFSZ ignored for the lifetime of an object: a write past the file size limit (ulimit -f)
// then fails with EFBIG and is reported like a full disk, instead of the signal ending the
// program with nothing recorded.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        struct sigaction sa {};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGXFSZ, &sa, &old_);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &old_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction old_ {};
};
