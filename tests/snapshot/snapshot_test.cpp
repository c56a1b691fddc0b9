// Saved states: the continued run's reports against the run that never stopped, and the states
// that are refused (by the library and by `quarn run --from-state`) with the file and the reason,
// before anything is written.
#include "snapshot/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "quarn/simulation.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace {

std::string DataFile(const std::string& name) { return std::string(QUARN_TEST_DATA) + "/" + name; }

// The files of `quarn run RUNFILE ARGS` in a fresh directory (whose name `dir` receives).
std::map<std::string, std::string> RunFiles(const std::string& runFile, std::vector<std::string> args, std::string* dir = nullptr)
{
    const std::string out = MakeScratchDir() + "/out";
    args.insert(args.begin(), {"run", runFile, "-o", out, "-q"});
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (dir) *dir = out;
    std::map<std::string, std::string> files = SimulatedFiles(out);
    for (auto it = files.begin(); it != files.end();) it = it->first.ends_with(".qstate") ? files.erase(it) : ++it;
    return files;
}

// The reports of a run continued from the last year of its last record: the headers a run
// starts with, and nothing else.
std::map<std::string, std::string> Headers(const std::string& runFile, int records, int lastYear)
{
    std::string dir;
    RunFiles(runFile, {"--save-state", std::to_string(lastYear)}, &dir);
    return RunFiles(runFile, {"--from-state", dir + "/" + SavedStateName(records, 1, lastYear)});
}

// Checks that each report of `continued` is its headers, then the last bytes of the report of
// `whole`; true when some report holds more than its headers.
bool EndsLike(const std::map<std::string, std::string>& continued, const std::map<std::string, std::string>& whole,
              const std::map<std::string, std::string>& headers)
{
    EXPECT_EQ(continued.size(), whole.size());
    bool anyYears = false;
    for (const auto& [name, text] : continued) {
        SCOPED_TRACE(name);
        const std::string& all = whole.at(name);
        const std::string& head = headers.at(name);
        if (text.size() < head.size() || all.size() < text.size()) {
            ADD_FAILURE() << "sizes " << head.size() << ", " << text.size() << ", " << all.size();
            continue;
        }
        EXPECT_EQ(text.substr(0, head.size()), head);
        EXPECT_EQ(all.substr(0, head.size()), head);
        const size_t years = text.size() - head.size();
        EXPECT_TRUE(text.substr(head.size()) == all.substr(all.size() - years));
        anyYears = anyYears || years > 0;
    }
    return anyYears;
}

struct Continuation {
    const char* file;
    int record;
    int year;
};

// Each report of the continued run is the headers a run starts with, then exactly the bytes the
// run that never stopped wrote after the saved year.
TEST(SavedState, ContinuedRunWritesTheReportsAfterTheSavedYear)
{
    const std::string twoPlots = DataFile("two_plots.run");
    const std::string small = DataFile("small_plot.run");
    const std::map<std::string, std::map<std::string, std::string>> headers = {
        {twoPlots, Headers(twoPlots, 2, 30)}, {small, Headers(small, 1, 5)}};
    const Continuation cases[] = {
        {"two_plots.run", 1, 1}, {"two_plots.run", 1, 13}, {"two_plots.run", 1, 30},
        {"two_plots.run", 2, 20}, {"small_plot.run", 1, 2},
    };
    for (const Continuation& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " record " + std::to_string(c.record) + " year " + std::to_string(c.year));
        const std::string runFile = DataFile(c.file);
        std::string fullDir;
        const auto full = RunFiles(runFile, {"--save-state", std::to_string(c.year)}, &fullDir);
        const std::string state = fullDir + "/" + SavedStateName(c.record, 1, c.year);
        const auto continued = RunFiles(runFile, {"--from-state", state});
        EXPECT_TRUE(EndsLike(continued, full, headers.at(runFile)));
    }
}

// A branch from a saved state with an intervention file: up to the saved year it agrees with
// the run thinned from the start, and so it does after.
TEST(SavedState, BranchWithAnInterventionFileAgreesWithTheRunThinnedFromTheStart)
{
    const std::string runFile = DataFile("two_plots.run");
    const std::string thin = WriteScratchFile("thin.txt", "Cut_12 2 12\n"
                                              "Sugar_maple               30 2 1 20 100\n"
                                              "Yellow_birch              50 0 0  0   0\n"
                                              "zzz\n");
    std::string dir;
    RunFiles(runFile, {"--save-state", "10"}, &dir);
    const std::string state = dir + "/" + SavedStateName(2, 1, 10);
    const auto thinned = RunFiles(runFile, {"--thin", thin, "--save-state", "10"}, &dir);
    EXPECT_EQ(ReadFileText(state), ReadFileText(dir + "/" + SavedStateName(2, 1, 10)));
    const auto branch = RunFiles(runFile, {"--from-state", state, "--thin", thin});
    EXPECT_TRUE(EndsLike(branch, thinned, Headers(runFile, 2, 30)));
    EXPECT_NE(branch.at("trees.txt"), RunFiles(runFile, {"--from-state", state}).at("trees.txt"));
}

// The management rules of a record, in a file.
std::string RulesFile(const std::string& when)
{
    return WriteScratchFile("rules.toml", "[[management]]\n"
                                          "name = \"thinning\"\n"
                                          "when = " + when + "\n"
                                          "plots = [2]\n"
                                          "dbh_cm = [10, 60]\n"
                                          "remove = { residual_basal_area_m2_per_ha = 14 }\n");
}

