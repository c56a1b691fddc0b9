// The run driver: finds the report language, reads the seven file names, opens the run file
// and every report, then simulates the plot records one after the other, each for its own
// number of years. Every failure ends the run with a console line (a plot too large for the
// tables with its line in Echo.txt), the reports flushed as far as they were written, the end
// message and exit status 1.
#include "driver/run_driver.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "state/input_error.h"
#include "driver/run_session.h"
#include "state/model_state.h"
#include "state/run_observer.h"
#include "state/stop_request.h"

namespace {

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// A signal handler can only set a flag; the year loop looks at it after every simulated year.
extern "C" void OnStopSignal(int sig) { stop_request::Request(sig); }

// Catches SIGINT and SIGTERM for the lifetime of a run and restores the previous handlers.
class StopSignals {
public:
    StopSignals()
    {
        stop_request::Clear();
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// One report: where the record keeps its handle, and its name for messages.
struct Report {
    std::FILE* ModelState::*handle;
    std::string name;
};

std::string Joined(const std::string& dir, const std::string& name)
{
    if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Creates one report, or stops the run when it cannot be created.
void Create(ModelState& st, std::vector<Report>& reports, std::FILE* ModelState::*handle, const std::string& name,
            const std::string& path, const std::function<std::FILE*(const std::string&)>& open)
{
    std::FILE* f = open ? open(path) : std::fopen(path.c_str(), "w");
    if (f == nullptr) throw RunFailure{"\n Problem to open the file " + name + " \n"};
    st.*handle = f;
    reports.push_back(Report{handle, name});
}

// Flushes every report; names the first one that could not be written completely.
const Report* FirstUnwritten(ModelState& st, const std::vector<Report>& reports, bool flush)
{
    for (const Report& r : reports) {
        std::FILE* f = st.*r.handle;
        if (f == nullptr) continue;
        if (flush && std::fflush(f) != 0) return &r;
        if (std::ferror(f)) return &r;
    }
    return nullptr;
}

void CloseAll(ModelState& st, const std::vector<Report>& reports)
{
    for (const Report& r : reports) {
        if (st.*r.handle != nullptr) std::fclose(st.*r.handle);
        st.*r.handle = nullptr;
    }
    if (st.runfile != nullptr) std::fclose(st.runfile);
    st.runfile = nullptr;
}

void WriteFailure(const Report& r) { throw RunFailure{"\n Problem to write the file " + r.name + " \n"}; }

}  // namespace

std::string TooLargeMessage(const ModelState& st)
{
    return "\n Error in run file: the plot " + st.plotname + " (number " + std::to_string(st.plotnum) +
           ") is too large for the tables (nmax above " + std::to_string(kMaxTrees) + "); the run stops before it";
}

int RunSession::Run()
{
    ModelState& st = *state;
    std::vector<Report> reports;
    std::optional<StopSignals> signals;
    if (catchSignals) signals.emplace();
    int status = 0;
    const auto sayError = [&](const std::string& text) {
        if (errors == nullptr) {
            st.Say("%s", text.c_str());
        } else {
            *errors << text;
            errors->flush();
        }
    };
    try {
        st.LayerStep = 0.2;
        st.ExtCoef = 0.4;
        st.stoprun = 0;
        st.SpecEndCode = -999;

        st.RunFileName = nextName();
        if (runFileText) {
            // An empty copy is read as an empty file (fmemopen refuses a buffer of size 0).
            st.runfile = runFileText->empty() ? std::fopen("/dev/null", "r")
                                              : fmemopen(runFileText->data(), runFileText->size(), "r");
        } else {
            st.runfile = std::fopen(st.RunFileName.c_str(), "r");
        }
        if (!runFileText && st.runfile != nullptr && IsDirectory(st.RunFileName)) {
            // A directory opens but reads as an empty file: the run would end at once as if done.
            std::fclose(st.runfile);
            st.runfile = nullptr;
        }
        if (st.runfile == nullptr) {
            sayError("\n Problem to open the file " + st.RunFileName + " \n");
            if (waitOnMissingRunFile) {
                st.Say("\n <Press return>");
                waitForReturn();
            }
            throw RunFailure{""};
        }
        st.runline = 1;

        const std::pair<std::FILE* ModelState::*, const char*> fixed[] = {
            {&ModelState::EchoFile, "Echo.txt"},         {&ModelState::TracerFile, "Tracer.txt"},
            {&ModelState::PunchFile, "Punch.txt"},       {&ModelState::PrintFile, "Print.txt"},
            {&ModelState::ProfileFile, "Profile.txt"},   {&ModelState::LogFile, "Log.txt"},
            {&ModelState::LogExcelFile, "LogExcel.txt"}, {&ModelState::LeafAreaFile, "LogLeafArea.txt"},
            {&ModelState::RegenFile, "Regen.txt"},       {&ModelState::TempOutFile, "TempOut.txt"},
        };
        for (const auto& [handle, name] : fixed) Create(st, reports, handle, name, Joined(outputDir, name), openReport);

        // The user-named results, read and created in turn, with Ndead_Trees.txt after the tree list.
        std::string name = nextName();
        Create(st, reports, &ModelState::TreeListFile, name, Joined(outputDir, name), openReport);
        Create(st, reports, &ModelState::NdeadFile, "Ndead_Trees.txt", Joined(outputDir, "Ndead_Trees.txt"),
               openReport);
        for (auto handle : {&ModelState::BasalAreaFile, &ModelState::SizeClassFile, &ModelState::PlotListFile,
                            &ModelState::PlotNoteFile}) {
            name = nextName();
            Create(st, reports, handle, name, Joined(outputDir, name), openReport);
        }

        st.ThinFileName = nextName();
        st.Say("\n Intervention file: %s", st.ThinFileName.c_str());
        st.thinflag = st.ThinFileName == "######" ? -999 : 1;

        st.WriteResultHeaders();

        while (true) {
            st.ngaps = 0;
            st.ReadPlot();
            if (st.stoprun == 1) {
                // The end record and the end of the file end the run normally; a plot too large
                // for the tree table (its nmax above the table, as ReadPlot found it) is a failure.
                if (st.nmax > kMaxTrees) {
                    status = 1;
                    // The protocol's console stays as it always was; the command line names the plot.
                    if (errors != nullptr) sayError(TooLargeMessage(st));
                }
                break;
            }
            if (st.observer) st.observer->RecordSetUp(st);
            if (onRecord) onRecord(st);
            if (!readOnly) st.WritePlotTraceHeaders();
            for (st.kyr = 1; !readOnly && st.kyr <= st.nyears; ++st.kyr) {
                st.RunYear();
                if (const Report* r = FirstUnwritten(st, reports, false)) WriteFailure(*r);
                if (st.observer) st.observer->YearDone(st);
                if (onYear) onYear(st);
                if (stop_request::Requested()) break;
            }
            if (stop_request::Requested()) {
                const int year = st.kyr > st.nyears ? st.nyears : st.kyr;
                sayError("\n Run interrupted in year " + std::to_string(year) + " of plot " +
                         std::to_string(st.plotnum));
                status = 128 + stop_request::signal.load();
                break;
            }
            // The character after a record is dropped; at the end of the file the run is over.
            const int c = std::fgetc(st.runfile);
            if (c == EOF) break;
            if (c == '\n') ++st.runline;
        }
        if (const Report* r = FirstUnwritten(st, reports, true)) WriteFailure(*r);
    } catch (const InputError& e) {
        sayError("\n Error in run file, line " + std::to_string(e.line) + ": " + e.sentence);
        status = 1;
    } catch (const RunFailure& e) {
        if (!e.message.empty()) sayError(e.message);
        status = 1;
    }
    FirstUnwritten(st, reports, true);
    CloseAll(st, reports);
    st.Say("\n End of simulation. \n");
    return status;
}

int RunProgram(std::istream& in, std::ostream& out)
{
    RunSession session;
    ModelState& st = *session.state;
    st.console = &out;
    st.input = &in;

    // The language file lies in the parent of the working directory.
    std::vector<char> buf(4096);
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) {
            const std::string why = std::strerror(errno);
            std::fprintf(stderr, "_getcwd error: %s\n", why.c_str());
            st.Say("\n Error to identify the language file in workspace");
            st.Say("\n End of simulation. \n");
            return 1;
        }
        buf.resize(buf.size() * 2);
    }
    const std::string cwd = buf.data();
    st.Say("%s \nLength: %d\n", cwd.c_str(), static_cast<int>(cwd.size()));
    const size_t slash = cwd.rfind('/');
    const std::string prefix = slash == std::string::npos ? cwd.substr(0, 1) : cwd.substr(0, slash + 1);
    st.Say("\n NewpathLang %42s", prefix.c_str());
    const std::string langPath = prefix + "$Language_TERVALO.txt";
    std::ifstream langFile(langPath);
    if (!langFile) {
        st.Say("\n Problem to open the file %s \n", langPath.c_str());
        st.Say("\n End of simulation. \n");
        return 1;
    }
    std::string LangWord;
    langFile >> LangWord;
    st.lang = LangWord == "English" ? 1 : 2;

    // Each name is one whole line of standard input; a missing line is an empty name.
    session.nextName = [&in]() {
        std::string line;
        if (!std::getline(in, line)) line.clear();
        return line;
    };
    session.waitForReturn = [&in]() {
        std::string line;
        std::getline(in, line);
    };
    session.waitOnMissingRunFile = true;
    return session.Run();
}
