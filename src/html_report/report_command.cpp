// `quarn report`: reads the results of a run, builds the charts of every plot record and
// writes the page. The page is written to a temporary file beside FILE and renamed over it at
// the end, so a failure leaves FILE as it was; an existing FILE is replaced only when it is a
// page that quarn report wrote (or with --force), never the results themselves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "html_report/report.h"
#include "html_report/report_charts.h"
#include "html_report/report_page.h"
#include "html_report/report_scenarios.h"
#include "html_report/report_source.h"
#include "export/unique_file.h"

namespace {

using nlohmann::json;

// Gives a string column without its JSON quotes and any other type as its JSON text, so the number
// 5 becomes "5". A missing column and a NULL both give "". The contains test has to come first,
// because indexing a const object with an absent key is undefined.
std::string Text(const json& row, const char* column)
{
    if (!row.contains(column) || row[column].is_null()) return "";
    return row[column].is_string() ? row[column].get<std::string>() : row[column].dump();
}

// Expects the value as Text returns it: "fr" and "Français" are known by their first letter, and
// an integer column holding 2 arrives as "2". Anything else, the empty string included, means
// English.
bool IsFrench(const std::string& language)
{
    return !language.empty() && (language[0] == 'f' || language[0] == 'F' || language == "2");
}

// Why FILE may not be written, or "" when it may.
std::string RefusalOf(const ReportOptions& options)
{
    struct stat target {};
    // When nothing can be found at the path there is nothing to overwrite. A missing directory
    // also passes here and shows up later, when the temporary file cannot be created.
    if (stat(options.output.c_str(), &target) != 0) return "";
    // Every result of the command line (scenarios: all of them).
    for (const std::string& result :
         options.results.empty() ? std::vector<std::string>{options.result} : options.results) {
        struct stat source {};
        const bool resultThere = stat(result.c_str(), &source) == 0;
        // Device and inode identify the file itself, so another spelling of the path, a symbolic
        // link or a hard link is caught as well. The test precedes the one on force, which
        // therefore cannot override it.
        if (resultThere && source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
            return options.output + " is the results file itself";
        }
        // A CSV directory's tables are its .csv files.
        const std::filesystem::path out(options.output);
        struct stat parent {};
        // With the directory `run` as result, `run/stand.csv` is refused whether or not it is a
        // table that was read, while `run/page.html` goes on to the later tests. The parents are
        // compared by inode, and a bare file name counts as lying in ".".
        if (resultThere && S_ISDIR(source.st_mode) && out.extension() == ".csv" &&
            stat((out.has_parent_path() ? out.parent_path() : std::filesystem::path(".")).c_str(), &parent) ==
                0 &&
            parent.st_dev == source.st_dev && parent.st_ino == source.st_ino) {
            return options.output + " is a table of the results";
        }
    }
    if (S_ISDIR(target.st_mode)) return options.output + " is a directory";
    if (options.force) return "";
    std::ifstream in(options.output, std::ios::binary);
    // Reads exactly as many bytes as the marker has. A shorter file, an empty one or one that
    // cannot be opened leaves the stream failed and is refused like any foreign file.
    std::string first(std::strlen(kReportFirstLine), '\0');
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    if (in && first == kReportFirstLine) return "";
    return options.output +
           " exists and is not a page of quarn report: give another -o, or --force to replace it";
}

ReportPage BuildPage(sqlite3* db, const std::string& result)
{
    ReportPage page;
    // Stays an empty object when the results have no run table or the table has no row; Text then
    // gives "" for each fact and the page is in English.
    json run = json::object();
    if (HasTable(db, "run")) {
        const json rows = Rows(db, "SELECT * FROM run LIMIT 1");
        if (!rows.empty()) run = rows[0];
    }
    page.french = IsFrench(Text(run, "language"));
    const bool fr = page.french;
    const std::string runFile = Text(run, "run_file");
    page.title = std::string(fr ? "Résultats de QUARN : " : "QUARN results: ") +
                 (runFile.empty() ? result : std::filesystem::path(runFile).filename().string());
    const struct {
        const char* column;
        const char* en;
        const char* fr;
    } facts[] = {
        {"run_file", "Run file", "Fichier de simulation"},
        {"intervention_file", "Intervention file", "Fichier d'interventions"},
        {"command_line", "Command line", "Ligne de commande"},
        {"quarn_version", "QUARN version", "Version de QUARN"},
        {"started_utc", "Started (UTC)", "Début (UTC)"},
        {"finished_utc", "Finished (UTC)", "Fin (UTC)"},
        {"status", "Status", "État"},
        {"replicates", "Replicates", "Répétitions"},
        {"seed", "Seed", "Graine"},
    };
    page.facts.emplace_back(fr ? "Résultats" : "Results", result);
    for (const auto& f : facts) {
        std::string value = Text(run, f.column);
        // The status is translated before the test for emptiness, so that test sees the text the
        // page would show.
        if (std::string(f.column) == "status") value = ReportStatus(value, fr);
        if (!value.empty()) page.facts.emplace_back(fr ? f.fr : f.en, value);
    }
    for (const ReportRecord& rec : ReportRecords(db))
        page.sections.push_back({rec, RecordCharts(db, rec, fr), RecordTables(db, rec, fr)});
    return page;
}

}  // namespace

