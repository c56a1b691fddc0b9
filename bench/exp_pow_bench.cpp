// Time per call of exp and pow: the C library's, the program's own one at a time (with FMA where
// the CPU has it, and the portable path), four at a time (where the CPU has AVX2 and FMA) and
// eight at a time (where it has AVX-512); and of the leaf shares, a pow and an exp each, in runs
// of one length and of many. The arguments are the leaf shares': 4000 depths
// of crown slices in (0, 1] to the common profile's power 2.151, and the exps of -6.8694 times
// those powers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "canopy/leaf_area.h"
#include "canopy/libm_entries.h"
#include "mathfn/exp_pow.h"

namespace {

constexpr int kCount = 4000;
constexpr double kPower = 2.151;
constexpr double kCoef = -6.8694;

std::vector<double> Depths()
{
    std::vector<double> x(kCount);
    std::uint64_t s = 12345;
    for (double& v : x) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v = static_cast<double>((s >> 11) + 1) * 0x1p-53;  // (0, 1]
    }
    return x;
}

std::vector<double> ExpArguments()
{
    std::vector<double> x = Depths();
    for (double& v : x) v = kCoef * libm_entries::Pow(v, kPower);
    return x;
}

template <class F>
void OneAtATime(benchmark::State& state, const std::vector<double>& args, F f)
{
    std::vector<double> out(args.size());
    for (auto _ : state) {
        for (size_t k = 0; k < args.size(); ++k) out[k] = f(args[k]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(args.size()));
}

template <class F>
void InRuns(benchmark::State& state, const std::vector<double>& args, F f)
{
    std::vector<double> out(args.size());
    for (auto _ : state) {
        f(args.data(), out.data(), static_cast<int>(args.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(args.size()));
}

void PowCLibrary(benchmark::State& state)
{
    OneAtATime(state, Depths(), [](double x) { return libm_entries::Pow(x, kPower); });
}
void PowOwn(benchmark::State& state)
{
    OneAtATime(state, Depths(), [](double x) { return mathfn::Pow(x, kPower); });
}
void PowOwnPortable(benchmark::State& state)
{
    OneAtATime(state, Depths(), [](double x) { return mathfn::detail::PowPortable(x, kPower); });
}
void PowOwnFourWide(benchmark::State& state)
{
    if (!mathfn::FourWide()) return state.SkipWithError("no AVX2 and FMA on this CPU");
    InRuns(state, Depths(),
           [](const double* x, double* out, int n) { mathfn::detail::PowEachFourWide(x, kPower, out, n); });
}
void PowOwnEightWide(benchmark::State& state)
{
    if (!mathfn::EightWide()) return state.SkipWithError("no AVX-512 on this CPU");
    InRuns(state, Depths(),
           [](const double* x, double* out, int n) { mathfn::detail::PowEachEightWide(x, kPower, out, n); });
}

void ExpCLibrary(benchmark::State& state)
{
    OneAtATime(state, ExpArguments(), [](double x) { return libm_entries::Exp(x); });
}
void ExpOwn(benchmark::State& state)
{
    OneAtATime(state, ExpArguments(), [](double x) { return mathfn::Exp(x); });
}
void ExpOwnPortable(benchmark::State& state)
{
    OneAtATime(state, ExpArguments(), [](double x) { return mathfn::detail::ExpPortable(x); });
}
void ExpOwnFourWide(benchmark::State& state)
{
    if (!mathfn::FourWide()) return state.SkipWithError("no AVX2 and FMA on this CPU");
    InRuns(state, ExpArguments(),
           [](const double* x, double* out, int n) { mathfn::detail::ExpEachFourWide(x, out, n); });
}
void ExpOwnEightWide(benchmark::State& state)
{
    if (!mathfn::EightWide()) return state.SkipWithError("no AVX-512 on this CPU");
    InRuns(state, ExpArguments(),
           [](const double* x, double* out, int n) { mathfn::detail::ExpEachEightWide(x, out, n); });
}

// The leaf shares of runs of 40 slices (a crown of 8 m in 0.2 m steps), as the crown pass
// computes them: the C library's pow and exp one at a time, and LeafSharesAbove.
void LeafSharesCLibrary(benchmark::State& state)
{
    const std::vector<double> x = Depths();
    std::vector<double> out(x.size());
    for (auto _ : state) {
        for (size_t k = 0; k < x.size(); ++k)
            out[k] = 1 - libm_entries::Exp(kCoef * libm_entries::Pow(x[k], kPower));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}
void LeafSharesOwn(benchmark::State& state)
{
    const std::vector<double> x = Depths();
    std::vector<double> out(x.size());
    const CrownProfile profile{kPower, kCoef};
    for (auto _ : state) {
        for (size_t k = 0; k < x.size(); k += 40) LeafSharesAbove(profile, x.data() + k, out.data() + k, 40);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}

// LeafSharesAbove on runs of 1, 2, .. 80 slices in turn, as crowns of every length give them:
// the short runs and the ends of runs cost their share. The last run takes the depths left.
void LeafSharesVaried(benchmark::State& state)
{
    const std::vector<double> x = Depths();
    std::vector<double> out(x.size());
    const CrownProfile profile{kPower, kCoef};
    for (auto _ : state) {
        int n = 1;
        for (size_t k = 0; k < x.size(); k += static_cast<size_t>(n), n = n % 80 + 1) {
            n = std::min(n, static_cast<int>(x.size() - k));  // the last run: the depths left
            LeafSharesAbove(profile, x.data() + k, out.data() + k, n);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}

BENCHMARK(PowCLibrary);
BENCHMARK(PowOwn);
BENCHMARK(PowOwnPortable);
BENCHMARK(PowOwnFourWide);
BENCHMARK(PowOwnEightWide);
BENCHMARK(ExpCLibrary);
BENCHMARK(ExpOwn);
BENCHMARK(ExpOwnPortable);
BENCHMARK(ExpOwnFourWide);
BENCHMARK(ExpOwnEightWide);
BENCHMARK(LeafSharesCLibrary);
BENCHMARK(LeafSharesOwn);
BENCHMARK(LeafSharesVaried);

}  // namespace

BENCHMARK_MAIN();
