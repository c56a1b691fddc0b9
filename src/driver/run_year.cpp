// One simulated year of the plot, and the set-up's outputs: each step, then its reports.
#include <cstdio>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "driver/year_run.h"
#include "interventions/intervention_file.h"
#include "management/name_lookup.h"
#include "state/stop_request.h"
#include "text_reports/year_reports.h"

namespace {

// Runs `step`, then `write` its reports: also when the step stops part way, before the stop
// goes on.
template <typename Step, typename Write>
void StepThenWrite(Step&& step, Write&& write)
{
    try {
        step();
    } catch (...) {
        write();
        throw;
    }
    write();
}

void Canopy(ModelState& st, const TextReports& r, bool write, RunRows* rows)
{
    StepThenWrite([&] { st.Canopy(); },
                  [&] {
                      if (!write) return;
                      WriteCanopyReports(r.EchoFile, r.TracerFile, r.ProfileFile, r.LeafAreaFile, st,
                                         st.facts.canopy);
                  });
    if (rows != nullptr && st.logint > 0 && st.kyr % st.logint == 0) rows->LightProfile(st, st.facts.canopy);
}

void StandOutput(ModelState& st, const TextReports& r, bool write, RunRows* rows)
{
    if (write) WriteStandOutput(r.PrintFile, r.TreeListFile, r.SizeClassFile, r.BasalAreaFile, r.lang, st);
    if (rows != nullptr) rows->StandOutput(st);
}

// The intervention file opened for reading from its start: the copy in memory when there is
// one, the file otherwise (a directory counts as a file that cannot be opened).
std::FILE* OpenInterventions(const InterventionSource& src)
{
    if (src.text) {
        // fmemopen refuses a buffer of size 0: an empty copy reads as an empty file.
        if (src.text->empty()) return std::fopen("/dev/null", "r");
        return fmemopen(const_cast<char*>(src.text->data()), src.text->size(), "r");
    }
    std::error_code ec;
    if (std::filesystem::is_directory(src.fileName, ec)) return nullptr;
    return std::fopen(src.fileName.c_str(), "r");
}

// Reads the intervention file from its start and hands every block naming the plot and year
// to the model, record by record as it is read, each with its species matched in the run's
// language: a malformed record stops the run after the records before it applied.
void ApplyInterventions(ModelState& st, const InterventionSource& src, int lang)
{
    st.ThinningStart();
    // Opened read-only: the file is only read, and may be write-protected.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenInterventions(src), &std::fclose);
    if (!file) {
        st.facts.thinning.noFile = true;
        return;
    }
    InterventionFile in(file.get(), src.fileName);
    while (std::optional<ThinHeader> head = in.NextHeader()) {
        stop_request::AbandonYearIfRequested();
        if (head->plot != st.plotnum || head->year != st.kyr) {
            in.SkipBlock(*head);
            continue;
        }
        st.ThinningBlock(*head);
        while (std::optional<ThinRecord> rec = in.NextRecord(*head)) {
            // The command line's copy of the file also matches a name written in UTF-8.
            const int sp = src.text ? SpeciesByNameOrUtf8(rec->name, lang) : SpeciesByName(rec->name, lang);
            st.ThinningRecord(*head, *rec, sp);
        }
        st.ThinningBlockEnd();
    }
}

void Thinning(ModelState& st, const TextReports& r, RunRows* rows, std::istream* input, InterventionSource& src)
{
    StepThenWrite([&] { ApplyInterventions(st, src, r.lang); },
                  [&] { WriteThinningLines(r.console, r.TempOutFile, st.facts.thinning); });
    if (st.facts.thinning.noFile) {
        // clang-format off
        r.Say("\n Problem to open the file (Thinning.txt). \n You can :\n - Place one into the working directory and then press <RETURN>.\n - Press <CTRL+C> to exit. \n");
        // clang-format on
        // The line typed at the prompt names the file to try at the next call; an empty line
        // or the end of the input keeps the name.
        std::string answer;
        if (input != nullptr && std::getline(*input, answer)) {
            if (!answer.empty() && answer.back() == '\r') answer.pop_back();  // a line ended by CR LF
            if (!answer.empty()) src.fileName = answer;
        }
    }
    if (rows != nullptr) rows->Thinning(st, st.facts.thinning);
}

void Management(ModelState& st, const TextReports& r, bool write, RunRows* rows)
{
    st.Management();
    if (write) WriteManagementLines(r.console, st, st.facts.management);
    if (rows != nullptr) {
        for (const RuleFacts& rule : st.facts.management) rows->Rule(st, rule);
    }
}

}  // namespace

