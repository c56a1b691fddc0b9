// Time and size of a saved state (quarn::Simulation::Save and Restore) of the two fixed stands of
// bench/: 400 m2 of bare ground grown for 30 years (about 120 trees) and 1 ha grown for 20 years
// (about 2800 trees). Each stand is grown once by the library; the counter `bytes` is the size
// of its snapshot.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "quarn/simulation.h"

namespace {

std::string ReadBenchFile(const std::string& name)
{
    std::ifstream in(std::string(QUARN_BENCH_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct GrownStand {
    std::string runText;
    std::unique_ptr<quarn::Simulation> sim;
};

const GrownStand& Stand(const std::string& file, int years)
{
    static std::map<std::string, GrownStand> stands;
    GrownStand& stand = stands[file];
    if (!stand.sim) {
        stand.runText = ReadBenchFile(file);
        stand.sim = std::make_unique<quarn::Simulation>(stand.runText, 1);
        while (stand.sim->Year() < years && stand.sim->Step()) {
        }
    }
    return stand;
}

void BM_Save(benchmark::State& state, const char* file, int years)
{
    const GrownStand& stand = Stand(file, years);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string saved = stand.sim->Save();
        bytes = saved.size();
        benchmark::DoNotOptimize(saved.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Restore(benchmark::State& state, const char* file, int years)
{
    const GrownStand& stand = Stand(file, years);
    const std::string saved = stand.sim->Save();
    for (auto _ : state) {
        quarn::Simulation restored = quarn::Simulation::Restore(stand.runText, saved, "bench");
        benchmark::DoNotOptimize(restored.Year());
    }
    state.counters["bytes"] = static_cast<double>(saved.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_Save, bare_400m2_year30, "bare_400m2.run", 30)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Restore, bare_400m2_year30, "bare_400m2.run", 30)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Save, bare_1ha_year20, "bare_1ha.run", 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Restore, bare_1ha_year20, "bare_1ha.run", 20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
