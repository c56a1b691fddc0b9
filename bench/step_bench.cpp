// Time of each yearly step on two fixed stands: 400 m2 of bare ground grown for 30 years (about
// 120 trees) and 1 ha of bare ground grown for 20 years (about 2800 trees), from the run files
// of bench/. Each stand is grown
// once by a real run; every timed call then works on a fresh copy of it (the copy is not timed),
// except Climate, which touches no tree. The reports of the copies go to /dev/null. The steps
// whose per-tree work is shared out over threads (Growth, Canopy, and the whole year) run on the
// 1 ha stand with --threads 2, 4 and 8 as well.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run_session.h"
#include "driver/year_run.h"
#include "text_reports/year_reports.h"
#include "text_reports/line_writer.h"
#include "state/model_state.h"
#include "threads/tree_pool.h"

namespace {

std::string ReadBenchFile(const std::string& name)
{
    std::ifstream in(std::string(QUARN_BENCH_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The run file with the second line (the control line) replaced.
std::string WithControlLine(const std::string& run, const std::string& control)
{
    const size_t a = run.find('\n') + 1;
    const size_t b = run.find('\n', a);
    return run.substr(0, a) + control + run.substr(b);
}

struct Scratch {
    std::string dir;
    Scratch()
    {
        char name[] = "/tmp/quarn-bench-XXXXXX";
        dir = mkdtemp(name);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

// The state after the last year of the run file's first record, its reports pointed at
// /dev/null and its intervention file at `thinFile`.
std::unique_ptr<ModelState> GrownStand(const std::string& runText, std::FILE* devnull)
{
    Scratch scratch;
    RunSession session;
    session.lang = 1;
    const std::string names[] = {"bench.run", "trees.txt", "basal_area.txt", "size_classes.txt",
                                 "plots.txt", "notes.txt", "######"};
    size_t next = 0;
    session.nextName = [&]() { return next < std::size(names) ? names[next++] : std::string(); };
    session.waitForReturn = [] {};
    session.runFileText = runText;
    session.outputDir = scratch.dir;
    std::unique_ptr<ModelState> kept;
    session.onYear = [&](const ModelState& s) {
        if (s.kyr == s.nyears && !kept) kept = std::make_unique<ModelState>(s);
    };
    session.Run();
    (void)devnull;
    // The year after the grown ones: an output year (every 10), not a trace year (every 50).
    kept->kyr = kept->nyears + 10;
    kept->nyears = kept->kyr + 1;
    return kept;
}

struct Stands {
    std::FILE* devnull = std::fopen("/dev/null", "w");
    Scratch scratch;
    std::unique_ptr<ModelState> small;  // 400 m2
    std::unique_ptr<ModelState> large;  // 1 ha
    std::string thinFile;
    Stands()
    {
        small = GrownStand(WithControlLine(ReadBenchFile("bare_400m2.run"), "101 0 0 30 10 50 0"), devnull);
        large = GrownStand(WithControlLine(ReadBenchFile("bare_1ha.run"), "101 0 0 20 10 50 0"), devnull);
        // A selection cut of sugar maple and beech in the year after the grown ones.
        thinFile = scratch.dir + "/thinning.txt";
        std::ofstream(thinFile) << "Bench_cut 1 " << large->kyr
                                << "\nSugar_maple 30 2 1 20 100\nBeech 50 0 0 0 0\nzzz\n";
        interventions.fileName = thinFile;
    }
    // Every report on /dev/null, no console.
    TextReports reports = [this] {
        TextReports r;
        for (std::FILE* TextReports::*f :
             {&TextReports::EchoFile, &TextReports::TracerFile, &TextReports::PunchFile, &TextReports::PrintFile,
              &TextReports::ProfileFile, &TextReports::LogFile, &TextReports::LogExcelFile,
              &TextReports::LeafAreaFile, &TextReports::RegenFile, &TextReports::TempOutFile,
              &TextReports::TreeListFile, &TextReports::NdeadFile, &TextReports::BasalAreaFile,
              &TextReports::SizeClassFile, &TextReports::PlotListFile, &TextReports::PlotNoteFile}) {
            r.*f = devnull;
        }
        return r;
    }();
    InterventionSource interventions;  // set up in the constructor
    const YearOutputs outputs{reports, nullptr, nullptr, &interventions};
    ~Stands() { std::fclose(devnull); }
};

using Step = void (*)(ModelState&, const YearOutputs&);

// Times one call of `step` per iteration, each on a fresh copy of the stand, on `threads`
// threads.
void OnCopies(benchmark::State& state, const ModelState& stand, const YearOutputs& reports, Step step, int threads = 1)
{
    TreePool pool(threads);
    auto work = std::make_unique<ModelState>(stand);
    for (auto _ : state) {
        state.PauseTiming();
        *work = stand;
        work->pool = &pool;
        state.ResumeTiming();
        step(*work, reports);
        benchmark::ClobberMemory();
    }
    state.counters["trees"] = stand.ntrees;
}

// Climate touches no tree: it runs again and again on one copy.
void Repeated(benchmark::State& state, const ModelState& stand, const YearOutputs& reports, Step step)
{
    auto work = std::make_unique<ModelState>(stand);
    for (auto _ : state) step(*work, reports);
    state.counters["trees"] = stand.ntrees;
}

// Growth alone, call after call on one copy of a stand: before each call (untimed) the trees
// get back the stand's diameters and slow-growth counters, so every call grows the same trees
// without the copy of the whole state. Counts the light samples of a call, every layer step
// from each crown's base up to its top.
void GrowthOnStand(benchmark::State& state, const ModelState& stand, int threads = 1)
{
    TreePool pool(threads);
    auto work = std::make_unique<ModelState>(stand);
    work->pool = &pool;
    for (auto _ : state) {
        state.PauseTiming();
        work->dbh = stand.dbh;
        work->nogro = stand.nogro;
        state.ResumeTiming();
        work->Growth();
        benchmark::ClobberMemory();
    }
    long samples = 0;
    for (int it = 1; it <= stand.ntrees; ++it) {
        const int s = stand.TreeSpec[it];
        const double D = stand.dbh[it];
        const double H = (stand.HtB2[s] * D + 137 - stand.HtShape[s] * stand.HtB3[s] * (D * D)) / 100;
        double z = stand.CrownBase[it];
        do {
            z = z + stand.LayerStep;
            ++samples;
        } while (z <= H);
    }
    state.counters["trees"] = stand.ntrees;
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(samples),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// The formatter alone: one tree-list row of the stand output (16 conversions) per iteration,
// with the values of the 1 ha stand's trees in turn, written to /dev/null line by line; and the
// same row by std::snprintf, for scale.
void FormatTreeRows(benchmark::State& state, const ModelState& st, std::FILE* devnull)
{
    LineWriter row(devnull);
    int it = 1;
    for (auto _ : state) {
        const double d = st.dbh[it];
        row.Add("\n %4d", st.kyr);
        row.Add("\t %s", st.plotname.c_str());
        row.Add("\t %4d", st.plotnum);
        row.Add("\t %6.1lf", st.PlotArea);
        row.Add("\t %4d", st.TreeID[it]);
        row.Add("\t %4d", st.TreeSpec[it]);
        row.Add("\t %s", "Acer_saccharum");
        row.Add("\t %6.1lf", d);
        row.Add("\t %6.1lf", d * 0.8 + 1.37);
        row.Add("\t %6.2lf", st.CrownBase[it]);
        row.Add("\t %6.2lf", st.CrownLength[it]);
        row.Add("\t %6.2lf", st.CrownWidth[it]);
        row.Add("\t %6.2lf", st.CrownLength[it] / (d * 0.8 + 1.37));
        row.Add("\t %6.2lf", st.CrownWidth[it] * 0.5);
        row.Add("\t %6.2lf", st.X_pos[it]);
        row.Add("\t %6.2lf", st.Y_pos[it]);
        row.Write();
        it = it < st.ntrees ? it + 1 : 1;
    }
    state.SetItemsProcessed(state.iterations() * 16);
}

void SnprintfTreeRows(benchmark::State& state, const ModelState& st, std::FILE* devnull)
{
    char line[512];
    int it = 1;
    for (auto _ : state) {
        const double d = st.dbh[it];
        const int n = std::snprintf(
            line, sizeof line,
            "\n %4d\t %s\t %4d\t %6.1lf\t %4d\t %4d\t %s\t %6.1lf\t %6.1lf\t %6.2lf\t %6.2lf\t %6.2lf\t "
            "%6.2lf"
            "\t %6.2lf\t %6.2lf\t %6.2lf",
            st.kyr, st.plotname.c_str(), st.plotnum, st.PlotArea, st.TreeID[it], st.TreeSpec[it],
            "Acer_saccharum", d, d * 0.8 + 1.37, st.CrownBase[it], st.CrownLength[it], st.CrownWidth[it],
            st.CrownLength[it] / (d * 0.8 + 1.37), st.CrownWidth[it] * 0.5, st.X_pos[it], st.Y_pos[it]);
        std::fwrite(line, 1, static_cast<size_t>(n), devnull);
        it = it < st.ntrees ? it + 1 : 1;
    }
    state.SetItemsProcessed(state.iterations() * 16);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const Stands stands;
    const struct {
        const char* name;
        Step step;
    } steps[] = {
        {"Climate", [](ModelState& s, const YearOutputs&) { s.Climate(); }},
        {"Mortality", [](ModelState& s, const YearOutputs&) { s.Mortality(); }},
        {"Growth", [](ModelState& s, const YearOutputs&) { s.Growth(); }},
        {"Regeneration", [](ModelState& s, const YearOutputs&) { s.Regeneration(); }},
        {"Canopy", [](ModelState& s, const YearOutputs&) { s.Canopy(); }},
        {"StandOutput",
         [](ModelState& s, const YearOutputs& o) {
             const TextReports& r = o.reports;
             WriteStandOutput(r.PrintFile, r.TreeListFile, r.SizeClassFile, r.BasalAreaFile, r.lang, s);
         }},
        {"StandSummary", [](ModelState& s, const YearOutputs& o) { WriteStandSummary(o.reports.PunchFile, s); }},
        {"Thinning", [](ModelState& s, const YearOutputs& o) { RunStep(s, YearStep::thinning, o); }},
        {"RunYear", [](ModelState& s, const YearOutputs& o) { RunYear(s, o); }},
    };
    // The copied state is large, so the copying steps run a fixed number of times rather than
    // for a fixed time.
    constexpr int kCopies = 40;
    for (const auto& s : steps) {
        for (const auto& [label, stand] :
             {std::pair{"400m2", stands.small.get()}, std::pair{"1ha", stands.large.get()}}) {
            const std::string name = std::string(s.name) + "/" + label;
            const Step step = s.step;
            const ModelState& st = *stand;
            if (std::string(s.name) == "Climate") {
                benchmark::RegisterBenchmark(
                    name.c_str(), [&st, &stands, step](benchmark::State& state) { Repeated(state, st, stands.outputs, step); });
            } else {
                benchmark::RegisterBenchmark(
                    name.c_str(), [&st, &stands, step](benchmark::State& state) { OnCopies(state, st, stands.outputs, step); })
                    ->Iterations(kCopies)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    // The steps split over threads, on the 1 ha stand.
    for (const auto& s : steps) {
        const std::string n = s.name;
        if (n != "Growth" && n != "Canopy" && n != "RunYear") continue;
        for (int threads : {2, 4, 8}) {
            const std::string name = std::string(s.name) + "/1ha/threads:" + std::to_string(threads);
            const Step step = s.step;
            const ModelState& st = *stands.large;
            benchmark::RegisterBenchmark(name.c_str(), [&st, &stands, step, threads](benchmark::State& state) {
                OnCopies(state, st, stands.outputs, step, threads);
            })->Iterations(kCopies)->Unit(benchmark::kMicrosecond);
        }
    }
    // Growth on the two stands and on the 400 m2 grown for 300 years, whose tall trees have
    // long crowns.
    const std::unique_ptr<ModelState> old =
        GrownStand(WithControlLine(ReadBenchFile("bare_400m2.run"), "101 0 0 300 10 50 0"), stands.devnull);
    for (const auto& [label, stand] :
         {std::pair{"400m2", stands.small.get()}, std::pair{"1ha", stands.large.get()},
          std::pair{"400m2_300y", old.get()}}) {
        const ModelState& st = *stand;
        benchmark::RegisterBenchmark((std::string("GrowthOnStand/") + label).c_str(),
                                     [&st](benchmark::State& state) { GrowthOnStand(state, st); })
            ->Unit(benchmark::kMicrosecond);
    }
    for (int threads : {2, 4, 8}) {
        const ModelState& st = *stands.large;
        benchmark::RegisterBenchmark(("GrowthOnStand/1ha/threads:" + std::to_string(threads)).c_str(),
                                     [&st, threads](benchmark::State& state) { GrowthOnStand(state, st, threads); })
            ->Unit(benchmark::kMicrosecond);
    }
    const ModelState& large = *stands.large;
    std::FILE* const devnull = stands.devnull;
    benchmark::RegisterBenchmark("FormatTreeRow/LineWriter", [&large, devnull](benchmark::State& state) {
        FormatTreeRows(state, large, devnull);
    });
    benchmark::RegisterBenchmark("FormatTreeRow/snprintf", [&large, devnull](benchmark::State& state) {
        SnprintfTreeRows(state, large, devnull);
    });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