void WriteRandomTrace(ModelState& st, const TextReports& r)
{
    if (st.randomTrace.empty()) return;
    if (r.TempOutFile != nullptr) std::fwrite(st.randomTrace.data(), 1, st.randomTrace.size(), r.TempOutFile);
    st.randomTrace.clear();
}

void RunStep(ModelState& st, YearStep step, const YearOutputs& out)
{
    // The random stream's trace of the step goes out first: no step writes TempOut.txt but
    // Thinning, which draws nothing.
    struct TraceOut {
        ModelState& st;
        const TextReports& r;
        bool write;
        ~TraceOut()
        {
            if (write) {
                WriteRandomTrace(st, r);
            } else {
                st.randomTrace.clear();
            }
        }
    } trace{st, out.reports, out.writeReports};
    YearFacts& f = st.facts;
    const TextReports& r = out.reports;
    RunRows* const rows = out.rows;
    const bool w = out.writeReports;
    switch (step) {
    case YearStep::climate:
        st.Climate();
        if (w) WriteClimateLog(r.LogFile, st, f.climate);
        if (rows != nullptr) rows->Climate(st, f.climate);
        break;
    case YearStep::mortality:
        st.Mortality();
        if (w) WriteMortalityLog(r.LogFile, r.NdeadFile, st, f.mortality);
        if (rows != nullptr) rows->Mortality(st, f.mortality);
        break;
    case YearStep::growth:
        StepThenWrite([&] { st.Growth(); },
                      [&] {
                          if (w) WriteGrowthTrace(r.LogFile, r.LogExcelFile, st, f.growth);
                      });
        break;
    case YearStep::regeneration:
        StepThenWrite([&] { st.Regeneration(); },
                      [&] {
                          if (w) WriteRegenerationLines(r.EchoFile, r.LogFile, r.RegenFile, st, f.regeneration);
                      });
        if (rows != nullptr) rows->Regeneration(st, f.regeneration);
        break;
    case YearStep::canopy: Canopy(st, r, w, rows); break;
    case YearStep::stand_output: StandOutput(st, r, w, rows); break;
    case YearStep::stand_summary:
        if (w) WriteStandSummary(r.PunchFile, st);
        break;
    case YearStep::thinning:
        if (out.interventions != nullptr) Thinning(st, r, rows, out.input, *out.interventions);
        break;
    case YearStep::management: Management(st, r, w, rows); break;
    }
}

void RunSetUpYear(ModelState& st, const YearOutputs& out)
{
    st.kyr = 0;
    st.facts.Clear();
    if (out.interventions != nullptr && out.interventions->Named()) RunStep(st, YearStep::thinning, out);
    if (!st.managementPlan.rules.empty()) RunStep(st, YearStep::management, out);
    RunStep(st, YearStep::canopy, out);
    RunStep(st, YearStep::stand_output, out);
}

// The order is part of the model: Canopy runs last so that next year's Growth and Regeneration,
// and this year's reports, see the new light profile; the outputs of a year show the stand
// before that year's interventions.
void RunYear(ModelState& st, const YearOutputs& out)
{
    st.facts.Clear();
    RunStep(st, YearStep::climate, out);       // weather, soil water, DegdFact and DroughtFact per species
    RunStep(st, YearStep::mortality, out);     // stress and chance deaths; freed positions are stacked
    RunStep(st, YearStep::growth, out);        // diameter increment under light, climate and fertility
    RunStep(st, YearStep::regeneration, out);  // new stems from ground light and seed, in freed cells first
    RunStep(st, YearStep::canopy, out);        // crowns, leaf-area and light profile, NutriFact
    if (st.kyr % st.outint == 0) RunStep(st, YearStep::stand_output, out);
    if (st.kyr % st.outint == 0) RunStep(st, YearStep::stand_summary, out);
    if (out.interventions != nullptr && out.interventions->Named()) RunStep(st, YearStep::thinning, out);
    if (!st.managementPlan.rules.empty()) RunStep(st, YearStep::management, out);
}
