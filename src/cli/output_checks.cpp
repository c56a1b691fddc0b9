/*
 * Lists the files a run reads and writes, and compares these lists with each other and with what
 * is on disk. Both checks build on TopOutputs; OutputClash adds the inputs and the files of chosen
 * unit folders, while EarlierResults looks for existing files and record folders. Each check
 * returns the text of the first refusal it meets, or an empty string. Nothing here creates or
 * changes a file, so the answers hold only for the moment of the call.
 */
#include "cli/output_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "driver/run_session.h"
#include "export/chosen_tables.h"
#include "export/csv_sink.h"
#include "export/schema.h"
#include "export/sqlite_sink.h"

namespace fs = std::filesystem;

namespace {

std::string Joined(const std::string& dir, const std::string& name)
{
    return dir.empty() ? name : (fs::path(dir) / name).string();
}

// K of a folder name `word`-K, K from 1 to `last` written without leading zeros.
std::optional<size_t> Numbered(const std::string& name, const std::string& word, size_t last)
{
    // With word "record" and last 20, "record-12" gives 12, while "record-", "record-012",
    // "record-12x" and "record-21" give nothing. The length test comes first so that a character
    // after the dash exists to be read.
    const std::string head = word + "-";
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0 || name[head.size()] == '0') {
        return std::nullopt;
    }
    size_t k = 0;
    const char* end = name.data() + name.size();
    // Parsing into an unsigned type takes no sign, and a number too large for size_t comes back as
    // an error, so neither passes as a folder number.
    const auto [ptr, ec] = std::from_chars(name.data() + head.size(), end, k);
    if (ec != std::errc() || ptr != end || k == 0 || k > last) return std::nullopt;
    return k;
}

// Records count from 1 here but from 0 in UnitDir. The record's folder is taken as the parent of
// its first unit's folder, so the naming stays with UnitDir.
std::string RecordFolder(const std::string& dir, size_t record)
{
    return fs::path(ReportSink::UnitDir(dir, record - 1, 0)).parent_path().string();
}

// Where a file lies among the units' folders: the record's folder itself (replicate 0), a
// unit's folder itself (inside false) or a file of a unit's folder (inside true).
struct FolderPlace {
    size_t record = 0;
    int replicate = 0;
    bool inside = false;
};

// Resolves both paths, then reads the parts of the path relative to `dir`. With `dir` "out",
// out/record-2/replicate-3/x gives record 2, replicate 3, inside true; out/record-2 gives record
// 2, replicate 0. A path outside `dir` starts with "..", which is no record name, and one of more
// than three parts gives nothing.
std::optional<FolderPlace> PlaceAmongUnits(const std::string& path, const std::string& dir, const OutputPlan& plan)
{
    const fs::path rel = fs::path(ResolvedPath(path)).lexically_relative(ResolvedPath(dir.empty() ? "." : dir));
    std::vector<std::string> parts;
    for (const fs::path& p : rel) parts.push_back(p.string());
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    FolderPlace place;
    const std::optional<size_t> record = Numbered(parts[0], "record", plan.records);
    // The number read from the name counts only if the folder built from it is the same path, so a
    // name that merely looks like a record's folder is no match.
    if (!record || ResolvedPath(RecordFolder(dir, *record)) != ResolvedPath(Joined(dir, parts[0]))) {
        return std::nullopt;
    }
    place.record = *record;
    if (parts.size() == 1) return place;
    const std::optional<size_t> replicate = Numbered(parts[1], "replicate", static_cast<size_t>(plan.replicates));
    if (!replicate) return std::nullopt;
    place.replicate = static_cast<int>(*replicate);
    if (ResolvedPath(ReportSink::UnitDir(dir, place.record - 1, place.replicate - 1)) !=
        ResolvedPath(Joined(Joined(dir, parts[0]), parts[1]))) {
        return std::nullopt;
    }
    place.inside = parts.size() == 3;
    return place;
}

std::string UnitName(size_t record, int replicate)
{
    return "record " + std::to_string(record) + ", replicate " + std::to_string(replicate);
}

// Whether a file of that name holds something a run would replace: anything but a device, a
// pipe or a socket, a symbolic link leading nowhere too.
bool Occupied(const std::string& path)
{
    struct stat sb {};
    if (::lstat(path.c_str(), &sb) != 0) return false;
    // lstat has found the name itself; stat follows links, so a failure here means a link whose
    // target cannot be reached, which still takes the name.
    if (::stat(path.c_str(), &sb) != 0) return true;
    return S_ISREG(sb.st_mode) || S_ISDIR(sb.st_mode);
}

}  // namespace

std::vector<RunFile> RunInputs(const RunOptions& run)
{
    std::vector<RunFile> inputs{{"run file", run.runFile}};
    if (!run.thinFile.empty()) inputs.push_back({"intervention file", run.thinFile});
    if (!run.managementFile.empty()) inputs.push_back({"management file", run.managementFile});
    if (!run.climate.file.empty()) inputs.push_back({"climate file", run.climate.file});
    return inputs;
}

