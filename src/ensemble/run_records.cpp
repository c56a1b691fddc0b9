// Finding the records of a run file: the model's own reader reads them one after the other
// into a throwaway state, and the file position after each record marks where the next one
// begins. Reading is all that happens; no year is simulated.
#include "ensemble/run_records.h"

#include <cstdio>
#include <memory>

#include "driver/run_session.h"
#include "state/input_error.h"
#include "state/model_state.h"
#include "text_reports/text_reports.h"
#include "state/stop_request.h"

namespace {

// The reports of the throwaway state: written to and forgotten.
constexpr std::FILE* TextReports::*kReports[] = {
    &TextReports::EchoFile,     &TextReports::TracerFile,  &TextReports::PunchFile,     &TextReports::PrintFile,
    &TextReports::ProfileFile,  &TextReports::LogFile,     &TextReports::LogExcelFile,  &TextReports::LeafAreaFile,
    &TextReports::RegenFile,    &TextReports::TempOutFile, &TextReports::TreeListFile,  &TextReports::NdeadFile,
    &TextReports::BasalAreaFile, &TextReports::SizeClassFile, &TextReports::PlotListFile, &TextReports::PlotNoteFile,
};

void CloseAll(ModelState& st, TextReports& reports)
{
    for (auto handle : kReports) {
        if (reports.*handle != nullptr) std::fclose(reports.*handle);
        reports.*handle = nullptr;
    }
    if (st.runfile != nullptr) std::fclose(st.runfile);
    st.runfile = nullptr;
}

}  // namespace

std::string RunRecords::TextOf(size_t k) const
{
    return std::string(static_cast<size_t>(firstLines[k] - 1), '\n') + records[k] + tail;
}

RunRecords SplitRecords(const std::string& text, const std::string& runFileName)
{
    RunRecords out;
    auto state = std::make_unique<ModelState>();
    ModelState& st = *state;
    st.LayerStep = 0.2;
    st.ExtCoef = 0.4;
    st.SpecEndCode = -999;
    st.lang = 1;
    st.RunFileName = runFileName;
    st.runfile = text.empty() ? std::fopen("/dev/null", "r")
                              : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    TextReports reports;
    for (auto handle : kReports) reports.*handle = std::fopen("/dev/null", "w");
    st.runline = 1;
    long start = 0;
    int startLine = 1;
    try {
        while (true) {
            st.ngaps = 0;
            st.ReadPlot(reports);
            st.randomTrace.clear();
            if (st.stoprun == 1) {
                if (st.nmax > kMaxTrees) out.failure = TooLargeMessage(st);
                break;
            }
            const int c = std::fgetc(st.runfile);
            if (c == '\n') ++st.runline;
            const long end = c == EOF ? static_cast<long>(text.size()) : std::ftell(st.runfile);
            out.records.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
            out.firstLines.push_back(startLine);
            out.years.push_back(st.nyears);
            out.plotAreas.push_back(st.PlotArea);
            out.reach.push_back(ReachOf(st));
            start = end;
            startLine = st.runline;
            if (c == EOF) break;
        }
        out.tail = text.substr(static_cast<size_t>(start));
    } catch (const InputError& e) {
        out.failure = "\n Error in run file, line " + std::to_string(e.line) + ": " + e.sentence;
    } catch (const RunFailure& e) {
        out.failure = e.message.empty() ? "\n Error in run file " + runFileName : e.message;
    } catch (const stop_request::YearAbandoned&) {
        out.failure = "\n Run interrupted while the records were read";
        out.interrupted = true;
    }
    CloseAll(st, reports);
    return out;
}