int ReportCommand(const ReportOptions& given, std::ostream& out, std::ostream& err)
{
    ReportOptions options = given;
    // A list of one result is handled as a plain single result; two or more select the scenario
    // page.
    if (options.result.empty() && !options.results.empty()) options.result = options.results.front();
    const bool scenarios = options.results.size() > 1;
    const std::string refusal = RefusalOf(options);
    if (!refusal.empty()) {
        err << "quarn report: " << refusal << '\n';
        return 1;
    }
    if (!scenarios && !options.labels.empty()) {
        err << "quarn report: --label names the scenarios of two or more results, and there is one\n";
        return 1;
    }
    ReportPage page;
    try {
        std::vector<std::string> ignored;
        // The handle feeds BuildPage only. ScenarioPage opens its results itself, so with
        // scenarios this opening serves to list the first result's ignored tables.
        const ResultDb db = OpenResult(options.result, &ignored);
        if (!ignored.empty()) {
            err << "quarn report: not tables of the run, left out:";
            for (size_t k = 0; k < ignored.size(); ++k) err << (k ? ", " : " ") << ignored[k];
            err << '\n';
        }
        page = scenarios ? ScenarioPage(options.results, options.labels) : BuildPage(db.get(), options.result);
    } catch (const ReportError& e) {
        err << "quarn report: " << e.what() << '\n';
        return 1;
    }

    // The page under a name of its own beside FILE, renamed over it once whole.
    std::ostringstream text;
    // The page is complete in memory before any file is created, so an error while reading leaves
    // nothing on disk to remove.
    WriteReportPage(text, page);
    const std::string bytes = text.str();
    std::string temp;
    const int fd = CreateUniqueBeside(options.output, temp);
    if (fd < 0) {
        err << "quarn report: cannot write beside " << options.output << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    size_t done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A signal may interrupt the write before any byte went out; the same range is then tried
        // again. A short write just advances `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Closing can report a write error that came late, so it counts as a failure, but an earlier
    // error keeps its place as the one reported.
    if (close(fd) != 0 && failure == 0) failure = errno;
    // Renaming within one directory replaces the target in a single step, and it happens only
    // after every byte was written and the file closed.
    if (failure == 0 && std::rename(temp.c_str(), options.output.c_str()) != 0) failure = errno;
    if (failure != 0) {
        err << "quarn report: cannot write " << options.output << ": " << std::strerror(failure) << '\n';
        unlink(temp.c_str());
        return 1;
    }
    size_t charts = 0;
    for (const ReportSection& s : page.sections) charts += s.charts.size();
    out << "quarn report: " << options.output << ": " << page.sections.size() << " plot records, " << charts
        << " charts\n";
    return 0;
}
