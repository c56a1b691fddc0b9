// `quarn run` and the protocol with the user's files: an output over an input or over another
// output is refused before anything is written, one run at a time writes into a directory,
// run.json tells how the run ended, file errors name the role, the path and the reason, and a
// run file given as a pipe is read once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/sha256.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kRunFile = std::string(QUARN_TEST_DATA) + "/two_plots.run";

// Every file below `dir` with its bytes.
std::map<std::string, std::string> Tree(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = e.path().lexically_relative(dir).string();
        files[rel] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
                                    : (e.is_regular_file() ? ReadFileText(e.path().string()) : "<dir>");
    }
    return files;
}

// A work directory holding my.run (the two-plot run file), thin.txt, plots.txt and Echo.txt
// (copies of the run file), a symbolic link and a hard link to my.run, a copy of the run file as
// units/record-2/replicate-1/Echo.txt, and the language file in its parent.
std::string WorkDir()
{
    const std::string root = MakeScratchDir();
    const std::string dir = root + "/work";
    fs::create_directories(dir);
    std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
    for (const char* name : {"my.run", "plots.txt", "Echo.txt"}) fs::copy_file(kRunFile, dir + "/" + name);
    std::ofstream(dir + "/thin.txt") << "A 2 0 Sugar_maple 20 1 0 0 0 zzz\n";
    fs::create_symlink("my.run", dir + "/link.txt");
    fs::create_hard_link(dir + "/my.run", dir + "/hard.txt");
    fs::create_directories(dir + "/units/record-2/replicate-1");
    fs::copy_file(kRunFile, dir + "/units/record-2/replicate-1/Echo.txt");
    std::ofstream(dir + "/stdin.txt") << "";
    return dir;
}

struct Outcome {
    int status;
    std::string out, err;
};

Outcome RunIn(const std::string& dir, const std::vector<std::string>& args)
{
    const int status = WaitForProgramWithin(StartProgramIn(dir, args), 120);
    return {status, ReadFileText(dir + "/stdout.txt"), ReadFileText(dir + "/stderr.txt")};
}

// The one value of a query on a database, as SQLite spells it ("" for none).
std::string QueryText(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

nlohmann::json RunRecordOf(const std::string& dir)
{
    const std::string text = ReadFileText(dir + "/run.json");
    return text.empty() ? nlohmann::json() : nlohmann::json::parse(text);
}

// A bare-ground record of two species over the given number of years.
std::string LongRecord(int years)
{
    std::string text = ReadFileText(std::string(QUARN_TEST_DATA) + "/dense_regeneration.run");
    text.replace(text.find("1 0 0 50 1 1 0"), 14, "1 0 0 " + std::to_string(years) + " 1 1 0");
    text.replace(text.find("985.05"), 6, "30");
    for (size_t at; (at = text.find(" 1000 100 0.3")) != std::string::npos;) text.replace(at, 5, " 0.025");
    return text;
}

}  // namespace

