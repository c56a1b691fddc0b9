// Fuzz target: a whole short run of a fuzzed record: reading, set-up and at most three years.
// A record the reader accepts must never bring a NaN or an infinity into the model: any that
// reaches a diameter, a crown or the light profile, or is printed in any report, is a finding,
// and so is a simulated year that takes more than 10 s.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driver/read_record.h"
#include "driver/year_run.h"
#include "fuzz_support.h"
#include "run_file/run_file_reader.h"
#include "state/input_error.h"
#include "text_reports/year_reports.h"

namespace {
void RequireFinite(const ModelState& st)
{
    for (int i = 1; i <= st.ntrees; ++i) {
        if (!std::isfinite(st.dbh[i]) || !std::isfinite(st.CrownBase[i]) || !std::isfinite(st.CrownWidth[i]) ||
            !std::isfinite(st.X_pos[i]) || !std::isfinite(st.Y_pos[i]) || !std::isfinite(st.NatMortFact[i])) {
            std::fprintf(stderr, "non-finite value of tree %d in year %d\n", i, st.kyr);
            std::abort();
        }
    }
    for (int k = 1; k <= kLayers; ++k) {
        if (!std::isfinite(st.AvailLight[k]) || !std::isfinite(st.LayerHt[k])) {
            std::fprintf(stderr, "non-finite light profile at layer %d in year %d\n", k, st.kyr);
            std::abort();
        }
    }
    if (!std::isfinite(st.StandBiomass) || !std::isfinite(st.StandLai) || !std::isfinite(st.SoilWater)) {
        std::fprintf(stderr, "non-finite stand value in year %d\n", st.kyr);
        std::abort();
    }
}

// Runs one year of the plot (year 0: the reading and set-up) and stops the fuzzer when it took
// more than 10 s.
template <typename Step>
void TimedYear(const ModelState& st, Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > 10) {
        std::fprintf(stderr, "year %d took %.1f s (more than 10 s)\n", st.kyr, seconds);
        std::abort();
    }
}

// printf writes a NaN as "nan" or "-nan" and an infinity as "inf" or "-inf". Names copied from
// the input could hold those letters too, so such inputs are not checked this way.
void RequireNoNonFiniteText(std::string_view reports)
{
    for (const char* word : {"nan", "inf"}) {
        const size_t at = reports.find(word);
        if (at != std::string_view::npos) {
            const size_t from = at < 200 ? 0 : at - 200;
            std::fprintf(stderr, "'%s' printed in a report:\n%.*s\n", word, static_cast<int>(at + 20 - from),
                         reports.data() + from);
            std::abort();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::FILE* const devNull = std::fopen("/dev/null", "w");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool textCheck = input.find("nan") == std::string_view::npos && input.find("inf") == std::string_view::npos;

    ModelState& st = FuzzState();
    RunFileReader reader(input);
    char* reportText = nullptr;
    size_t reportSize = 0;
    std::FILE* reports = open_memstream(&reportText, &reportSize);
    if (reports == nullptr) return 0;
    SendReportsTo(st, reports);
    try {
        TimedYear(st, [&st, &reader] {
            if (ReadRecord(st, reader, Reports(st)).kind == RecordKind::Plot && st.initmode != 0) {
                RunSetUpYear(st, Outputs(st));
            }
        });
        if (st.stoprun != 1) {
            RequireFinite(st);
            WritePlotTraceHeaders(Reports(st).LogExcelFile, Reports(st).RegenFile);
            const int years = st.nyears < 3 ? st.nyears : 3;
            for (st.kyr = 1; st.kyr <= years; ++st.kyr) {
                TimedYear(st, [&st] { RunYear(st, Outputs(st)); });
                RequireFinite(st);
            }
        }
    } catch (const InputError&) {
    } catch (const RunFailure&) {
    }
    SendReportsTo(st, devNull);
    std::fclose(reports);
    if (textCheck) RequireNoNonFiniteText(std::string_view(reportText, reportSize));
    std::free(reportText);
    return 0;
}
