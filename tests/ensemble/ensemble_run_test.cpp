// Ensemble runs through the command line: the same bytes for every number of workers, a unit's
// results independent of its neighbours, the sequential files for a record alone, and the
// options that are refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <thread>

#include "ensemble/ensemble_fixture.h"

namespace fs = std::filesystem;
using namespace ensemble_test;

namespace {

// Binary mode keeps the bytes as given. The stream is a temporary, so the file is flushed and
// closed by the end of the statement, before a run opens it.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Returns the full path of the file it writes, so a call can stand directly in the argument list
// of Cli.
std::string Scratch(const std::string& name, const std::string& text)
{
    const std::string path = MakeScratchDir() + "/" + name;
    WriteFile(path, text);
    return path;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size is tested first because the subtraction is unsigned: a text of 3 characters against
    // a tail of 5 would wrap round to a huge position, and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The files of DIR/record-K/ only.
std::map<std::string, std::string> RecordFiles(const std::string& dir, int record)
{
    // The names come out relative to the record's own directory, as replicate-1/trees.txt, so the
    // maps of two output directories can be compared key by key. A record directory that does not
    // exist makes the directory iterator throw.
    return FilesUnder(dir + "/record-" + std::to_string(record));
}

}  // namespace

TEST(EnsembleRun, EveryNumberOfWorkersWritesTheSameBytes)
{
    const std::string run = Scratch("twelve.run", RunFileOfRecords(12));
    std::map<std::string, std::string> first, firstCsv, firstTables;
    for (const char* jobs : {"1", "2", "7"}) {
        const std::string base = MakeScratchDir();
        const std::string dir = base + "/out";
        const CliResult r = Cli({"run", run, "-o", dir, "--replicates", "5", "--jobs", jobs, "-q", "--sqlite",
                                 base + "/run.sqlite", "--csv", base + "/csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto files = FilesUnder(dir);
        auto csv = FilesUnder(base + "/csv");
        // run.csv holds the run's identifier, times and command line; every other row begins
        // with the run's key, the number of the identifier's first 13 hexadecimal digits, which
        // is each run's own.
        const std::string runCsv = csv.at("run.csv");
        const size_t idAt = runCsv.find("\r\n") + 2;
        const std::string runId = runCsv.substr(idAt, runCsv.find(',', idAt) - idAt);
        ASSERT_EQ(runId.size(), 32u);
        const std::string runKey = std::to_string(std::stoll(runId.substr(0, 13), nullptr, 16)) + ",";
        csv.erase("run.csv");
        for (auto& [name, text] : csv) {
            size_t rows = 0, withKey = 0;
            for (size_t at = text.find("\r\n"); at + 2 < text.size(); at = text.find("\r\n", at + 2)) {
                ++rows;
                if (text.compare(at + 2, runKey.size(), runKey) != 0) continue;
                ++withKey;
                text.replace(at + 2, runKey.size(), "RUN,");
            }
            EXPECT_EQ(withKey, rows) << name << ": every row begins with the run's key";
        }
        const auto tables = TablesOf(base + "/run.sqlite");
        if (first.empty()) {
            first = files;
            firstCsv = csv;
            firstTables = tables;
            EXPECT_GT(csv.at("ensemble_stand.csv").size(), 1000u);
            EXPECT_GT(tables.at("stand").size(), 1000u);
            // 60 units of 16 reports and a console each.
            EXPECT_EQ(files.size(), 60u * 17u);
            for (const auto& [name, text] : files) {
                if (EndsWith(name, "console.txt")) {
                    EXPECT_TRUE(EndsWith(text, "\n End of simulation. \n")) << name;
                }
            }
        } else {
            EXPECT_EQ(Differences(first, files), std::vector<std::string>{}) << "--jobs " << jobs;
            EXPECT_EQ(Differences(firstCsv, csv), std::vector<std::string>{}) << "--jobs " << jobs;
            EXPECT_EQ(Differences(firstTables, tables), std::vector<std::string>{}) << "--jobs " << jobs;
        }
    }
}

// A run file of one record gives, with --jobs, the files of the sequential run (which are the
// protocol's), its console.txt included; in English and French, with and without an
// intervention file.
TEST(EnsembleRun, OneRecordWithJobsWritesTheSequentialRunsFiles)
{
    const std::string thin = std::string(QUARN_TEST_DATA) + "/../../examples/thinning.txt";
    struct Case {
        int record;
        std::vector<std::string> extra;
    };
    // Record 1 is bare ground and record 2 has 39 trees, so both kinds of start are covered. The
    // options are tried on the record with trees.
    const Case cases[] = {{1, {}}, {2, {}}, {2, {"--lang", "fr"}}, {2, {"--thin", thin}}};
    for (const Case& c : cases) {
        // Five years replace the defaults of SmallRecord, which would be 2 + 1 % 3 = 3 for record
        // 1 and 2 + 2 % 3 = 4 for record 2.
        const std::string run = Scratch("one.run", RunFileOf({SmallRecord(c.record, 5)}));
        const std::string base = MakeScratchDir();
        std::vector<std::string> seq = {"run", run, "-o", base + "/seq"};
        std::vector<std::string> par = {"run", run, "-o", base + "/par", "--jobs", "4"};
        // Both command lines get the same extra options, so --jobs and the output directory remain
        // the only differences between them.
        seq.insert(seq.end(), c.extra.begin(), c.extra.end());
        par.insert(par.end(), c.extra.begin(), c.extra.end());
        const CliResult s = Cli(seq);
        const CliResult p = Cli(par);
        ASSERT_EQ(s.status, 0) << s.err;
        ASSERT_EQ(p.status, 0) << p.err;
        // The sixteen reports and the console record.
        const auto expected = FilesUnder(base + "/seq");
        EXPECT_EQ(expected.size(), 17u);
        EXPECT_EQ(Differences(expected, FilesUnder(base + "/par")), std::vector<std::string>{})
            << "record " << c.record << (c.extra.empty() ? "" : " " + c.extra[0]);
        // Needs its own check because FilesUnder leaves run.json out of the comparison above.
        EXPECT_TRUE(fs::exists(base + "/par/run.json"));
    }
}

// A run file whose first record is the end record (or that holds none) is run as the sequential
// run runs it, for any number of workers: the result files' header lines, the console's lines, the
// failure of a file that holds nothing. Replicates or shards of no record are refused before
// anything is written.
TEST(EnsembleRun, NoRecordBeforeTheEndWithJobsWritesTheSequentialRunsFiles)
{
    struct Case {
        const char* text;
        int status;
    };
    const std::string endFirst = "END 0\n" + RunFileOfRecords(2);
    const Case cases[] = {{"END 0\n", 0}, {"END 0", 0}, {endFirst.c_str(), 0}, {"\n\nEND -3 7\n", 0},
                          {"", 1}, {"  \n\n", 1}};
    for (const Case& c : cases) {
        const std::string run = Scratch("none.run", c.text);
        const std::string base = MakeScratchDir();
        const CliResult s = Cli({"run", run, "-q", "-o", base + "/seq"});
        EXPECT_EQ(s.status, c.status) << c.text << s.err;
        const auto expected = FilesUnder(base + "/seq");
        EXPECT_EQ(expected.size(), 17u);
        for (const char* jobs : {"1", "4"}) {
            const std::string dir = base + "/jobs" + jobs;
            const CliResult p = Cli({"run", run, "-q", "-o", dir, "--jobs", jobs});
            EXPECT_EQ(p.status, c.status) << c.text << p.err;
            EXPECT_EQ(Differences(expected, FilesUnder(dir)), std::vector<std::string>{})
                << "'" << c.text << "' --jobs " << jobs;
            EXPECT_EQ(p.err.find(" Error in run file") != std::string::npos, c.status != 0) << p.err;
        }
        for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
                 {"--replicates", "2"}, {"--shard", "1/2"}, {"--jobs", "2", "--shard", "2/3"}}) {
            std::vector<std::string> args = {"run", run, "-q", "-o", base + "/refused"};
            args.insert(args.end(), mode.begin(), mode.end());
            const CliResult r = Cli(args);
            EXPECT_EQ(r.status, 1) << mode[0];
            EXPECT_NE(r.err.find("holds no plot record before its end"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(base + "/refused")) << mode[0];
        }
    }
}

// With --jobs alone, every record's part of every file is what the record alone writes, in
// the order of the run file: shuffling the records shuffles the parts and changes nothing else.
TEST(EnsembleRun, ShuffledRecordsGiveTheSamePerRecordResults)
{
    const int n = 6;
    // One entry more than there are records, so that a record's number is its index; entry 0 stays
    // empty.
    std::vector<std::map<std::string, std::string>> alone(n + 1);
    for (int i = 1; i <= n; ++i) {
        const std::string dir = MakeScratchDir() + "/alone";
        // Runs without --jobs, so each reference is what the sequential run writes for that
        // record.
        ASSERT_EQ(Cli({"run", Scratch("one.run", RunFileOf({SmallRecord(i)})), "-o", dir, "-q"}).status, 0);
        alone[static_cast<size_t>(i)] = FilesUnder(dir);
    }
    // The result files' header line comes once, from the first record.
    const std::set<std::string> withHeader = {"trees.txt", "basal_area.txt", "size_classes.txt"};
    // The order of the file comes first, then a shuffled one. The expected text is put together
    // from the same six single runs both times, so only the order of the parts may change.
    for (const std::vector<int>& order : {std::vector<int>{1, 2, 3, 4, 5, 6}, std::vector<int>{4, 1, 6, 2, 5, 3}}) {
        std::vector<std::string> records;
        for (int i : order) records.push_back(SmallRecord(i));
        const std::string dir = MakeScratchDir() + "/out";
        const CliResult r = Cli({"run", Scratch("shuffled.run", RunFileOf(records)), "-o", dir, "--jobs", "3", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The console record has its first line once and its end line once.
        const std::string head = "\n Intervention file: ######";
        const std::string end = "\n End of simulation. \n";
        std::map<std::string, std::string> expected;
        for (size_t k = 0; k < order.size(); ++k) {
            for (const auto& [name, text] : alone[static_cast<size_t>(order[k])]) {
                // The cut starts at the newline and not after it: of "a b\n1 2" the part kept is
                // "\n1 2". Only the characters of the header go, and the line break still
                // separates this part from the one before. The first record keeps its header.
                size_t from = k > 0 && withHeader.count(name) != 0 ? text.find('\n') : 0;
                // A file with a header and no newline has nothing after the header. Starting at
                // its end adds an empty part, where substr would throw on npos.
                if (from == std::string::npos) from = text.size();
                size_t to = text.size();
                if (name == "console.txt") {
                    EXPECT_EQ(text.substr(0, head.size()), head);
                    EXPECT_TRUE(EndsWith(text, end));
                    // The first record keeps the opening line and the last one keeps the end line;
                    // a record between them loses both. With six records the opening line is cut
                    // from five parts and the end line from five.
                    if (k > 0) from = head.size();
                    if (k + 1 < order.size()) to -= end.size();
                }
                // The first use of a name creates an empty entry, so a report that is empty for
                // every record is still expected as a file.
                expected[name] += text.substr(from, to - from);
            }
        }
        EXPECT_EQ(Differences(expected, FilesUnder(dir)), std::vector<std::string>{});
    }
}

// The three run files share records 1 and 2 and differ in what follows: the third record as it is,
// another one in its place, or none. With the same seed the shared records must give the same
// files, so nothing drawn for them may depend on the number or content of later records.
TEST(EnsembleRun, ARecordsReplicatesStayWhenLaterRecordsChangeOrGo)
{
    const std::string base = MakeScratchDir();
    const std::vector<std::vector<std::string>> files = {
        {SmallRecord(1), SmallRecord(2), SmallRecord(3)},
        {SmallRecord(1), SmallRecord(2), SmallRecord(5, 6)},
        {SmallRecord(1), SmallRecord(2)},
    };
    std::vector<std::string> dirs;
    for (size_t f = 0; f < files.size(); ++f) {
        dirs.push_back(base + "/out" + std::to_string(f));
        const CliResult r = Cli({"run", Scratch("r.run", RunFileOf(files[f])), "-o", dirs.back(), "--replicates", "3",
                                 "--jobs", "2", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    for (int record : {1, 2}) {
        const auto expected = RecordFiles(dirs[0], record);
        // Three replicates of 16 reports and a console file, 51 in all. The count also keeps the
        // comparison from passing on two empty maps.
        EXPECT_EQ(expected.size(), 3u * 17u);
        for (size_t f = 1; f < dirs.size(); ++f) {
            EXPECT_EQ(Differences(expected, RecordFiles(dirs[f], record)), std::vector<std::string>{})
                << "record " << record << ", run file " << f;
        }
    }
    // The counterpart to the equalities above: a record that did change must show in its files,
    // and a record taken out must leave no directory.
    EXPECT_NE(RecordFiles(dirs[0], 3), RecordFiles(dirs[1], 3));
    EXPECT_FALSE(fs::exists(dirs[2] + "/record-3"));
}

// Two replicates of one record differ, another seed gives other trajectories, the same seed
// the same ones.
TEST(EnsembleRun, ReplicatesAndSeedsGiveTheirOwnTrajectories)
{
    const std::string run = Scratch("one.run", RunFileOf({SmallRecord(1, 15)}));
    const std::string base = MakeScratchDir();
    // Reads one report of one replicate of record 1; `out` is the name of the run's directory
    // under `base`.
    const auto basalArea = [&](const std::string& out, int replicate) {
        return ReadFileText(base + "/" + out + "/record-1/replicate-" + std::to_string(replicate) + "/basal_area.txt");
    };
    // Run a names no seed and run b names seed 1. Their first replicates are expected to be equal
    // below, which fixes 1 as the default seed.
    ASSERT_EQ(Cli({"run", run, "-o", base + "/a", "--replicates", "2", "-q"}).status, 0);
    ASSERT_EQ(Cli({"run", run, "-o", base + "/b", "--replicates", "2", "--seed", "1", "-q"}).status, 0);
    // The seed is 2^64 - 1, the largest value of an unsigned 64-bit integer.
    ASSERT_EQ(Cli({"run", run, "-o", base + "/c", "--replicates", "2", "--seed", "18446744073709551615", "-q"}).status,
              0);
    EXPECT_NE(basalArea("a", 1), basalArea("a", 2));
    EXPECT_EQ(basalArea("a", 1), basalArea("b", 1));
    EXPECT_NE(basalArea("a", 1), basalArea("c", 1));
    // A report this long has more than a header in it, so the comparisons above are not made on
    // near-empty files.
    EXPECT_GT(basalArea("a", 1).size(), 200u);

    const auto json = nlohmann::json::parse(ReadFileText(base + "/c/run.json"))["ensemble"];
    // Read as an unsigned 64-bit integer because a double cannot hold this value: it would round
    // to 2^64, and a seed stored with that loss would go unnoticed.
    EXPECT_EQ(json["seed"].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_EQ(json["rng"], "mt19937_64");
    // One record by two replicates makes two units.
    EXPECT_EQ(json["units"], 2);
    EXPECT_EQ(json["finished"], 2);
    EXPECT_TRUE(json["unfinished"].empty());
}

TEST(EnsembleRun, RefusesWhatDoesNotGoTogether)
{
    const std::string run = Scratch("two.run", RunFileOfRecords(2));
    const std::string taken = MakeScratchDir();
    fs::create_directories(taken + "/record-1");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--replicates", "2", "--rng", "ran2"}, "714025 draws"},
        {{"--jobs", "2", "--seed", "3"}, "--seed needs --rng mt19937_64"},
        {{"--seed", "3", "--rng", "mt19937_64"}, "applies to an ensemble"},
        {{"--reports", "none"}, "applies to an ensemble"},
        {{"--replicates", "0"}, "--replicates: must be a whole number from 1 to 100000000, not 0"},
        {{"--replicates", "2147483647"}, "--replicates: must be a whole number from 1 to 100000000, not 2147483647"},
        {{"--replicates", "50000001"}, "2 records of 50000001 replicates make 100000002 units, more than the "
                                       "100000000 an ensemble runs"},
        {{"--jobs", "0"}, "--jobs: must be a whole number from 1 to 4096, not 0"},
        {{"--replicates", "2", "--reports", "none"}, "--reports none without --sqlite or --csv would keep no result"},
        {{"--jobs", "2", "--tree-every", "2"}, "--tree-every applies to the database and CSV tables"},
        {{"--tables", "ensemble_stand", "--sqlite", MakeScratchDir() + "/x.db"},
         "the table ensemble_stand summarises the replicates of an ensemble, and this run has none"},
        {{"--tree-every", "0", "--sqlite", MakeScratchDir() + "/x.db"},
         "--tree-every: must be a whole number from 1 to 1000000, not 0"},
        {{"--jobs", "2", "--threads", "2"}, "--threads applies to a single run"},
        {{"--replicates", "2", "--seed", "-1"}, "--seed"},
        {{"--replicates", "2", "--seed", "18446744073709551616"}, "--seed"},
        {{"--replicates", "2", "--rng", "pcg"}, "--rng"},
        {{"--replicates", "2", "--trees", "sub/trees.txt"}, "plain file name"},
        {{"--replicates", "2", "-o", taken}, "record-1 exists already, from an earlier run"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", run, "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (std::find(c.args.begin(), c.args.end(), "-o") == c.args.end()) {
            args.insert(args.end(), {"-o", MakeScratchDir() + "/out"});
        }
        const CliResult r = Cli(args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A bad record anywhere stops the ensemble before any unit runs, naming its line in the file.
TEST(EnsembleRun, ABadRecordStopsTheEnsembleBeforeItStarts)
{
    std::vector<std::string> records = {SmallRecord(1), SmallRecord(2), SmallRecord(3)};
    // The length 8 is that of "0.785398". Were the number absent from the record, find would give
    // npos and replace would throw, so the test cannot go on with an unchanged record.
    records[2] = records[2].replace(records[2].find("0.785398"), 8, "abc");
    const std::string dir = MakeScratchDir() + "/out";
    const CliResult r = Cli({"run", Scratch("bad.run", RunFileOf(records)), "-o", dir, "--replicates", "2", "-q"});
    EXPECT_EQ(r.status, 1);
    // Record 3 starts on line 1 + 19 + 61 = 81; its light line is the fourth.
    EXPECT_NE(r.err.find("line 84: SolarAngle must be a decimal number, found 'abc'"), std::string::npos) << r.err;
    // Records 1 and 2 are valid, yet not even the directory of the first exists: the whole run
    // file is read before any unit writes.
    EXPECT_FALSE(fs::exists(dir + "/record-1"));
}

// With --reports none the results are the database's alone (without --sqlite or --csv the run
// is refused, above).
TEST(EnsembleRun, ReportsNoneWritesOnlyRunJson)
{
    const std::string dir = MakeScratchDir() + "/out";
    const std::string db = MakeScratchDir() + "/ens.db";
    const CliResult r = Cli({"run", Scratch("two.run", RunFileOfRecords(2)), "-o", dir, "--replicates", "2",
                             "--reports", "none", "--sqlite", db, "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto files = FilesUnder(dir, true);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "run.json");
    EXPECT_TRUE(fs::exists(db));
}

// Ctrl-C: every worker stops, every finished unit is written completely, the others are left
// out and named in run.json, and the status is 130.
TEST(EnsembleRun, AnInterruptWritesTheFinishedUnitsAndNamesTheOthers)
{
    std::vector<std::string> records;
    for (int i = 1; i <= 4; ++i) records.push_back(SmallRecord(i, 40));
    const std::string run = Scratch("long.run", RunFileOf(records));
    const std::string dir = MakeScratchDir() + "/out";
    std::thread interrupter([&] {
        // Waits for the first finished unit, then interrupts.
        while (!fs::exists(dir + "/record-1/replicate-1/console.txt")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(getpid(), SIGINT);
    });
    const CliResult r = Cli({"run", run, "-o", dir, "--replicates", "6", "--jobs", "2", "-q"});
    interrupter.join();
    EXPECT_EQ(r.status, 130) << r.err;

    const auto record = nlohmann::json::parse(ReadFileText(dir + "/run.json"));
    EXPECT_EQ(record["exit_status"], 130);
    EXPECT_EQ(record["status"], "interrupted");
    const auto& json = record["ensemble"];
    // The units written are the first ones; the others make one range.
    const auto& unfinished = json["unfinished"];
    ASSERT_EQ(unfinished.size(), 1u) << json.dump();
    const size_t finished = json["finished"].get<size_t>();
    EXPECT_EQ(finished + unfinished[0]["units"].get<size_t>(), 24u);
    EXPECT_EQ(unfinished[0]["first"], (nlohmann::json{{"record", finished / 6 + 1}, {"replicate", finished % 6 + 1}}));
    EXPECT_EQ(unfinished[0]["last"], (nlohmann::json{{"record", 4}, {"replicate", 6}}));
    EXPECT_NE(r.err.find("listed in " + dir + "/run.json"), std::string::npos) << r.err;
    size_t written = 0;
    for (int k = 1; k <= 4; ++k) {
        for (int rep = 1; rep <= 6; ++rep) {
            const std::string unit = "record-" + std::to_string(k) + "/replicate-" + std::to_string(rep);
            if (static_cast<size_t>((k - 1) * 6 + rep - 1) >= finished) {
                EXPECT_FALSE(fs::exists(dir + "/" + unit)) << unit;
                continue;
            }
            ++written;
            EXPECT_TRUE(EndsWith(ReadFileText(dir + "/" + unit + "/console.txt"), "\n End of simulation. \n")) << unit;
            EXPECT_EQ(FilesUnder(dir + "/" + unit).size(), 17u) << unit;
        }
    }
    EXPECT_EQ(written, json["finished"].get<size_t>());
}

// The database of an ensemble: every replicate's rows with its replicate number, the species of
// a record once, and ensemble_stand summarising the stand table over the replicates (a species
// absent from a replicate counting 0, species 0 from each replicate's total).
TEST(EnsembleRun, TheDatabaseSummarisesTheReplicates)
{
    const std::string base = MakeScratchDir();
    const std::string db = base + "/run.sqlite";
    const CliResult r = Cli({"run", Scratch("two.run", RunFileOf({SmallRecord(1, 12), SmallRecord(2, 10)})), "-o",
                             base + "/out", "--replicates", "4", "--jobs", "3", "--seed", "9", "--sqlite", db, "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM plot"), 8);
    EXPECT_EQ(QueryReal(db, "SELECT COUNT(DISTINCT replicate) FROM stand WHERE record = 2"), 4);
    EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM species WHERE record = 1"), 8);
    EXPECT_EQ(QueryReal(db, "SELECT seed FROM run"), 9);
    EXPECT_EQ(QueryReal(db, "SELECT replicates FROM run"), 4);
    EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM ensemble_stand WHERE replicates <> 4"), 0);
    EXPECT_EQ(QueryReal(db, "SELECT json_array_length(failed_units) FROM run"), 0);
    // run.json names the database's run, its streams, its tables and the units' files.
    const auto json = nlohmann::json::parse(ReadFileText(base + "/out/run.json"));
    const std::string runId = json["run_id"];
    EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM run WHERE run_id = '" + runId + "'"), 1);
    EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM ensemble_stand JOIN run USING (run_key) WHERE run_id = '" + runId + "'"),
              QueryReal(db, "SELECT COUNT(*) FROM ensemble_stand"));
    EXPECT_EQ(json["rng"], "mt19937_64");
    EXPECT_EQ(json["seed"], 9);
    EXPECT_EQ(json["tables"].back(), "ensemble_stand");
    std::map<std::string, std::string> outputs;
    for (const auto& o : json["outputs"]) outputs[o["role"]] = o["path"];
    EXPECT_EQ(outputs["tree list"], base + "/out/record-<record>/replicate-<replicate>/trees.txt");
    EXPECT_EQ(outputs["database"], db);

    for (int record : {1, 2}) {
        const std::string where = " WHERE record = " + std::to_string(record);
        const std::string years = "SELECT DISTINCT year FROM stand" + where;
        // One row per year and species any replicate has, and a total per year.
        EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM ensemble_stand" + where),
                  QueryReal(db, "SELECT COUNT(*) FROM (SELECT DISTINCT year, species_number FROM stand" + where +
                                    ")") +
                      QueryReal(db, "SELECT COUNT(*) FROM (" + years + ")"));
        // Means of the species rows with the absent replicates as 0, and of the totals.
        EXPECT_NEAR(QueryReal(db, "SELECT MAX(ABS(e.basal_area_m2_per_ha_mean - s.total / 4)) FROM ensemble_stand e "
                                  "JOIN (SELECT year, species_number, SUM(basal_area_m2_per_ha) AS total FROM stand" +
                                      where + " GROUP BY year, species_number) s USING (year, species_number)" +
                                      where),
                    0, 1e-12);
        EXPECT_NEAR(QueryReal(db, "SELECT MAX(ABS(e.stems_per_ha_mean - s.total / 4)) FROM ensemble_stand e JOIN "
                                  "(SELECT year, SUM(stems_per_ha) AS total FROM stand" +
                                      where + " GROUP BY year) s USING (year)" + where + " AND species_number = 0"),
                    0, 1e-9);
        // The band holds the median, and the replicates differ somewhere.
        EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM ensemble_stand" + where +
                                    " AND NOT (basal_area_m2_per_ha_p05 <= basal_area_m2_per_ha_p50 AND "
                                    "basal_area_m2_per_ha_p50 <= basal_area_m2_per_ha_p95)"),
                  0);
        EXPECT_GT(QueryReal(db, "SELECT MAX(stems_per_ha_sd) FROM ensemble_stand" + where), 0);
    }
}

// Units that fail keep the others going: the run row names them with their messages, their
// rows go as far as they went, and the summary over replicates leaves them out.
TEST(EnsembleRun, FailedUnitsAreNamedInTheRunRowAndLeftOutOfTheSummary)
{
    const std::string base = MakeScratchDir();
    const std::string db = base + "/run.sqlite";
    std::vector<std::string> lines = LinesOf(ReadFileText(std::string(QUARN_TEST_DATA) + "/small_plot.run"));
    lines.at(15) = WithToken(lines.at(15), 4, "91.14");  // a yellow birch far above its DbhMax
    std::string failing;
    for (size_t k = 0; k + 1 < lines.size(); ++k) failing += lines[k] + "\n";  // without its END line
    const CliResult r = Cli({"run", Scratch("mixed.run", RunFileOf({SmallRecord(2, 4), failing})), "-o",
                             base + "/out", "--replicates", "2", "--jobs", "2", "--sqlite", db, "-q"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(QueryReal(db, "SELECT status = 'failed' AND exit_status = 1 FROM run"), 1);
    EXPECT_EQ(QueryReal(db, "SELECT json_array_length(failed_units) FROM run"), 2);
    EXPECT_EQ(QueryReal(db, "SELECT json_extract(failed_units, '$[0].record') FROM run"), 2);
    EXPECT_EQ(QueryReal(db, "SELECT json_extract(failed_units, '$[1].replicate') FROM run"), 2);
    EXPECT_EQ(QueryReal(db, "SELECT json_extract(failed_units, '$[1].message') LIKE 'Error in year 1 of plot 7: tree 12 %' "
                            "FROM run"),
              1);
    EXPECT_GT(QueryReal(db, "SELECT COUNT(*) FROM stand WHERE record = 2"), 0);  // its set-up
    EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM ensemble_stand WHERE record = 2"), 0);
    EXPECT_GT(QueryReal(db, "SELECT COUNT(*) FROM ensemble_stand WHERE record = 1 AND replicates = 2"), 0);
    EXPECT_EQ(QueryReal(db, "SELECT COUNT(*) FROM ensemble_stand WHERE replicates <> 2"), 0);
}

// With --jobs alone the database holds the rows of the sequential run, record by record.
TEST(EnsembleRun, JobsAloneFillTheDatabaseAsTheSequentialRun)
{
    const std::string base = MakeScratchDir();
    const std::string run = Scratch("one.run", RunFileOf({SmallRecord(2, 4)}));
    ASSERT_EQ(Cli({"run", run, "-o", base + "/seq", "--sqlite", base + "/seq.sqlite", "-q"}).status, 0);
    ASSERT_EQ(Cli({"run", run, "-o", base + "/par", "--sqlite", base + "/par.sqlite", "--jobs", "2", "-q"}).status, 0);
    auto seq = TablesOf(base + "/seq.sqlite");
    auto par = TablesOf(base + "/par.sqlite");
    EXPECT_EQ(seq.count("ensemble_stand"), 0u);  // a table of ensembles only
    EXPECT_NE(par.at("ensemble_stand"), "");
    // Taken out before the comparison, since a table found on one side only counts as a
    // difference.
    par.erase("ensemble_stand");
    EXPECT_EQ(Differences(seq, par), std::vector<std::string>{});
}

// A weather series given record by record: every unit draws on the series of its record's
// position in the run file, as the sequential run does.
TEST(EnsembleRun, EveryUnitTakesTheWeatherSeriesOfItsRecord)
{
    std::string series = "record,year,month,temperature_c,precipitation_cm\n";
    for (int record = 1; record <= 3; ++record) {
        for (int year = 1; year <= 3; ++year) {
            for (int month = 1; month <= 12; ++month) {
                // Temperature rises by 2 a month from a start set by the record: record 1 runs
                // from 2 - 10 + 1 = -7 in month 1 to 15 in month 12, with precipitation 6. Each
                // further record adds 1 to both, so a unit that took another record's series would
                // show it.
                series += std::to_string(record) + "," + std::to_string(year) + "," + std::to_string(month) + "," +
                          std::to_string(month * 2 - 10 + record) + "," + std::to_string(5 + record) + "\n";
            }
        }
    }
    const std::string base = MakeScratchDir();
    const std::string climate = Scratch("series.csv", series);
    // Three years a record, as many as the series gives.
    const std::string run = Scratch("three.run", RunFileOf({SmallRecord(1, 3), SmallRecord(2, 3), SmallRecord(3, 3)}));
    ASSERT_EQ(Cli({"run", run, "-o", base + "/seq", "--climate", climate, "--sqlite", base + "/seq.sqlite", "-q"}).status,
              0);
    const CliResult r = Cli({"run", run, "-o", base + "/ens", "--climate", climate, "--replicates", "2", "--jobs", "3",
                             "--sqlite", base + "/ens.sqlite", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int record = 1; record <= 3; ++record) {
        for (int replicate = 1; replicate <= 2; ++replicate) {
            // Only the rows taken from the series count. The sequential database needs no
            // condition on the replicate, while the ensemble's rows are picked one replicate at a
            // time below.
            const std::string where = " WHERE record = " + std::to_string(record) + " AND source = 'series'";
            // The weights make the sum depend on which month and year a value belongs to, where a
            // plain sum would miss an exchange. The values of the file as they stand give 1920 +
            // 306 * record, so 2226 for record 1 and 2532 for record 2.
            const std::string sql = "SELECT SUM(temperature_c * month + precipitation_cm * year) FROM climate_month";
            EXPECT_EQ(QueryReal(base + "/ens.sqlite", sql + where + " AND replicate = " + std::to_string(replicate)),
                      QueryReal(base + "/seq.sqlite", sql + where))
                << "record " << record << ", replicate " << replicate;
            // Three years of twelve months make 36 rows, so a replicate can neither lack a month
            // nor hold one twice without a change in the count.
            EXPECT_EQ(QueryReal(base + "/ens.sqlite", "SELECT COUNT(*) FROM climate_month" + where +
                                                          " AND replicate = " + std::to_string(replicate)),
                      36);
        }
    }
}

// Outputs that cannot be written (a file size limit, as a full disk): in every mode, the run of
// one process too, the run ends with the file and the reason, exit status 1 and "failed" in
// run.json, which names the units not written; what was written stays whole.
TEST(EnsembleRun, AnOutputThatCannotBeWrittenFailsTheRun)
{
    std::vector<std::string> records;
    for (int i = 1; i <= 4; ++i) records.push_back(SmallRecord(i, 40));
    const std::string run = Scratch("long.run", RunFileOf(records));
    struct Case {
        const char* name;
        int limitKb;  // the largest file any unit's outputs need is larger
        std::vector<std::string> args;
        const char* failed;  // the file named
    };
    const std::vector<Case> cases = {
        {"per-unit reports", 30, {"--jobs", "2", "--replicates", "3"}, "/o/record-1/replicate-1/Log.txt"},
        {"concatenated reports", 100, {"--jobs", "2"}, "/o/Log.txt"},
        {"database", 300, {"--jobs", "2", "--replicates", "3", "--reports", "none", "--sqlite", "DIR/a.db"}, "/a.db"},
        {"database, no replicates", 300, {"--jobs", "2", "--reports", "none", "--sqlite", "DIR/a.db"}, "/a.db"},
        {"csv", 200, {"--jobs", "2", "--replicates", "3", "--reports", "none", "--csv", "DIR/csv"}, "/csv/tree.csv"},
        {"a run of one process", 100, {}, "/o/Log.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeScratchDir();
        std::string command = "ulimit -f " + std::to_string(c.limitKb) + "; exec '" + QUARN_BINARY + "' run '" + run +
                              "' -o '" + dir + "/o' -q";
        for (std::string a : c.args) {
            if (a.rfind("DIR", 0) == 0) a = dir + a.substr(3);
            command += " '" + a + "'";
        }
        const int rc = std::system(("bash -c \"" + command + "\" 2> '" + dir + "/err'").c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 1);
        const std::string err = ReadFileText(dir + "/err");
        EXPECT_NE(err.find(dir + c.failed), std::string::npos) << err;
        const auto record = nlohmann::json::parse(ReadFileText(dir + "/o/run.json"));
        EXPECT_EQ(record["status"], "failed");
        EXPECT_EQ(record["exit_status"], 1);
        if (!record.contains("ensemble")) continue;
        const auto& json = record["ensemble"];
        ASSERT_EQ(json["unfinished"].size(), 1u) << json.dump();
        EXPECT_EQ(json["finished"].get<size_t>() + json["unfinished"][0]["units"].get<size_t>(), json["units"].get<size_t>());
        if (fs::exists(dir + "/a.db")) {
            EXPECT_EQ(QueryReal(dir + "/a.db", "SELECT COUNT(*) FROM plot"), json["finished"].get<double>());
        }
    }
}

namespace {

// Every output of a run: its directory's files (run.json left out), the database's tables but
// the run table, and the CSV files but run.csv.
std::map<std::string, std::string> OutputsOf(const std::string& base)
{
    std::map<std::string, std::string> all;
    for (const auto& [name, text] : FilesUnder(base + "/out")) all["out/" + name] = text;
    for (const auto& [name, text] : TablesOf(base + "/run.sqlite")) all["db/" + name] = text;
    // Every CSV row begins with the run's key, each run's own.
    auto csv = FilesUnder(base + "/csv");
    const std::string runCsv = csv["run.csv"];
    const size_t idAt = runCsv.find("\r\n") + 2;
    const std::string runId = runCsv.substr(idAt, runCsv.find(',', idAt) - idAt);
    EXPECT_EQ(runId.size(), 32u);
    std::string runKey = "\n";  // appended piece by piece (g++ 12 at -O2 sees overlapping copies otherwise)
    runKey += std::to_string(std::stoll(runId.substr(0, 13), nullptr, 16));
    runKey += ',';
    csv.erase("run.csv");
    for (auto& [name, text] : csv) {
        for (size_t at = text.find(runKey); at != std::string::npos; at = text.find(runKey, at)) text.replace(at, runKey.size(), "\nRUN,");
        all["csv/" + name] = text;
    }
    return all;
}

}  // namespace

// Ctrl-C, then --resume with the same command line: only the units not written are simulated,
// and the reports, console lines, database and CSV files end as the run alone writes them. A
// resume is refused for a complete run, and for other inputs or outputs.
TEST(EnsembleRun, AResumedRunEndsAsTheRunAlone)
{
    struct Case {
        const char* name;
        int records;
        std::vector<std::string> args;
        const char* firstWritten;  // a file that appears once a unit is written
        bool failing = false;      // the first record's units fail (a tree whose growth has a pole)
    };
    const std::vector<Case> cases = {
        {"replicates", 4, {"--replicates", "5", "--jobs", "2"}, "record-1/replicate-1/console.txt"},
        {"records alone", 10, {"--jobs", "2"}, "plots.txt"},
        {"a shard", 4, {"--replicates", "6", "--jobs", "2", "--shard", "1/2"}, "record-1/replicate-2/console.txt"},
        {"failed units", 4, {"--replicates", "5", "--jobs", "2"}, "record-2/replicate-1/console.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> records;
        if (c.failing) {
            // The yellow birch of 91.14 cm of small_plot.run's line 16 stops its run in year 1.
            std::vector<std::string> lines = LinesOf(ReadFileText(std::string(QUARN_TEST_DATA) + "/small_plot.run"));
            lines.at(15) = WithToken(lines.at(15), 4, "91.14");
            std::string failing;
            for (const std::string& line : lines) {
                if (line.rfind("END", 0) != 0) failing += line + "\n";
            }
            records.push_back(failing);
        }
        for (int i = 1; i <= c.records; ++i) records.push_back(SmallRecord(i, 40));
        const std::string run = Scratch("long.run", RunFileOf(records));
        const auto command = [&](const std::string& base) {
            std::vector<std::string> args = {"run", run, "-o", base + "/out", "--sqlite", base + "/run.sqlite", "--csv",
                                             base + "/csv", "-q"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            return args;
        };
        const std::string alone = MakeScratchDir();
        const int expected = c.failing ? 1 : 0;
        ASSERT_EQ(Cli(command(alone)).status, expected);

        const std::string base = MakeScratchDir();
        std::thread interrupter([&] {
            while (!fs::exists(base + "/out/" + c.firstWritten) || fs::file_size(base + "/out/" + c.firstWritten) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            kill(getpid(), SIGINT);
        });
        const CliResult stopped = Cli(command(base));
        interrupter.join();
        ASSERT_EQ(stopped.status, 130) << stopped.err;
        const auto json = nlohmann::json::parse(ReadFileText(base + "/out/run.json"))["ensemble"];
        ASSERT_EQ(json["unfinished"].size(), 1u) << json.dump();

        std::vector<std::string> again = command(base);
        again.push_back("--resume");
        const CliResult resumed = Cli(again);
        ASSERT_EQ(resumed.status, expected) << resumed.err;
        EXPECT_EQ(Differences(OutputsOf(alone), OutputsOf(base)), std::vector<std::string>{});
        const auto record = nlohmann::json::parse(ReadFileText(base + "/out/run.json"));
        EXPECT_EQ(record["status"], c.failing ? "failed" : "completed");
        EXPECT_EQ(record["ensemble"]["finished"], record["ensemble"].value("shard_units", record["ensemble"]["units"]));
        // The run row as the run alone ends it, the failed units' messages with it.
        EXPECT_EQ(QueryReal(base + "/run.sqlite", std::string("SELECT COUNT(*) FROM run WHERE status = '") +
                                                      (c.failing ? "failed" : "completed") + "'"),
                  1);
        EXPECT_EQ(QueryReal(base + "/run.sqlite", "SELECT json_array_length(failed_units) FROM run"),
                  QueryReal(alone + "/run.sqlite", "SELECT json_array_length(failed_units) FROM run"));
        EXPECT_EQ(QueryReal(base + "/run.sqlite", "SELECT json_array_length(failed_units) FROM run"), c.failing ? 5 : 0);

        // Nothing left to resume; another seed is another run.
        const CliResult complete = Cli(again);
        EXPECT_EQ(complete.status, 1);
        EXPECT_NE(complete.err.find(": there is nothing to resume"), std::string::npos) << complete.err;
    }
    const std::string base = MakeScratchDir();
    const std::string run = Scratch("two.run", RunFileOf({SmallRecord(1, 30), SmallRecord(2, 30)}));
    std::vector<std::string> args = {"run", run, "-o", base + "/out", "--replicates", "20", "--jobs", "2", "-q"};
    std::thread interrupter([&] {
        while (!fs::exists(base + "/out/record-1/replicate-1/console.txt")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(getpid(), SIGINT);
    });
    ASSERT_EQ(Cli(args).status, 130);
    interrupter.join();
    const struct {
        std::vector<std::string> change;
        const char* says;
    } refusals[] = {
        {{"--seed", "2"}, "the inputs or options differ"},
        {{"--trees", "t.txt"}, "the outputs differ"},
        {{"--sqlite", base + "/new.sqlite"}, "the outputs differ"},
    };
    for (const auto& r : refusals) {
        std::vector<std::string> changed = args;
        changed.insert(changed.end(), r.change.begin(), r.change.end());
        changed.push_back("--resume");
        const CliResult refused = Cli(changed);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(r.says), std::string::npos) << refused.err;
    }
    EXPECT_NE(Cli({"run", run, "-o", MakeScratchDir(), "--replicates", "2", "--resume"}).err.find("there is no run to resume"),
              std::string::npos);
}

// The units are counted, never listed: the largest number of units starts at once within a
// gigabyte of address space, an interrupt names the units left as one range, and each shard
// counts its own units.
TEST(EnsembleRun, TheUnitsAreCountedNotListed)
{
#if defined(__SANITIZE_ADDRESS__)
    const bool limitMemory = false;  // the address sanitizer reserves terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    const bool limitMemory = false;
#else
    const bool limitMemory = true;
#endif
#else
    const bool limitMemory = true;
#endif
    const std::string base = MakeScratchDir();
    const std::string run = Scratch("one.run", RunFileOf({SmallRecord(1, 3)}));
    const std::string out = base + "/out", err = base + "/err";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (limitMemory) {
            const rlimit limit{size_t{1} << 30, size_t{1} << 30};
            setrlimit(RLIMIT_AS, &limit);
        }
        freopen(err.c_str(), "w", stderr);
        execl(QUARN_BINARY, QUARN_BINARY, "run", run.c_str(), "-o", out.c_str(), "-q", "--replicates", "100000000",
              "--jobs", "2", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 2000 && !fs::exists(out + "/record-1/replicate-1/console.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGINT);
    int rc = 0;
    ASSERT_EQ(waitpid(pid, &rc, 0), pid);
    ASSERT_TRUE(WIFEXITED(rc)) << ReadFileText(err);
    EXPECT_EQ(WEXITSTATUS(rc), 130) << ReadFileText(err);
    const std::string text = ReadFileText(base + "/out/run.json");
    EXPECT_LT(text.size(), 16000u);  // a few kilobytes, not a line per unit
    const auto json = nlohmann::json::parse(text)["ensemble"];
    EXPECT_EQ(json["units"], 100000000u);
    ASSERT_EQ(json["unfinished"].size(), 1u);
    EXPECT_EQ(json["finished"].get<size_t>() + json["unfinished"][0]["units"].get<size_t>(), 100000000u);
    EXPECT_EQ(json["unfinished"][0]["last"], (nlohmann::json{{"record", 1}, {"replicate", 100000000}}));

    // A shard of 3 of the 7 units of a run: its own count on the console and in run.json.
    const CliResult shard = Cli({"run", Scratch("seven.run", RunFileOfRecords(7)), "-o", base + "/shard", "--jobs",
                                 "2", "--shard", "1/3"});
    ASSERT_EQ(shard.status, 0) << shard.err;
    EXPECT_EQ(shard.out.rfind("2 units of shard 1/3 (7 records, 1 replicate) simulated in ", 0), 0u) << shard.out;
    const auto shardJson = nlohmann::json::parse(ReadFileText(base + "/shard/run.json"))["ensemble"];
    EXPECT_EQ(shardJson["units"], 7);
    EXPECT_EQ(shardJson["shard_units"], 2);
    EXPECT_EQ(shardJson["finished"], 2);
}
