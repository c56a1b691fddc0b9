/*
 * Turns the captured text of finished units into report files, console lines and error lines. The
 * constructor renders the result headers and the console's first line, which later serve as
 * patterns to strip from units that repeat them. Open must follow SetResumed, because it picks the
 * file mode and the starting byte counts from it. Write then sends each unit to one of two layout
 * writers and passes on its error text, and Close adds the end line and returns the first failure.
 * The byte counts for a resume move forward only after a unit has been flushed with no failure
 * recorded.
 */
#include "ensemble/report_sink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "state/model_state.h"
#include "text_reports/year_reports.h"

namespace {

constexpr const char* kEndLine = "\n End of simulation. \n";
constexpr const char* kFixedReports[] = {"Echo.txt",        "Tracer.txt", "Punch.txt",  "Print.txt",
                                         "Profile.txt",     "Log.txt",    "LogExcel.txt", "LogLeafArea.txt",
                                         "Regen.txt",       "TempOut.txt"};

// An absolute name ignores the directory, so "/tmp/a.txt" stays as it is while "out" and "Log.txt"
// give "out/Log.txt". The result is also the map key of a concatenated file, so paths must be
// built here to match.
std::string Joined(const std::string& dir, const std::string& name)
{
    if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The header lines every result file gets once at the start of a run, by file name.
std::map<std::string, std::string> ResultHeaders(const std::string& outputDir, const std::vector<std::string>& names,
                                                 int lang)
{
    char* data[3] = {nullptr, nullptr, nullptr};
    size_t size[3] = {0, 0, 0};
    std::FILE* files[3];
    for (int i = 0; i < 3; ++i) files[i] = open_memstream(&data[i], &size[i]);
    WriteResultHeaders(files[0], files[1], files[2], lang);
    std::map<std::string, std::string> headers;
    for (int i = 0; i < 3; ++i) {
        // A memory stream's pointer and size are settled only by a flush or close, so the close
        // must come before the text is read. The buffer then belongs to the caller, hence the
        // free.
        std::fclose(files[i]);
        headers[Joined(outputDir, names[static_cast<size_t>(i) + 1])] = std::string(data[i] != nullptr ? data[i] : "", size[i]);
        std::free(data[i]);
    }
    return headers;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the condition so that it happens even after a short write. It also
    // reports errors that show only when buffered bytes go out.
    return std::fclose(f) == 0 && written;
}

}  // namespace

ReportSink::ReportSink(ReportLayout layout, std::string outputDir, std::vector<std::string> names, int lang,
                       int replicates, std::ostream* console, std::ostream& errors)
    : layout_(layout),
      outputDir_(std::move(outputDir)),
      names_(std::move(names)),
      replicates_(replicates),
      console_(console),
      errors_(errors)
{
    // The members are used here because the parameters of the same names have been moved from.
    // `names_` needs at least seven entries, since index 6 is read next.
    headers_ = ResultHeaders(outputDir_, names_, lang);
    consoleHead_ = "\n Intervention file: " + names_[6];
}

ReportSink::~ReportSink()
{
    for (auto& [name, f] : files_) {
        if (f != nullptr) std::fclose(f);
    }
}

std::string ReportSink::UnitDir(const std::string& outputDir, size_t record, int replicate)
{
    return Joined(outputDir, "record-" + std::to_string(record + 1) + "/replicate-" + std::to_string(replicate + 1));
}

std::string ReportSink::UnitDirOf(size_t unit) const
{
    const auto [record, replicate] = UnitPlace(unit, replicates_);
    // Outside a sweep the record is used directly. With 3 records per row, record 7 (from 0) gives
    // row 7 / 3 + 1 = 3 and record 7 % 3 + 1 = 2, so the folder is row-3/record-2.
    if (sweepRecords_ == 0) return UnitDir(outputDir_, record, replicate);
    return UnitDir(Joined(outputDir_, "row-" + std::to_string(record / sweepRecords_ + 1)), record % sweepRecords_,
                   replicate);
}

std::string ReportSink::Open()
{
    if (console_ != nullptr && layout_ == ReportLayout::Concatenated) {
        if (!resumed_) {
            *console_ << consoleHead_;
            consoleBytes_ = consoleHead_.size();
        }
        console_->flush();
        consoleStarted_ = true;
    }
    keptConsole_ = consoleBytes_;
    // The continued files already hold their headers, so even the first unit of this run must have
    // its own stripped.
    if (resumed_) {
        for (const auto& [path, header] : headers_) headerWritten_[path] = true;
    }
    if (layout_ != ReportLayout::Concatenated) return "";
    std::vector<std::string> order(std::begin(kFixedReports), std::end(kFixedReports));
    order.insert(order.end(), {names_[1], "Ndead_Trees.txt", names_[2], names_[3], names_[4], names_[5]});
    for (const std::string& name : order) {
        const std::string path = Joined(outputDir_, name);
        // Two names may lead to the same path. They share one stream, as a second open with "w"
        // would empty the file.
        if (files_.count(path) != 0) continue;
        std::FILE* f = std::fopen(path.c_str(), resumed_ ? "a" : "w");
        if (f == nullptr) return "quarn run: cannot open the file " + path + ": " + std::strerror(errno) + "\n";
        files_[path] = f;
        std::error_code ec;
        written_[path] = kept_[path] = resumed_ ? static_cast<size_t>(std::filesystem::file_size(path, ec)) : 0;
    }
    return "";
}

void ReportSink::Fail(const std::string& what)
{
    // Only the first failure is kept; later ones are often its consequences. The system's reason
    // is added only when errno is set.
    if (failure_.empty()) {
        failure_ = "quarn run: cannot write the file " + what + (errno != 0 ? std::string(": ") + std::strerror(errno) : "") + "\n";
    }
}

void ReportSink::Write(size_t unit, UnitOutput& out)
{
    // Cleared so that Fail does not attach a reason left over from an earlier, unrelated call.
    errno = 0;
    if (layout_ == ReportLayout::Concatenated) WriteConcatenated(out);
    if (layout_ == ReportLayout::PerUnit) WritePerUnit(unit, out);
    if (!out.errors.empty()) {
        // Concatenated errors go out as they are. Otherwise a line first says where they come
        // from: with 3 records per row, record 7 and replicate 0 read "Design row 3, record 2,
        // replicate 1:".
        if (layout_ != ReportLayout::Concatenated) {
            const auto [record, replicate] = UnitPlace(unit, replicates_);
            if (sweepRecords_ != 0) errors_ << "\n Design row " << record / sweepRecords_ + 1 << ",";
            errors_ << (sweepRecords_ != 0 ? " record " : "\n Record ")
                    << (sweepRecords_ != 0 ? record % sweepRecords_ : record) + 1 << ", replicate " << replicate + 1
                    << ":";
        }
        errors_ << out.errors;
        errors_.flush();
    }
}

void ReportSink::WriteConcatenated(UnitOutput& out)
{
    for (auto& [name, text] : out.files) {
        const auto f = files_.find(name);
        if (f == files_.end() || f->second == nullptr) continue;
        size_t skip = 0;
        const auto h = headers_.find(name);
        if (h != headers_.end()) {
            // The first text for a result file keeps its header; later ones lose it, but only if
            // they really begin with it.
            if (headerWritten_[name] && StartsWith(text, h->second)) skip = h->second.size();
            headerWritten_[name] = true;
        }
        const size_t n = text.size() - skip;
        if (n != 0 && std::fwrite(text.data() + skip, 1, n, f->second) != n) Fail(name);
        written_[name] += n;
    }
    if (console_ != nullptr) {
        std::string text = std::move(out.console);
        size_t from = StartsWith(text, consoleHead_) ? consoleHead_.size() : 0;
        size_t to = EndsWith(text, kEndLine) ? text.size() - std::char_traits<char>::length(kEndLine) : text.size();
        // Keeps the length from going below zero if head and end line overlap in a short text.
        // Normally both are cut: with a 26-byte head and the 22-byte end line, a 100-byte console
        // leaves 52 bytes.
        if (to < from) to = from;
        console_->write(text.data() + from, static_cast<std::streamsize>(to - from));
        console_->flush();
        consoleBytes_ += to - from;
    }
    // The unit is in the files once they took it all.
    for (auto& [name, f] : files_) {
        if (f != nullptr && std::fflush(f) != 0) Fail(name);
    }
    // After any failure these counts stay at the last unit written whole, although `written_` goes
    // on growing.
    if (failure_.empty()) {
        kept_ = written_;
        keptConsole_ = consoleBytes_;
    }
}

void ReportSink::WritePerUnit(size_t unit, UnitOutput& out)
{
    const std::string dir = UnitDirOf(unit);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        Fail(dir);
        return;
    }
    for (const auto& [path, text] : out.files) {
        // Only the last part of the path is kept, so every report lands directly in the unit's
        // folder whatever directory its name carried.
        const std::string file = Joined(dir, std::filesystem::path(path).filename().string());
        if (!WriteFile(file, text)) Fail(file);
    }
    if (!WriteFile(Joined(dir, "console.txt"), out.console)) Fail(Joined(dir, "console.txt"));
}

std::string ReportSink::Close()
{
    for (auto& [name, f] : files_) {
        if (f != nullptr && std::fclose(f) != 0) Fail(name);
        // The null pointer keeps the destructor, or a second Close, from closing the stream again.
        f = nullptr;
    }
    if (console_ != nullptr && consoleStarted_) {
        *console_ << kEndLine;
        console_->flush();
    }
    return failure_;
}