TEST(RunFiles, AnOutputOverAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;  // after "quarn run: the ", DIR standing for the work directory
    };
    const Case cases[] = {
        {{"run", "my.run", "--trees", "my.run"}, "tree list DIR/my.run is the same file as the run file"},
        {{"run", "plots.txt"}, "plot list DIR/plots.txt is the same file as the run file"},
        {{"run", "Echo.txt"}, "report Echo.txt DIR/Echo.txt is the same file as the run file"},
        {{"run", "my.run", "--notes", "thin.txt", "--thin", "thin.txt"},
         "plot notes DIR/thin.txt is the same file as the intervention file"},
        {{"run", "my.run", "--basal-area", "link.txt"},
         "basal-area file DIR/link.txt is the same file as the run file DIR/my.run"},
        {{"run", "my.run", "--plots", "hard.txt"},
         "plot list DIR/hard.txt is the same file as the run file DIR/my.run"},
        {{"run", "my.run", "-o", "sub", "--trees", "../my.run"},
         "tree list DIR/my.run is the same file as the run file"},
        {{"run", "link.txt", "-o", "sub/..", "--size-classes", "my.run"},
         "size-class file DIR/my.run is the same file as the run file DIR/link.txt"},
        {{"run", "my.run", "-o", "new", "--trees", "same.txt", "--plots", "same.txt"},
         "plot list DIR/new/same.txt is the same file as the tree list"},
        {{"run", "my.run", "-o", "new", "--plots", "Echo.txt"},
         "plot list DIR/new/Echo.txt is the same file as the report Echo.txt"},
        {{"run", "my.run", "-o", "new", "--notes", "console.txt"},
         "console record DIR/new/console.txt is the same file as the plot notes"},
        // The database and the CSV files among the outputs.
        {{"run", "my.run", "-o", "new", "--sqlite", "new/Echo.txt"},
         "database DIR/new/Echo.txt is the same file as the report Echo.txt"},
        {{"run", "my.run", "-o", "new", "--sqlite", "new/run.json"},
         "database DIR/new/run.json is the same file as the run record"},
        {{"run", "my.run", "--sqlite", "r.db", "--trees", "r.db-wal"},
         "database's write-ahead log DIR/r.db-wal is the same file as the tree list"},
        {{"run", "my.run", "-o", "new", "--csv", "new", "--plots", "plot.csv"},
         "CSV file plot.csv DIR/new/plot.csv is the same file as the plot list"},
        {{"run", "my.run", "--csv", "c", "--sqlite", "c/tree.csv"},
         "CSV file tree.csv DIR/c/tree.csv is the same file as the database"},
        {{"run", "my.run", "--jobs", "2", "-o", "new", "--sqlite", "new/trees.txt"},
         "database DIR/new/trees.txt is the same file as the tree list"},
        // With replicates, the files of every unit's folder.
        {{"run", "my.run", "--replicates", "2", "-o", "new", "--trees", "console.txt"},
         "console record DIR/new/record-1/replicate-1/console.txt is the same file as the tree list"},
        {{"run", "my.run", "--replicates", "2", "-o", "new", "--trees", "Echo.txt"},
         "tree list DIR/new/record-1/replicate-1/Echo.txt is the same file as the report Echo.txt"},
        {{"run", "my.run", "--replicates", "2", "-o", "new", "--sqlite", "new/record-2/replicate-1/plots.txt"},
         "plot list DIR/new/record-2/replicate-1/plots.txt is the same file as the database"},
        {{"run", "my.run", "--replicates", "2", "-o", "new", "--csv", "new/record-1"},
         "folder of record 1's units DIR/new/record-1 is the same file as the CSV directory"},
        {{"run", "units/record-2/replicate-1/Echo.txt", "--replicates", "2", "-o", "units"},
         "report Echo.txt DIR/units/record-2/replicate-1/Echo.txt is the same file as the run file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const std::string dir = WorkDir();
        const auto before = Tree(dir);
        const Outcome r = RunIn(dir, c.args);
        EXPECT_EQ(r.status, 1);
        std::string want = "quarn run: the " + c.err + "; give it another name (nothing was written)\n";
        for (size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, dir);
        EXPECT_EQ(r.err, want);
        EXPECT_EQ(r.out, "");
        auto after = Tree(dir);
        after.erase("stdout.txt");
        after.erase("stderr.txt");
        EXPECT_EQ(after, before);  // the run file intact, no directory, no report, no lock
    }
}

