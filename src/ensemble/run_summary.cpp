#include "ensemble/run_summary.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

nlohmann::json Units(const std::vector<size_t>& units, int replicates)
{
    nlohmann::json list = nlohmann::json::array();
    for (size_t u : units) {
        const auto [record, replicate] = UnitPlace(u, replicates);
        list.push_back({{"record", record + 1}, {"replicate", replicate + 1}});
    }
    return list;
}

nlohmann::json EnsembleObject(const EnsembleDescription& run, const EnsembleOutcome& outcome)
{
    return {
        {"run_file", run.runFile},
        {"records", run.records},
        {"replicates", run.replicates},
        {"units", outcome.units},
        {"rng", run.rng},
        {"seed", run.seed},
        {"jobs", run.jobs},
        {"reports", run.reports},
        {"finished", outcome.units - outcome.unfinished.size()},
        {"unfinished", Units(outcome.unfinished, run.replicates)},
        {"failed", Units(outcome.failed, run.replicates)},
        {"exit_status", outcome.status},
    };
}

}  // namespace

std::string EnsembleJson(const EnsembleDescription& run, const EnsembleOutcome& outcome)
{
    return EnsembleObject(run, outcome).dump(2);
}

std::string WriteRunJson(const std::string& outputDir, const EnsembleDescription& run, const EnsembleOutcome& outcome)
{
    const std::string path = outputDir.empty() ? "run.json" : outputDir + "/run.json";
    const std::string text = nlohmann::json{{"ensemble", EnsembleObject(run, outcome)}}.dump(2) + "\n";
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return "cannot create " + path;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) return "cannot write " + path;
    return "";
}
