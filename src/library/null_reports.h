// TEMPORARY, until the steps no longer write the text reports themselves: every report handle
// of a library-driven state points at one stream that accepts and drops every byte, so that a
// Simulation writes no file and opens none. When the reports are written from the year's facts
// by the run control instead, this goes and the state has no handle to fill.
#pragma once

#include <cstdio>

#include "state/model_state.h"

class NullReports {
public:
    NullReports();
    ~NullReports();
    NullReports(const NullReports&) = delete;
    NullReports& operator=(const NullReports&) = delete;

    // Points every report handle of `st` at the sink.
    void Attach(ModelState& st) const;

private:
    std::FILE* sink_ = nullptr;
};
