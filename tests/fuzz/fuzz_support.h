// Shared by the fuzz targets: one record reused across inputs (allocating and zeroing tens of
// megabytes per input would make fuzzing crawl), with every report going to /dev/null unless a
// target points them elsewhere.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>

#include "state/model_state.h"

// Points every report of the record at `sink`.
inline void SendReportsTo(ModelState& st, std::FILE* sink)
{
    for (auto handle : {&ModelState::EchoFile, &ModelState::TracerFile, &ModelState::PunchFile,
                        &ModelState::PrintFile, &ModelState::ProfileFile, &ModelState::LogFile,
                        &ModelState::LogExcelFile, &ModelState::LeafAreaFile, &ModelState::RegenFile,
                        &ModelState::TempOutFile, &ModelState::TreeListFile, &ModelState::NdeadFile,
                        &ModelState::BasalAreaFile, &ModelState::SizeClassFile, &ModelState::PlotListFile,
                        &ModelState::PlotNoteFile}) {
        st.*handle = sink;
    }
}

inline ModelState& FuzzState()
{
    static std::unique_ptr<ModelState> st = [] {
        auto made = std::make_unique<ModelState>();
        SendReportsTo(*made, std::fopen("/dev/null", "w"));
        return made;
    }();
    ModelState& s = *st;
    s.LayerStep = 0.2;
    s.ExtCoef = 0.4;
    s.SpecEndCode = -999;
    s.thinflag = -999;
    s.lang = 1;
    s.stoprun = 0;
    s.ngaps = 0;
    s.console = nullptr;
    s.input = nullptr;
    return s;
}
