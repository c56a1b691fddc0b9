// The run driver: finds the report language, reads the seven file names, opens the run file
// and every report, then simulates the plot records one after the other, each for its own
// number of years. Every failure ends the run with a console line (a plot too large for the
// tables with its line in Echo.txt), the reports flushed as far as they were written, the end
// message and exit status 1.
#include "driver/run_driver.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "state/input_error.h"
#include "driver/output_guard.h"
#include "driver/read_record.h"
#include "driver/report_files.h"
#include "driver/run_session.h"
#include "driver/stop_signals.h"
#include "state/model_state.h"
#include "driver/year_run.h"
#include "text_reports/year_reports.h"
#include "state/stop_request.h"

namespace {

bool IsDirectory(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The bytes of the file `path`; nothing when it cannot be opened or read, or is a directory
// (which opens but reads as an empty file: the run would end at once as if done).
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    if (IsDirectory(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

// A Ctrl-C or SIGTERM while the file names are read.
struct NamesInterrupted {};

std::string Joined(const std::string& dir, const std::string& name)
{
    if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The line of a stop honoured inside a record: `abandonedYear` the year left unfinished, -1 for
// the set-up, 0 when the stop came at the end of a year.
std::string InterruptionLine(const ModelState& st, int abandonedYear)
{
    const std::string plot = std::to_string(st.plotnum);
    if (abandonedYear == -1) return "\n Run interrupted while plot " + plot + " was set up: the reports end before it";
    if (abandonedYear > 0) {
        return "\n Run interrupted in year " + std::to_string(abandonedYear) + " of plot " + plot +
               ", before its end: the reports hold the years up to " + std::to_string(abandonedYear - 1);
    }
    const int year = st.kyr > st.nyears ? st.nyears : st.kyr;
    return "\n Run interrupted in year " + std::to_string(year) + " of plot " + plot;
}

// Reads and sets up the next record with no line written (the records before a continued one).
PlotRecord SilentRead(ModelState& st, RunFileReader& reader)
{
    return ReadRecord(st, reader, static_cast<const TextReports*>(nullptr));
}

}  // namespace

std::string TooLargeMessage(const PlotRecord& rec)
{
    return "\n Error in run file, line " + std::to_string(rec.shadowLine) + ": the plot " + rec.plotname +
           " (number " + std::to_string(rec.plotnum) + ") is too large for the tables: " +
           TooLargeCause(rec, SizeOf(rec)) + "; the run stops before it";
}

std::vector<RunFile> RunOutputs(const std::string& outputDir, const std::array<std::string, 5>& names)
{
    std::vector<RunFile> out;
    for (const char* name : {"Echo.txt", "Tracer.txt", "Punch.txt", "Print.txt", "Profile.txt", "Log.txt",
                             "LogExcel.txt", "LogLeafArea.txt", "Regen.txt", "TempOut.txt"}) {
        out.push_back({std::string("report ") + name, Joined(outputDir, name)});
    }
    out.push_back({"tree list", Joined(outputDir, names[0])});
    out.push_back({"dead-tree list", Joined(outputDir, "Ndead_Trees.txt")});
    out.push_back({"basal-area file", Joined(outputDir, names[1])});
    out.push_back({"size-class file", Joined(outputDir, names[2])});
    out.push_back({"plot list", Joined(outputDir, names[3])});
    out.push_back({"plot notes", Joined(outputDir, names[4])});
    return out;
}

std::string SameFileMessage(const std::string& prefix, const RunFile& a, const RunFile& b)
{
    if (prefix.empty()) {
        return "\n Problem: the file " + a.path + " is named as the " + a.role + " and as the " + b.role +
               "; no file is written \n";
    }
    const std::string pa = ShownPath(a.path);
    const std::string pb = ShownPath(b.path);
    return prefix + ": the " + a.role + " " + pa + " is the same file as the " + b.role +
           (pb == pa ? "" : " " + pb) + "; give it another name (nothing was written)\n";
}

int RunSession::Run()
{
    ModelState& st = *state;
    TextReports out;
    out.console = console;
    out.lang = lang;
    const YearOutputs yearOutputs{out, rows, input, &interventions};
    ReportFiles reports(messagePrefix);
    reports.OpenWith(openReport);
    std::optional<StopSignals> signals;
    if (installStopSignals) signals.emplace();
    lastRecord = 0;
    lastPlot = 0;
    lastYear = 0;
    int status = 0;
    const auto sayError = [&](const std::string& text) {
        if (errors != nullptr) {
            *errors << text;
            errors->flush();
        }
        out.Say("%s", text.c_str());
    };
    const auto name = [&]() {
        std::string n = nextName();
        if (stop_request::Requested()) throw NamesInterrupted{};
        return n;
    };
    try {
        st.LayerStep = 0.2;
        st.ExtCoef = 0.4;
        st.stoprun = 0;
        st.SpecEndCode = -999;

        const std::string runFileName = name();
        // The run file is read whole, once (unless the front end has read it); the records are
        // read from these bytes.
        std::optional<std::string> readText;
        if (!runFileText) readText = ReadWholeFile(runFileName);
        const std::string* const runText = runFileText ? &*runFileText : readText ? &*readText : nullptr;
        if (runText == nullptr) {
            sayError("\n Problem to open the file " + runFileName + " \n");
            if (waitOnMissingRunFile) {
                out.Say("\n <Press return>");
                waitForReturn();
                if (stop_request::Requested()) throw NamesInterrupted{};
            }
            throw RunFailure{""};
        }
        RunFileReader reader(*runText);

        // The other six names are read before any output is created, so that no output is
        // created over an input or over another output.
        std::array<std::string, 5> results;
        for (std::string& r : results) r = name();
        interventions.fileName = name();
        const std::vector<RunFile> outputs = RunOutputs(outputDir, results);
        std::vector<RunFile> inputs{{"run file", runFileName}};
        if (interventions.Named()) inputs.push_back({"intervention file", interventions.fileName});
        if (const auto same = FirstSameFile(inputs, outputs)) {
            throw RunFailure{SameFileMessage(messagePrefix, same->first, same->second)};
        }

        const std::pair<std::FILE* TextReports::*, const char*> fixed[] = {
            {&TextReports::EchoFile, "Echo.txt"},         {&TextReports::TracerFile, "Tracer.txt"},
            {&TextReports::PunchFile, "Punch.txt"},       {&TextReports::PrintFile, "Print.txt"},
            {&TextReports::ProfileFile, "Profile.txt"},   {&TextReports::LogFile, "Log.txt"},
            {&TextReports::LogExcelFile, "LogExcel.txt"}, {&TextReports::LeafAreaFile, "LogLeafArea.txt"},
            {&TextReports::RegenFile, "Regen.txt"},       {&TextReports::TempOutFile, "TempOut.txt"},
        };
        size_t k = 0;
        for (const auto& [handle, fixedName] : fixed) reports.Create(out, handle, fixedName, "report", outputs[k++].path);
        // The user-named results with Ndead_Trees.txt after the tree list.
        const std::pair<std::FILE* TextReports::*, std::string> named[] = {
            {&TextReports::TreeListFile, results[0]},  {&TextReports::NdeadFile, "Ndead_Trees.txt"},
            {&TextReports::BasalAreaFile, results[1]}, {&TextReports::SizeClassFile, results[2]},
            {&TextReports::PlotListFile, results[3]},  {&TextReports::PlotNoteFile, results[4]},
        };
        for (const auto& [handle, resultName] : named) {
            reports.Create(out, handle, resultName, outputs[k].role, outputs[k].path);
            ++k;
        }

        out.Say("\n Intervention file: %s", interventions.fileName.c_str());

        WriteResultHeaders(out.TreeListFile, out.BasalAreaFile, out.SizeClassFile, lang);
        const auto yearDone = [&]() {
            const std::string failure = reports.FirstUnwritten(out);
            if (!failure.empty()) throw RunFailure{failure};
            reports.MarkEnds(out);
        };
        yearDone();

        bool anyRecord = false;  // a file of white space only holds no plot record
        while (true) {
            // The year left unfinished by a stop: -1 the record's set-up, 0 none.
            int abandonedYear = 0;
            bool inYears = false;
            // Records read again up to a continued one write nothing (see continueRecord).
            const bool continued = continueRecord > 0 && st.recordNumber + 1 <= continueRecord;
            try {
                st.ngaps = 0;
                ++st.recordNumber;  // the weather series of a record is chosen by its position
                const PlotRecord rec = continued ? SilentRead(st, reader) : ReadRecord(st, reader, out);
                if (rec.kind == RecordKind::EndOfFile && !anyRecord) {
                    throw RunFailure{"\n Error in run file: it holds no plot record"};
                }
                anyRecord = true;
                if (st.stoprun == 1) {
                    // The end record and the end of the file end the run normally; a plot too large
                    // for the tree table (its nmax above the table, as the reading found it) is a failure.
                    if (rec.kind == RecordKind::TooLarge) {
                        status = 1;
                        // The protocol's console stays as it always was; the command line names the plot.
                        if (errors != nullptr) sayError(TooLargeMessage(rec));
                    }
                    break;
                }
                int firstYear = 1;
                if (continued) {
                    if (st.recordNumber < continueRecord) {
                        if (!reader.DropSeparator()) break;
                        continue;
                    }
                    continueState(st);
                    firstYear = st.kyr + 1;
                } else {
                    if (rows != nullptr) rows->RecordRead(st);
                    if (st.initmode != 0) RunSetUpYear(st, yearOutputs);  // a tree list was set up
                    if (rows != nullptr) rows->RecordSetUp(st, st.facts);
                }
                if (onRecord) onRecord(st);
                if (!readOnly && !continued) WritePlotTraceHeaders(out.LogExcelFile, out.RegenFile);
                yearDone();
                lastRecord = st.recordNumber;
                lastPlot = st.plotnum;
                lastYear = firstYear - 1;
                inYears = true;
                for (st.kyr = firstYear; !readOnly && st.kyr <= st.nyears; ++st.kyr) {
                    RunYear(st, yearOutputs);
                    yearDone();
                    if (rows != nullptr) rows->YearDone(st);
                    lastYear = st.kyr;
                    if (onYear) onYear(st);
                    if (stop_request::Requested()) break;
                }
            } catch (const stop_request::YearAbandoned&) {
                abandonedYear = inYears ? st.kyr : -1;
                reports.CutBackToMarks(out);
            }
            if (stop_request::Requested()) {
                sayError(InterruptionLine(st, abandonedYear));
                status = 128 + stop_request::signal.load();
                break;
            }
            if (onPlotEnd && !readOnly) onPlotEnd(st);
            // The character after a record is dropped; at the end of the file the run is over.
            if (!reader.DropSeparator()) break;
        }
        const std::string failure = reports.FirstUnwritten(out);
        if (!failure.empty()) throw RunFailure{failure};
    } catch (const InputError& e) {
        sayError("\n Error in run file, line " + std::to_string(e.line) + ": " + e.sentence);
        status = 1;
    } catch (const RunFailure& e) {
        if (!e.message.empty()) sayError(e.message);
        status = 1;
    } catch (const NamesInterrupted&) {
        // The protocol reads the names from its input; a command has them from its arguments.
        sayError(messagePrefix.empty() ? "\n Run interrupted while the file names were read"
                                       : "\n" + messagePrefix + ": interrupted while the inputs were read");
        status = 128 + stop_request::signal.load();
    }
    reports.FirstUnwritten(out);
    reports.CloseAll(out);
    out.Say("\n End of simulation. \n");
    return status;
}

int RunProgram(std::istream& in, std::ostream& consoleStream)
{
    // Ctrl-C and SIGTERM are caught from the start, also while the file names are awaited (they
    // close standard input, so that no read is left waiting).
    StopSignals signals;
    struct InputClosedOnStop {
        explicit InputClosedOnStop(bool on) { closeInputOnStop = on; }
        ~InputClosedOnStop() { closeInputOnStop = false; }
    } inputClosed(&in == &std::cin);
    RunSession session;
    session.installStopSignals = false;
    session.console = &consoleStream;
    session.input = &in;
    TextReports out;  // the console lines before the run
    out.console = &consoleStream;

    // The language file lies in the parent of the working directory.
    std::vector<char> buf(4096);
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) {
            const std::string why = std::strerror(errno);
            std::fprintf(stderr, "_getcwd error: %s\n", why.c_str());
            out.Say("\n Error to identify the language file in workspace");
            out.Say("\n End of simulation. \n");
            return 1;
        }
        buf.resize(buf.size() * 2);
    }
    const std::string cwd = buf.data();
    out.Say("%s \nLength: %d\n", cwd.c_str(), static_cast<int>(cwd.size()));
    const size_t slash = cwd.rfind('/');
    const std::string prefix = slash == std::string::npos ? cwd.substr(0, 1) : cwd.substr(0, slash + 1);
    out.Say("\n NewpathLang %42s", prefix.c_str());
    const std::string langPath = prefix + "$Language_TERVALO.txt";
    std::ifstream langFile(langPath);
    if (!langFile) {
        out.Say("\n Problem to open the file %s \n", langPath.c_str());
        out.Say("\n End of simulation. \n");
        return 1;
    }
    std::string LangWord;
    langFile >> LangWord;
    session.lang = LangWord == "English" ? 1 : 2;

    // Each name is one whole line of standard input; a missing line is an empty name.
    session.nextName = [&in]() {
        std::string line;
        if (!std::getline(in, line)) line.clear();
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a line ended by CR LF
        return line;
    };
    session.waitForReturn = [&in]() {
        std::string line;
        std::getline(in, line);
    };
    session.waitOnMissingRunFile = true;
    return session.Run();
}