TEST(RunFiles, TheProtocolRefusesTheSameWayInItsOwnWords)
{
    struct Case {
        std::string names;
        std::string line;
    };
    const Case cases[] = {
        {"my.run\nmy.run\nb.txt\nc.txt\np.txt\nn.txt\n######\n",
         "\n Problem: the file my.run is named as the tree list and as the run file; no file is written \n"},
        {"Echo.txt\nt.txt\nb.txt\nc.txt\np.txt\nn.txt\n######\n",
         "\n Problem: the file Echo.txt is named as the report Echo.txt and as the run file; no file is "
         "written \n"},
        {"my.run\nt.txt\nb.txt\nc.txt\np.txt\nthin.txt\nthin.txt\n",
         "\n Problem: the file thin.txt is named as the plot notes and as the intervention file; no file is "
         "written \n"},
        {"my.run\nsame.txt\nb.txt\nc.txt\nsame.txt\nn.txt\n######\n",
         "\n Problem: the file same.txt is named as the plot list and as the tree list; no file is written "
         "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string dir = WorkDir();
        std::ofstream(dir + "/stdin.txt") << c.names;
        const auto before = Tree(dir);
        EXPECT_EQ(WaitForProgramWithin(StartProgramIn(dir), 60), 1);
        const std::string console = ReadFileText(dir + "/console.txt");
        const std::string tail = c.line + "\n End of simulation. \n";
        ASSERT_GE(console.size(), tail.size()) << console;
        EXPECT_EQ(console.substr(console.size() - tail.size()), tail);
        auto after = Tree(dir);
        after.erase("console.txt");
        EXPECT_EQ(after, before);
    }
}

// A directory that holds what an earlier run wrote is written into again only with --force, in
// every layout, and a refusal leaves it as it was; a device is no earlier result.
TEST(RunFiles, AnEarlierRunsResultsAreReplacedOnlyWithForce)
{
    const std::vector<std::string> modes[] = {
        {}, {"--jobs", "2"}, {"--replicates", "2"}, {"--replicates", "2", "--reports", "none", "--sqlite", "r.db"}};
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode.empty() ? "a single run" : mode[0] + " " + mode[1]);
        const std::string dir = WorkDir();
        std::vector<std::string> args = {"run", "my.run", "-o", "out", "-q"};
        args.insert(args.end(), mode.begin(), mode.end());
        // A database is never replaced, --force or not: each run below gets a fresh name.
        const auto noDatabase = [&] { fs::remove(dir + "/r.db"); };
        ASSERT_EQ(RunIn(dir, args).status, 0);
        const auto first = Tree(dir + "/out");
        noDatabase();
        const Outcome again = RunIn(dir, args);
        EXPECT_EQ(again.status, 1);
        EXPECT_EQ(again.err, "quarn run: the run record " + dir +
                                 "/out/run.json exists already, from an earlier run; give --force to replace the "
                                 "earlier results, or choose another output directory\n");
        EXPECT_EQ(Tree(dir + "/out"), first);
        args.push_back("--force");
        noDatabase();
        const Outcome forced = RunIn(dir, args);
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_EQ(RunRecordOf(dir + "/out")["status"], "completed");
    }

    struct Case {
        std::vector<std::string> args;
        std::string existing;  // made in DIR/out: a file, a folder ("/"), a link leading nowhere ("@")
        std::string err;       // after "quarn run: the "
    };
    const Case cases[] = {
        {{}, "Echo.txt", "report Echo.txt DIR/out/Echo.txt"},  // the seven-line protocol's
        {{}, "trees.txt@", "tree list DIR/out/trees.txt"},
        {{"--jobs", "2"}, "console.txt", "console record DIR/out/console.txt"},
        {{"--replicates", "2"}, "record-2/", "folder of record 2's units DIR/out/record-2"},
        {{"--replicates", "2"}, "Echo.txt", ""},  // not written with replicates
        {{"--trees", "/dev/null"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        const std::string dir = WorkDir();
        fs::create_directories(dir + "/out");
        if (c.existing.ends_with("@")) {
            fs::create_symlink("../nowhere.txt", dir + "/out/" + c.existing.substr(0, c.existing.size() - 1));
        } else if (c.existing.ends_with("/")) {
            fs::create_directories(dir + "/out/" + c.existing);
        } else if (!c.existing.empty()) {
            std::ofstream(dir + "/out/" + c.existing) << "earlier";
        }
        const auto before = Tree(dir);
        std::vector<std::string> args = {"run", "my.run", "-o", "out", "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = RunIn(dir, args);
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        std::string want = "quarn run: the " + c.err +
                           " exists already, from an earlier run; give --force to replace the earlier results, or "
                           "choose another output directory\n";
        for (size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, dir);
        EXPECT_EQ(r.err, want);
        auto after = Tree(dir);
        for (const char* made : {"stdout.txt", "stderr.txt", "out/.quarn-lock"}) after.erase(made);
        EXPECT_EQ(after, before);
        EXPECT_EQ(ReadFileText(dir + "/my.run"), ReadFileText(kRunFile));
    }
}

// A second run into a directory that a run is writing into is refused; the kernel releases the
// lock of a run killed outright, whose run.json keeps saying `running`.
TEST(RunFiles, OneRunAtATimeWritesIntoADirectory)
{
    const std::string dir = WorkDir();
    std::ofstream(dir + "/long.run") << LongRecord(1000000);
    const pid_t first = StartProgramIn(dir, {"run", "long.run", "-o", "out", "-q"});
    ASSERT_TRUE(WaitUntil([&] { return ReadFileText(dir + "/out/Tracer.txt").size() > 2000; }, 60));

    const std::string other = dir + "/other";
    fs::create_directories(other);
    std::ofstream(other + "/stdin.txt") << "";
    const Outcome second = RunIn(other, {"run", kRunFile, "-o", dir + "/out"});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "quarn run: another run is writing into " + dir + "/out\n");
    EXPECT_EQ(RunRecordOf(dir + "/out")["command_line"][2], "long.run");  // the first run's record

    kill(first, SIGKILL);
    EXPECT_EQ(WaitForProgramWithin(first, 60), 1000 + SIGKILL);
    const nlohmann::json killed = RunRecordOf(dir + "/out");
    EXPECT_EQ(killed["status"], "running");
    EXPECT_TRUE(killed["exit_status"].is_null());

    const Outcome third = RunIn(other, {"run", kRunFile, "-o", dir + "/out", "-q", "--force"});
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(RunRecordOf(dir + "/out")["status"], "completed");
}

// run.json names the program, the command line and the inputs with their SHA-256, and its
// status, exit status and last year tell how the run ended.
TEST(RunFiles, RunJsonTellsHowTheRunEnded)
{
    struct Case {
        std::string runText;
        int signal;
        int status;
        const char* word;
    };
    std::string cut = ReadFileText(kRunFile);
    cut.erase(cut.find("102 Mature_hardwood_stand"));  // the second record lacks its note and end
    const Case cases[] = {
        {ReadFileText(kRunFile), 0, 0, "completed"},
        {cut, 0, 1, "failed"},
        {LongRecord(1000000), SIGINT, 130, "interrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string dir = WorkDir();
        std::ofstream(dir + "/x.run") << c.runText;
        const std::vector<std::string> args = {"run",   "x.run",        "-o",       "out",    "--thin",
                                               "thin.txt", "-q", "--sqlite", "out/run.db", "--tables",
                                               "stand,tree", "--tree-every", "3"};
        const pid_t pid = StartProgramIn(dir, args);
        if (c.signal != 0) {
            ASSERT_TRUE(WaitUntil([&] { return ReadFileText(dir + "/out/Tracer.txt").size() > 2000; }, 60));
            kill(pid, c.signal);
        }
        EXPECT_EQ(WaitForProgramWithin(pid, 120), c.status);

        const nlohmann::json json = RunRecordOf(dir + "/out");
        EXPECT_EQ(json["program"], "quarn");
        EXPECT_TRUE(json["version"].is_string());
        // The build: a commit (or "unknown" without git), the compiler and the C library.
        EXPECT_FALSE(json["commit"].get<std::string>().empty());
        EXPECT_NE(json["compiler"].get<std::string>().find_first_of("0123456789"), std::string::npos);
        EXPECT_FALSE(json["c_library"].get<std::string>().empty());
        // The run as the database knows it, the random stream of every record and what it wrote.
        const std::string runId = json["run_id"];
        EXPECT_EQ(runId.size(), 32u);
        EXPECT_EQ(QueryText(dir + "/out/run.db", "SELECT run_id FROM run"), runId);
        EXPECT_EQ(QueryText(dir + "/out/run.db", "SELECT COUNT(*) FROM stand WHERE run_key <> (SELECT run_key FROM run)"), "0");
        EXPECT_EQ(json["language"], "en");
        EXPECT_EQ(json["rng"], "ran2");
        EXPECT_EQ(json["seed"], 21942);
        EXPECT_EQ(json["tables"], nlohmann::json({"run", "stand", "tree"}));
        EXPECT_EQ(json["tree_every"], 3);
        std::map<std::string, std::string> outputs;
        for (const auto& o : json["outputs"]) outputs[o["role"]] = o["path"];
        EXPECT_EQ(outputs["tree list"], dir + "/out/trees.txt");
        EXPECT_EQ(outputs["report Print.txt"], dir + "/out/Print.txt");
        EXPECT_EQ(outputs["database"], dir + "/out/run.db");
        EXPECT_EQ(outputs["run record"], dir + "/out/run.json");
        EXPECT_EQ(outputs.count("CSV directory"), 0u);
        std::vector<std::string> commandLine = json["command_line"];
        commandLine.erase(commandLine.begin());  // the program's path
        EXPECT_EQ(commandLine, args);
        ASSERT_EQ(json["inputs"].size(), 2u);
        EXPECT_EQ(json["inputs"][0]["path"], dir + "/x.run");
        EXPECT_EQ(json["inputs"][0]["sha256"], Sha256Hex(c.runText));
        EXPECT_EQ(json["inputs"][1]["role"], "intervention file");
        EXPECT_EQ(json["inputs"][1]["sha256"], Sha256Hex(ReadFileText(dir + "/thin.txt")));
        EXPECT_EQ(json["started"].get<std::string>().size(), 20u);
        EXPECT_EQ(json["status"], c.word);
        EXPECT_EQ(json["exit_status"], c.status);
        if (c.signal != 0) {
            // The last year is the last one the reports hold: two Tracer lines a year.
            const std::string tracer = ReadFileText(dir + "/out/Tracer.txt");
            EXPECT_EQ(json["last_record"], 1);
            EXPECT_EQ(json["last_plot"], 7);
            EXPECT_EQ(json["last_year"].get<size_t>() * 2,
                      static_cast<size_t>(std::count(tracer.begin(), tracer.end(), '\n')));
        } else {
            // The second record of the cut file cannot be read: the first one is the last.
            EXPECT_EQ(json["last_record"], c.status == 0 ? 2 : 1);
            EXPECT_EQ(json["last_plot"], c.status == 0 ? 2 : 1);
            EXPECT_EQ(json["last_year"], 30);
        }
        EXPECT_FALSE(fs::exists(dir + "/out/run.json.tmp"));
        int leftovers = 0;
        for (const auto& e : fs::directory_iterator(dir + "/out"))
            leftovers += e.path().filename().string().rfind("run.json.", 0) == 0;
        EXPECT_EQ(leftovers, 0);  // no temporary file of the atomic writes is left
    }
}

TEST(RunFiles, FileErrorsNameTheRoleThePathAndTheReason)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"run", "sub"}, "quarn run: cannot read the run file DIR/sub: Is a directory\n"},
        {{"run", "none.run"},
         "quarn run: cannot read the run file DIR/none.run: No such file or directory\n"},
        {{"run", "my.run", "--thin", "sub"},
         "quarn run: cannot read the intervention file DIR/sub: Is a directory\n"},
        {{"run", "my.run", "--trees", "sub"},
         "quarn run: cannot create the tree list DIR/sub: Is a directory\n"},
        {{"run", "my.run", "--notes", "none/n.txt"},
         "quarn run: cannot create the plot notes DIR/none/n.txt: No such file or directory\n"},
        {{"run", "my.run", "--trees", "/dev/full"},
         "quarn run: cannot write the tree list /dev/full: No space left on device\n"},
        {{"run", "my.run", "-o", "my.run/out"},
         "quarn run: cannot create the output directory DIR/my.run/out: Not a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const std::string dir = WorkDir();
        fs::create_directories(dir + "/sub");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-q", "--force"});  // over the work directory's Echo.txt
        const Outcome r = RunIn(dir, args);
        EXPECT_EQ(r.status, 1);
        std::string want = c.err;
        for (size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, dir);
        EXPECT_EQ(r.err, want);
        EXPECT_EQ(ReadFileText(dir + "/my.run"), ReadFileText(kRunFile));
    }
}

