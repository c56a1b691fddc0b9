// Fuzz target: the scenario reader on arbitrary bytes, with a species library, a tree file and
// a normals file standing for every file a scenario names. A scenario read without errors whose
// run text splits into the same records is written back as a scenario and read again: it must
// give the same run text, without errors.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "scenario/scenario.h"
#include "scenario/scenario_writer.h"

namespace {

const char* const kLibrary =
    "species,AgeMax,DbhMax,HtMax,HtShape,GrowthRate,DegdMin,DegdMax,LightClass,DroughtTol,NutriClass,CrownForm,"
    "Seeds,RegenScale,SeedZoneInf,StressMortProb,SpecCode\n"
    "Yellow_birch,300,60,2500,1.0,170,1100,2500,3,3,2,1,1.0,0.025,100,0.3,BOJ\n"
    "White_birch,140,76,3000,1.0,180,1000,2300,5,4,1,3,0.5,0.025,80,0.25,BOP\n";
const char* const kTrees = "id,species,dbh\n11,BOJ,20.0\n12,White_birch,17.5\n";
const char* const kNormals =
    "month,temperature_mean_c,temperature_sd_c,precipitation_mean_cm,precipitation_sd_cm\n"
    "1,-11,2.8,8.1,3\n2,-9.5,2.6,6.9,2.8\n3,-3.5,2.2,8,3.1\n4,4.5,1.6,8.3,3.2\n5,11.5,1.4,9.2,3.5\n"
    "6,16.5,1.2,10.1,3.9\n7,19,1,11.2,4.2\n8,17.8,1.1,10.4,4\n9,13,1.2,9.1,3.6\n10,6.5,1.4,9,3.4\n"
    "11,0.3,1.7,9.3,3.3\n12,-7.5,2.5,8.9,3.2\n";

std::optional<std::string> Load(const std::string& path, std::string&)
{
    if (path.find("tree") != std::string::npos) return std::string(kTrees);
    if (path.find("normal") != std::string::npos) return std::string(kNormals);
    return std::string(kLibrary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)LooksLikeScenario("fuzz.run", text);
    const Scenario s = ReadScenario(text, "dir/fuzz.toml", Load);
    (void)ScenarioRunMessage(s, "dir/fuzz.toml", "\n Error in run file, line 3: x");
    if (!s.errors.empty()) return 0;
    const std::string run = RunTextOf(s.run);
    std::string problem;
    const RunTokens again = TokensOfRun(run, problem);
    if (!problem.empty() || RunTextOf(again) != run) return 0;  // e.g. a species line numbered -999
    for (const std::string library : {"", "lib.csv"}) {
        const WrittenScenario w = WriteScenario(again, "fuzz", library, 1, "fuzz");
        if (!w.problem.empty()) continue;  // text that is not UTF-8
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : w.files) files["dir/" + name] = bytes;
        const Scenario back = ReadScenario(w.toml, "dir/fuzz.toml", [&](const std::string& p, std::string& why) -> std::optional<std::string> {
            if (files.count(p) == 0) {
                why = "missing";
                return std::nullopt;
            }
            return files[p];
        });
        if (!back.errors.empty() || RunTextOf(back.run) != run) std::abort();
    }
    return 0;
}