// Management rules continue from the state of their record: the same rules from the saved state
// give the years of the run that never stopped; rules given to a branch of a state saved without
// them start afresh.
TEST(SavedState, ManagementRulesContinueFromTheSavedYear)
{
    const std::string runFile = DataFile("two_plots.run");
    const auto headers = Headers(runFile, 2, 30);
    const std::string early = RulesFile("{ every = 4, from = 2 }");
    std::string dir;
    const auto managed = RunFiles(runFile, {"--management", early, "--save-state", "8"}, &dir);
    const auto continued = RunFiles(runFile, {"--management", early, "--from-state", dir + "/" + SavedStateName(2, 1, 8)});
    EXPECT_TRUE(EndsLike(continued, managed, headers));
    EXPECT_NE(managed.at("trees.txt"), RunFiles(runFile, {}).at("trees.txt"));

    const std::string late = RulesFile("{ years = [12, 20] }");
    const auto lateManaged = RunFiles(runFile, {"--management", late});
    RunFiles(runFile, {"--save-state", "8"}, &dir);
    const auto branch = RunFiles(runFile, {"--management", late, "--from-state", dir + "/" + SavedStateName(2, 1, 8)});
    EXPECT_TRUE(EndsLike(branch, lateManaged, headers));
    EXPECT_NE(lateManaged.at("trees.txt"), RunFiles(runFile, {}).at("trees.txt"));
}

// A saved state's header rewritten with `program` as the version, the checksum made again.
std::string WithVersion(const std::string& saved, const std::string& program)
{
    const std::string version = quarn::Version();
    std::string out = saved.substr(0, 16);
    const uint32_t n = static_cast<uint32_t>(program.size());
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((n >> (8 * b)) & 0xff));
    out += program;
    out += saved.substr(20 + version.size(), saved.size() - 64 - 20 - version.size());
    return out + InputIdentity(out);  // the identity is the same SHA-256 the checksum is
}

TEST(SavedState, RefusalsNameTheFileAndTheReason)
{
    const std::string runFile = DataFile("two_plots.run");
    const std::string text = ReadFileText(runFile);
    quarn::Simulation sim(text, 2);
    for (int y = 1; y <= 3; ++y) sim.Step();
    const std::string saved = sim.Save();
    std::string altered = saved;
    altered[saved.size() / 2] ^= 0x01;
    std::string otherFormat = saved;
    otherFormat[12] = 2;
    std::string otherRun = text;
    otherRun.replace(otherRun.find("MatureHardwood"), 14, "MatureHardwooD");
    struct Refusal {
        const char* what;
        std::string bytes;
        std::string runText;
        std::string reason;
    };
    const Refusal refusals[] = {
        {"another version", WithVersion(saved, "0.9.1"), text,
         "it was written by version 0.9.1, this is version " + quarn::Version()},
        {"another format", otherFormat, text, "it is of format version 2, this program reads version 1"},
        {"cut in the body", saved.substr(0, saved.size() / 3), text,
         "its checksum does not match its contents: it is truncated or altered"},
        {"cut in the checksum", saved.substr(0, saved.size() - 1), text,
         "its checksum does not match its contents: it is truncated or altered"},
        {"cut in the magic", saved.substr(0, 5), text, "it is truncated"},
        {"empty", "", text, "it is truncated"},
        {"one bit changed", altered, text, "its checksum does not match its contents"},
        {"not a state", "BareGround 1 101 400 0\n", text, "it is not a saved state of this program"},
        {"another run file", saved, otherRun, "it was saved from another run file (SHA-256 "},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        try {
            quarn::Simulation::Restore(r.runText, r.bytes, "s.qstate");
            ADD_FAILURE() << "restored";
        } catch (const quarn::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("s.qstate: cannot restore the state: " + r.reason, 0), 0u) << e.what();
        }
        // The command line refuses it the same way, before it creates anything.
        const std::string scratch = MakeScratchDir();
        const std::string state = scratch + "/s.qstate";
        const std::string run = scratch + "/run.txt";
        std::FILE* f = std::fopen(state.c_str(), "wb");
        std::fwrite(r.bytes.data(), 1, r.bytes.size(), f);
        std::fclose(f);
        f = std::fopen(run.c_str(), "wb");
        std::fwrite(r.runText.data(), 1, r.runText.size(), f);
        std::fclose(f);
        const CliResult cli = Cli({"run", run, "-o", scratch + "/out", "--from-state", state});
        EXPECT_EQ(cli.status, 1);
        EXPECT_NE(cli.err.find("quarn run: cannot continue from the saved state " + state + ": " + r.reason),
                  std::string::npos)
            << cli.err;
        EXPECT_FALSE(std::filesystem::exists(scratch + "/out"));
    }
}

TEST(SavedState, CommandLineRefusesWhatItCannotContinue)
{
    const std::string runFile = DataFile("small_plot.run");
    const std::string scratch = MakeScratchDir();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--from-state", scratch + "/missing.qstate"}, "quarn run: cannot read the saved state " + scratch + "/missing.qstate"},
        {{"--from-state", runFile, "--sqlite", scratch + "/o.db"}, "--from-state continues the text reports only"},
        {{"--save-state", "3", "--replicates", "2"}, "--save-state and --from-state apply to a single run"},
        {{"--save-state", "0"}, "--save-state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"run", runFile, "-o", scratch + "/out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult r = Cli(args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(scratch + "/out"));
    }
}

}  // namespace