// A run file given as a pipe is read once: the record count of the progress line, the check and
// the run all work from that copy, and the results are those of the file itself.
TEST(RunFiles, ARunFileFromAPipeIsReadOnce)
{
    const std::string dir = WorkDir();
    ASSERT_EQ(std::system(("cd '" + dir + "' && cat my.run | '" + QUARN_BINARY +
                           "' run /dev/stdin -o piped --progress > piped.out 2> piped.err")
                              .c_str()),
              0);
    EXPECT_EQ(WaitForProgramWithin(StartProgramIn(dir, {"run", "my.run", "-o", "file", "-q"}), 120), 0);
    for (const char* name : {"trees.txt", "plots.txt", "Punch.txt", "Echo.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadFileText(dir + "/file/" + name).empty());
        EXPECT_EQ(ReadFileText(dir + "/piped/" + name), ReadFileText(dir + "/file/" + name));
    }
    const std::string out = ReadFileText(dir + "/piped.out");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
    EXPECT_NE(ReadFileText(dir + "/piped.err").find("of 2"), std::string::npos);  // the record count
}

// The terminal shows a line per plot at its set-up and at its end, with the stand of Punch.txt's
// last summary (975 stems/ha, 25.33 m2/ha); the interventions of a plot count its set-up's block.
TEST(RunFiles, ThePlotLinesCountTheInterventionsOfEachPlot)
{
    const std::string dir = WorkDir();
    std::ofstream(dir + "/thin.txt")
        << "Set-up 2 0 Sugar_maple 20 1 0 0 0 zzz\nYear10 2 10 Yellow_birch 50 0 0 0 0\nzzz\n";
    const Outcome r = RunIn(dir, {"run", "my.run", "--thin", "thin.txt", "-o", "out", "--no-progress"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "plot BareGround (number 1): set up, 30 years to run\n"
        "plot BareGround (number 1): 30 years done; basal area 9.4 m2/ha, 1925 stems/ha, 0 interventions\n"
        "plot MatureHardwood (number 2): set up, 30 years to run\n"
        "plot MatureHardwood (number 2): 30 years done; basal area 25.3 m2/ha, 975 stems/ha, 2 "
        "interventions\n");
    EXPECT_NE(ReadFileText(dir + "/out/console.txt").find("\n Thinning: Year10 2 10 \n"), std::string::npos);
}
