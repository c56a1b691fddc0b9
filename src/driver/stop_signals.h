// SIGINT and SIGTERM as a stop request (see state/stop_request.h) for the lifetime of an
// object, the previous handlers restored afterwards. A program that runs several sessions at
// once installs it once around them all.
#pragma once

#include <csignal>

#include "state/stop_request.h"

// A signal handler can only set a flag; the run's loops look at it.
extern "C" inline void OnStopSignal(int sig) { stop_request::Request(sig); }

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
