// Shared by the fuzz targets: one record reused across inputs (allocating and zeroing tens of
// megabytes per input would make fuzzing crawl), with every report going to /dev/null unless a
// target points them elsewhere.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>

#include "driver/year_run.h"
#include "state/model_state.h"
#include "text_reports/text_reports.h"

// The reports and the intervention file of the one record, and the outputs of its steps.
inline TextReports& Reports(const ModelState& /*st*/)
{
    static TextReports reports;
    return reports;
}
inline InterventionSource& Interventions(const ModelState& /*st*/)
{
    static InterventionSource interventions;
    return interventions;
}
inline YearOutputs Outputs(const ModelState& st) { return YearOutputs{Reports(st), nullptr, nullptr, &Interventions(st)}; }

// Points every report of the record at `sink`.
inline void SendReportsTo(ModelState& st, std::FILE* sink)
{
    for (auto handle : {&TextReports::EchoFile, &TextReports::TracerFile, &TextReports::PunchFile,
                        &TextReports::PrintFile, &TextReports::ProfileFile, &TextReports::LogFile,
                        &TextReports::LogExcelFile, &TextReports::LeafAreaFile, &TextReports::RegenFile,
                        &TextReports::TempOutFile, &TextReports::TreeListFile, &TextReports::NdeadFile,
                        &TextReports::BasalAreaFile, &TextReports::SizeClassFile, &TextReports::PlotListFile,
                        &TextReports::PlotNoteFile}) {
        Reports(st).*handle = sink;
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
    Interventions(s) = InterventionSource{};
    s.stoprun = 0;
    s.ngaps = 0;
    return s;
}
