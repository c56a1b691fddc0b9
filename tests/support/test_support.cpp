/*
 * Builds model records for tests to run steps on, and starts the program as a child process for
 * tests of whole runs. MakeTestPlot ties a record to its scratch reports and registers it in a map
 * keyed by the record's address, so a test holding only the record can reach its reports, outputs
 * and interventions. Scratch directories are numbered below one root made on first use. A started
 * program is known by its pid, which a waiting function must collect.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

extern char** environ;

namespace {
std::FILE* Scratch()
{
    std::FILE* f = std::tmpfile();
    if (f == nullptr) std::abort();
    return f;
}

// MakeTestPlot opens and ~TestPlot closes exactly the members listed here, so a report left out
// gets no scratch file.
std::vector<std::FILE* TextReports::*> AllReports()
{
    return {&TextReports::EchoFile,      &TextReports::TracerFile,    &TextReports::PunchFile,
            &TextReports::PrintFile,     &TextReports::ProfileFile,   &TextReports::LogFile,
            &TextReports::LogExcelFile,  &TextReports::LeafAreaFile,  &TextReports::RegenFile,
            &TextReports::TempOutFile,   &TextReports::TreeListFile,  &TextReports::NdeadFile,
            &TextReports::BasalAreaFile, &TextReports::SizeClassFile, &TextReports::PlotListFile,
            &TextReports::PlotNoteFile};
}

struct ScratchRoot {
    std::filesystem::path root;
    int next = 0;
    ScratchRoot()
    {
        // mkdtemp overwrites the X's in place, so this has to be a writable array.
        char templ[] = "/tmp/quarn_test_XXXXXX";
        const char* made = mkdtemp(templ);
        if (made == nullptr) std::abort();
        root = made;
    }
    ~ScratchRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};
ScratchRoot& Root()
{
    static ScratchRoot root;  // one scratch tree per test program, removed at exit
    return root;
}

// The test plot of each state made by MakeTestPlot, for Reports() and Outputs().
std::map<const ModelState*, TestPlot*>& Plots()
{
    static std::map<const ModelState*, TestPlot*> plots;
    return plots;
}
}  // namespace

TestPlot::~TestPlot()
{
    // The members still exist while this body runs, so state gives the key; without the erase the
    // map would keep a pointer to a dead plot.
    Plots().erase(state.get());
    for (auto member : AllReports()) {
        if (reports.*member != nullptr) std::fclose(reports.*member);
    }
}

std::unique_ptr<TestPlot> MakeTestPlot()
{
    auto plot = std::make_unique<TestPlot>();
    plot->state = std::make_unique<ModelState>();
    ModelState& st = *plot->state;
    st.LayerStep = 0.2;
    st.ExtCoef = 0.4;
    st.SpecEndCode = -999;
    st.nplots = 1;
    for (auto member : AllReports()) plot->reports.*member = Scratch();
    plot->reports.console = &plot->console;
    Plots()[plot->state.get()] = plot.get();
    return plot;
}

// at() throws std::out_of_range for a record that MakeTestPlot did not register, even a copy of a
// registered one.
TextReports& Reports(const ModelState& st) { return Plots().at(&st)->reports; }

YearOutputs Outputs(const ModelState& st)
{
    TestPlot* plot = Plots().at(&st);
    return YearOutputs{plot->reports, nullptr, plot->input, &plot->interventions};
}

InterventionSource& Interventions(const ModelState& st) { return Plots().at(&st)->interventions; }

std::unique_ptr<TestPlot> MakeCanopyPlot()
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.PlotArea = st.SampleArea = 100;
    st.kyr = 1;
    st.nyears = 10;
    st.outint = st.logint = 1;
    st.SoilFert = 1e6;
    st.nspec = 5;
    for (int s = 1; s <= 5; ++s) {
        // 107.875 is (1000 - 137) / 8: the centimetres from breast height to 10 m, per centimetre
        // of an 8 cm diameter.
        st.HtB2[s] = 107.875;
        st.HtB3[s] = 1;
        st.GrowthRate[s] = 100;
        st.LightClass[s] = s;
        st.CrownForm[s] = 1;
        st.NutriClass[s] = 1;
    }
    st.AvailLight.fill(1);
    return plot;
}

int AddCanopyTree(ModelState& st, int s, double D, double base, double width)
{
    // The count is raised first, so the first tree of a new record is number 1 and ntrees is also
    // the last tree's number.
    const int i = ++st.ntrees;
    st.TreeSpec[i] = s;
    st.dbh[i] = D;
    st.CrownBase[i] = base;
    st.CrownWidth[i] = width;
    return i;
}

std::vector<CrownSlice> SlicesOfTree(const ModelState& st, int t)
{
    std::vector<CrownSlice> slices;
    for (int h = 1; h <= kLayers; ++h) {
        for (const CrownSlice& slice : st.Slices[h]) {
            if (slice.tree == t) slices.push_back(slice);
        }
    }
    return slices;
}

std::string FileText(std::FILE* file)
{
    std::fflush(file);
    const long end = std::ftell(file);
    std::string text(static_cast<size_t>(end), '\0');
    // C requires repositioning between writing and reading one stream; the seek to the end below
    // does the same for the next write, which then appends.
    std::rewind(file);
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    text.resize(got);
    std::fseek(file, 0, SEEK_END);
    return text;
}

std::string MakeScratchDir()
{
    ScratchRoot& r = Root();
    std::string name = "d";
    name += std::to_string(r.next++);  // not "d" + ...: GCC 12 warns falsely of an overlap there
    const std::filesystem::path dir = r.root / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string WriteScratchFile(const std::string& name, const std::string& text)
{
    const std::string path = MakeScratchDir() + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

pid_t StartProgramIn(const std::string& dir, const std::vector<std::string>& args)
{
    // The child opens these files before the shell's cd, so a relative dir is resolved from the
    // test program's directory. The shell's exec keeps the pid, so waiting and killing act on the
    // program itself.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir + "/stdin.txt").c_str(), O_RDONLY, 0);
    // Without arguments only standard output is redirected; errors stay on the test program's own
    // stream.
    const std::string out = dir + (args.empty() ? "/console.txt" : "/stdout.txt");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string errPath = dir + "/stderr.txt";
    if (!args.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // posix_spawn has no chdir action before glibc 2.29's non-portable one; a shell does it.
    std::string command = "cd '" + dir + "' && exec '" + QUARN_BINARY + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitForProgram(pid_t pid)
{
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // Exit statuses end at 255, so the two ranges cannot meet: SIGKILL (9) gives 1009.
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
}

int WaitForProgramWithin(pid_t pid, double seconds)
{
    int wstatus = 0;
    // waitpid returns 0 while the child runs and its pid once it has ended, filling wstatus;
    // WaitUntil does not ask again after that.
    const bool ended = WaitUntil([&] { return waitpid(pid, &wstatus, WNOHANG) == pid; }, seconds);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        return -1;
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
}

bool WaitUntil(const std::function<bool()>& ready, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so it is tried at least once even with zero
    // seconds.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
