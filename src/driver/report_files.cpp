#include "driver/report_files.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "driver/output_guard.h"
#include "state/input_error.h"

namespace {
constexpr size_t kReportBuffer = 64 * 1024;
}  // namespace

std::string ReportFiles::FileProblem(const char* what, const Report& r, int err) const
{
    if (prefix_.empty()) return std::string("\n Problem to ") + what + " the file " + r.name + " \n";
    if (std::string_view(what) == "open") what = "create";
    const std::string reason = err != 0 ? std::strerror(err) : "a write failed";
    return prefix_ + ": cannot " + what + " the " + r.role + " " + ShownPath(r.path) + ": " + reason + "\n";
}

void ReportFiles::Create(TextReports& st, std::FILE* TextReports::*handle, const std::string& name,
                         const std::string& role, const std::string& path)
{
    Report r{handle, name, role, path, -1, true, nullptr};
    errno = 0;
    std::FILE* f = open_ ? open_(path) : std::fopen(path.c_str(), "w");
    if (f == nullptr) throw RunFailure{FileProblem("open", r, errno)};
    st.*handle = f;
    if (open_) {  // written where the opener chose, buffered as it chose
        reports_.push_back(std::move(r));
        return;
    }
    // Every report is buffered in 64 KiB: a tree list of thousands of rows goes out in few
    // writes. Pages of the buffer are touched only as the report fills them.
    r.buffer = std::make_unique_for_overwrite<char[]>(kReportBuffer);
    std::setvbuf(f, r.buffer.get(), _IOFBF, kReportBuffer);
    reports_.push_back(std::move(r));
}

std::string ReportFiles::FirstUnwritten(TextReports& st)
{
    for (Report& r : reports_) {
        std::FILE* f = st.*r.handle;
        if (f == nullptr) continue;
        // A flush of nothing writes nothing, and would make the stream forget its position.
        if (__fpending(f) > 0) {
            r.flushed = true;
            errno = 0;
            if (std::fflush(f) != 0) return FileProblem("write", r, errno);
        }
        if (std::ferror(f)) return FileProblem("write", r, 0);
    }
    return "";
}

void ReportFiles::MarkEnds(TextReports& st)
{
    for (Report& r : reports_) {
        std::FILE* f = st.*r.handle;
        if (f == nullptr) {
            r.mark = -1;
            continue;
        }
        // A seek to where the stream stands learns its position once; ftell then counts on
        // from it without a system call until the next flush (on the C library of Linux).
        // Every mark is ftell's answer: exact on any C library.
        if (r.flushed) std::fseek(f, 0, SEEK_CUR);
        r.flushed = false;
        r.mark = std::ftell(f);
    }
}

void ReportFiles::CutBackToMarks(TextReports& st) const
{
    for (const Report& r : reports_) {
        std::FILE* f = st.*r.handle;
        if (f == nullptr || r.mark < 0) continue;
        std::fflush(f);
        if (ftruncate(fileno(f), r.mark) == 0) std::fseek(f, r.mark, SEEK_SET);
    }
}

void ReportFiles::CloseAll(TextReports& st)
{
    for (const Report& r : reports_) {
        if (st.*r.handle != nullptr) std::fclose(st.*r.handle);
        st.*r.handle = nullptr;
    }
    reports_.clear();
}