// The order of the list matters to EarlierResults, which reports the first entry that exists.
std::vector<RunFile> TopOutputs(const RunOptions& run, const OutputPlan& plan)
{
    const std::string& dir = run.outputDir;
    std::vector<RunFile> outputs;
    if (plan.layout == ReportLayout::Concatenated) {
        outputs = RunOutputs(dir, {run.trees, run.basalArea, run.sizeClasses, run.plots, run.notes});
        outputs.push_back({"console record", Joined(dir, "console.txt")});
    }
    outputs.push_back({"run record", Joined(dir, "run.json")});
    const std::string& db = run.exports.sqlite;
    if (!db.empty()) {
        // SQLite keeps its side files next to the database under these fixed suffixes, so an input
        // with such a name would collide even though the user never typed it as an output.
        outputs.push_back({"database", db});
        outputs.push_back({"database's journal", db + "-journal"});
        outputs.push_back({"database's write-ahead log", db + "-wal"});
        outputs.push_back({"database's shared-memory file", db + "-shm"});
    }
    const std::string& csv = run.exports.csvDir;
    if (!csv.empty()) {
        outputs.push_back({"CSV directory", csv});
        // The same table choice is made in EarlierResults; the two must agree on the plan's
        // ensemble and shard flags, or one would check files the other does not.
        for (Table t : ChosenTables(run.exports, plan.ensemble, plan.shard)) {
            outputs.push_back({std::string("CSV file ") + SchemaOf(t).name + ".csv", CsvPath(csv, t)});
        }
    }
    return outputs;
}

std::vector<RunFile> UnitOutputs(const RunOptions& run, size_t record, int replicate)
{
    const std::string dir = ReportSink::UnitDir(run.outputDir, record - 1, replicate - 1);
    std::vector<RunFile> files = RunOutputs(dir, {run.trees, run.basalArea, run.sizeClasses, run.plots, run.notes});
    files.push_back({"console record", Joined(dir, "console.txt")});
    return files;
}

std::string OutputClash(const std::string& prefix, const RunOptions& run, const OutputPlan& plan)
{
    const std::vector<RunFile> inputs = RunInputs(run);
    std::vector<RunFile> outputs = TopOutputs(run, plan);
    if (plan.layout == ReportLayout::PerUnit && plan.records > 0 && plan.replicates > 0) {
        // Starting with unit (1, 1) and adding only units that some file lies in keeps the list
        // short however many units there are. An input in the folder of record 3, replicate 2 adds
        // (3, 2), and the set drops repeats.
        std::set<std::pair<size_t, int>> units{{1, 1}};
        std::vector<RunFile> others = inputs;
        others.insert(others.end(), outputs.begin(), outputs.end());
        for (const RunFile& f : others) {
            const std::optional<FolderPlace> place = PlaceAmongUnits(f.path, run.outputDir, plan);
            if (!place) continue;
            if (place->inside) {
                units.insert({place->record, place->replicate});
                continue;
            }
            // Here the file's path is itself a folder the run needs, so it is refused at once,
            // without the name-by-name comparison below.
            const RunFile folder =
                place->replicate == 0
                    ? RunFile{"folder of record " + std::to_string(place->record) + "'s units",
                              RecordFolder(run.outputDir, place->record)}
                    : RunFile{"folder of " + UnitName(place->record, place->replicate),
                              ReportSink::UnitDir(run.outputDir, place->record - 1, place->replicate - 1)};
            return SameFileMessage(prefix, folder, f);
        }
        for (const auto& [record, replicate] : units) {
            const std::vector<RunFile> files = UnitOutputs(run, record, replicate);
            outputs.insert(outputs.end(), files.begin(), files.end());
        }
    }
    // Runs last, when `outputs` holds the top files and those of the chosen units.
    if (const auto same = FirstSameFile(inputs, outputs)) return SameFileMessage(prefix, same->first, same->second);
    return "";
}

std::string EarlierResults(const std::string& prefix, const RunOptions& run, const OutputPlan& plan, bool force,
                           bool resume)
{
    if (resume) return "";
    // The database and CSV tests stand before the `force` test, so --force does not lift their
    // refusals.
    if (!run.exports.sqlite.empty()) {
        if (std::string refusal = DatabaseInTheWay(run.exports.sqlite); !refusal.empty()) return refusal;
    }
    if (!run.exports.csvDir.empty()) {
        const std::vector<Table> tables = ChosenTables(run.exports, plan.ensemble, plan.shard);
        if (std::string refusal = CsvFilesInTheWay(run.exports.csvDir, tables); !refusal.empty()) return refusal;
    }
    if (force) return "";
    const auto refusal = [&](const RunFile& f) {
        return prefix + ": the " + f.role + " " + ShownPath(f.path) +
               " exists already, from an earlier run; give --force to replace the earlier results, or "
               "choose another output directory\n";
    };
    // run.json first: the mark of an earlier `quarn run`.
    RunOptions text = run;
    // Clearing the exports in the copy leaves TopOutputs with only the text files and run.json.
    // Otherwise a CSV directory that already exists, even one without clashing files, would be
    // refused below.
    text.exports.sqlite.clear();
    text.exports.csvDir.clear();
    std::vector<RunFile> files = TopOutputs(text, plan);
    // The stable partition moves run.json to the front and leaves the others in order, so when
    // several files exist the refusal names run.json.
    std::stable_partition(files.begin(), files.end(), [](const RunFile& f) { return f.role == "run record"; });
    for (const RunFile& f : files) {
        if (Occupied(f.path)) return refusal(f);
    }
    if (plan.layout == ReportLayout::PerUnit) {
        // One look per record is enough, since the units' folders lie inside the record's folder;
        // replicates need no loop of their own.
        for (size_t k = 1; k <= plan.records; ++k) {
            const std::string folder = RecordFolder(run.outputDir, k);
            if (Occupied(folder)) return refusal({"folder of record " + std::to_string(k) + "'s units", folder});
        }
    }
    return "";
}
