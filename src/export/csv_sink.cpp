// Writes the rows as CSV text, one buffer per table, appended to its file at every commit so
// that the files only ever hold whole rows of finished years. run.csv is rewritten whole (a
// new file of a name of its own, renamed over the old) whenever its row changes.
#include "export/csv_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "export/unique_file.h"
#include "state/input_error.h"

void AppendCsvField(std::string& line, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += text;
        return;
    }
    // Quotes inside a quoted field are doubled: a"b becomes "a""b".
    line += '"';
    for (char ch : text) {
        if (ch == '"') line += '"';
        line += ch;
    }
    line += '"';
}

namespace {

// std::to_chars gives the shortest text that reads back to the same double. A whole number
// gets ".0": a reader that guesses the column's type from its first rows (DuckDB, pandas)
// must not take a real column for integers and round the later rows.
void AppendReal(std::string& line, double v)
{
    if (std::isnan(v)) return;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    line.append(buf, res.ptr);
    if (std::isfinite(v) && std::string_view(buf, res.ptr).find_first_of(".e") == std::string_view::npos) line += ".0";
}

// A value that holds none of the three types adds nothing, so its column is empty but still
// counted by the commas that the caller writes.
void AppendValue(std::string& line, const Value& v)
{
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, *i);
        line.append(buf, res.ptr);
    } else if (const auto* r = std::get_if<double>(&v)) {
        AppendReal(line, *r);
    } else if (const auto* t = std::get_if<std::string>(&v)) {
        AppendCsvField(line, *t);
    }
}

std::string HeaderLine(const TableSchema& t)
{
    std::string line;
    for (size_t c = 0; c < t.columns.size(); ++c) {
        if (c) line += ',';
        line += t.columns[c].name;
    }
    return line + "\r\n";
}

class CsvSink : public RowSink {
public:
    CsvSink(std::string dir, const std::vector<Table>& tables) : dir_(std::move(dir))
    {
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        if (ec || !std::filesystem::is_directory(dir_)) {
            throw RunFailure{"quarn run: cannot create the CSV directory " + dir_ + ": " +
                             (ec ? ec.message() : "a file of that name exists") + "\n"};
        }
        // Every name is checked before any file is made, so a refusal leaves the directory as it was.
        if (const std::string refusal = CsvFilesInTheWay(dir_, tables); !refusal.empty()) throw RunFailure{refusal};
        for (Table t : tables) {
            if (t == Table::run) continue;
            const std::string path = PathOf(t);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "w");
            if (f == nullptr) {
                throw RunFailure{"quarn run: cannot create " + path + ": " + std::strerror(errno) + "\n"};
            }
            Open& o = open_[static_cast<size_t>(t)];
            o.file = f;
            const std::string header = HeaderLine(SchemaOf(t));
            if (std::fwrite(header.data(), 1, header.size(), f) != header.size() || std::fflush(f) != 0) Fail(path);
            o.written = o.markedWritten = header.size();
        }
    }

    // The files of an earlier run, continued: each must be there, and takes more rows at its end.
    struct Resume {};
    CsvSink(std::string dir, const std::vector<Table>& tables, Resume) : dir_(std::move(dir))
    {
        for (Table t : tables) {
            if (t == Table::run) continue;
            const std::string path = PathOf(t);
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW);
            std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "a");
            if (f == nullptr) {
                const int e = errno;
                if (fd >= 0) ::close(fd);
                throw RunFailure{"quarn run: cannot open " + path + " to resume its run: " + std::strerror(e) + "\n"};
            }
            Open& o = open_[static_cast<size_t>(t)];
            o.file = f;
            std::error_code ec;
            o.written = o.markedWritten = static_cast<size_t>(std::filesystem::file_size(path, ec));
        }
    }

    ~CsvSink() override
    {
        for (Open& o : open_) {
            if (o.file != nullptr) std::fclose(o.file);
        }
    }

    void Row(Table table, std::span<const Value> values) override
    {
        Open& o = open_[static_cast<size_t>(table)];
        if (o.file == nullptr) return;
        if (CarriesRunId(table)) o.pending += runIdField_;
        for (size_t c = 0; c < values.size(); ++c) {
            if (c) o.pending += ',';
            AppendValue(o.pending, values[c]);
        }
        o.pending += "\r\n";
    }

    // Lines made elsewhere go straight to the file, after what waits for the table.
    void Encoded(Table table, std::string_view /*binary*/, std::string_view csv, bool csvWithRunId) override
    {
        Open& o = open_[static_cast<size_t>(table)];
        if (o.file == nullptr || csv.empty()) return;
        if (!o.pending.empty()) {
            Put(o, table, o.pending);
            o.pending.clear();
            o.marked = 0;
        }
        if (!CarriesRunId(table) || csvWithRunId) {
            Put(o, table, csv);
            return;
        }
        // The run's identifier in front of every line (a quoted field may hold a line break).
        prefixed_.clear();
        prefixed_.reserve(csv.size() + csv.size() / 16);
        const auto find = [&](char c, size_t from) {
            const void* at = std::memchr(csv.data() + from, c, csv.size() - from);
            return at == nullptr ? csv.size() : static_cast<size_t>(static_cast<const char*>(at) - csv.data());
        };
        bool quoted = false;
        size_t start = 0;
        size_t quote = find('"', 0);
        for (size_t i = 0; i < csv.size(); ++i) {
            const size_t end = find('\n', i);
            if (end == csv.size()) break;
            if (quote < end) {
                quoted = !quoted;
                i = quote;
                quote = find('"', quote + 1);
                continue;
            }
            i = end;
            if (quoted) continue;
            prefixed_ += runIdField_;
            prefixed_.append(csv.data() + start, i + 1 - start);
            start = i + 1;
        }
        Put(o, table, prefixed_);
    }

    void RunRow(std::span<const Value> values) override
    {
        // The run's key leads every row of the other tables.
        runIdField_.clear();
        const auto* id = std::get_if<std::string>(&values[0]);
        AppendValue(runIdField_, id != nullptr ? Value{RunKey(*id)} : Value{});
        runIdField_ += ',';
        std::string text = HeaderLine(SchemaOf(Table::run));
        for (size_t c = 0; c < values.size(); ++c) {
            if (c) text += ',';
            AppendValue(text, values[c]);
        }
        text += "\r\n";
        const std::string path = PathOf(Table::run);
        std::string part;
        const int fd = CreateUniqueBeside(path, part);
        if (fd < 0) Fail(path);
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        const bool ok = ::close(fd) == 0 && done == text.size();
        if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
            ::unlink(part.c_str());
            Fail(path);
        }
    }

    void Mark() override
    {
        for (Open& o : open_) {
            o.marked = o.pending.size();
            o.markedWritten = o.written;
        }
    }

    void Commit() override
    {
        for (size_t t = 0; t < open_.size(); ++t) {
            Open& o = open_[t];
            if (o.file == nullptr) continue;
            if (!o.pending.empty()) Put(o, static_cast<Table>(t), o.pending);
            if (std::fflush(o.file) != 0) Fail(PathOf(static_cast<Table>(t)));
            o.pending.clear();
            o.marked = 0;
            o.markedWritten = o.written;
        }
    }

    // Lines already in the file after the mark are cut off again.
    void Abandon() override
    {
        for (size_t t = 0; t < open_.size(); ++t) {
            Open& o = open_[t];
            o.pending.resize(o.marked);
            if (o.file == nullptr || o.written == o.markedWritten) continue;
            const bool ok = std::fflush(o.file) == 0 &&
                            ::ftruncate(fileno(o.file), static_cast<off_t>(o.markedWritten)) == 0 &&
                            std::fseek(o.file, 0, SEEK_END) == 0;
            if (!ok) Fail(PathOf(static_cast<Table>(t)));
            o.written = o.markedWritten;
        }
    }

    void Close() override
    {
        Commit();
        for (size_t t = 0; t < open_.size(); ++t) {
            Open& o = open_[t];
            if (o.file == nullptr) continue;
            const bool ok = std::fclose(o.file) == 0;
            // Nulled before the failure is thrown, so that the destructor does not close the
            // stream a second time.
            o.file = nullptr;
            if (!ok) Fail(PathOf(static_cast<Table>(t)));
        }
    }

private:
    struct Open {
        std::FILE* file = nullptr;
        std::string pending;       ///< rows since the last commit
        size_t marked = 0;         ///< length of `pending` at the last mark
        size_t written = 0;        ///< bytes handed to the file
        size_t markedWritten = 0;  ///< of them, at the last mark or commit
    };

    void Put(Open& o, Table t, std::string_view text)
    {
        if (std::fwrite(text.data(), 1, text.size(), o.file) != text.size()) Fail(PathOf(t));
        o.written += text.size();
    }

    std::string PathOf(Table t) const { return CsvPath(dir_, t); }

    [[noreturn]] void Fail(const std::string& path) const
    {
        const int e = errno;
        throw RunFailure{"\n Problem to write the file " + path + (e != 0 ? std::string(": ") + std::strerror(e) : "") +
                         " \n"};
    }

    std::string dir_;
    std::string runIdField_;  ///< the run row's identifier and a comma
    std::string prefixed_;    ///< encoded lines with the identifier in front
    // Indexed by the numeric value of Table; a table not asked for keeps a null file.
    std::array<Open, kTableCount> open_{};
};

}  // namespace

void AppendCsvRow(std::string& line, std::span<const Value> values)
{
    for (size_t c = 0; c < values.size(); ++c) {
        if (c) line += ',';
        AppendValue(line, values[c]);
    }
    line += "\r\n";
}

std::string CsvPath(const std::string& dir, Table t)
{
    return (std::filesystem::path(dir) / SchemaOf(t).name).string() + ".csv";
}

std::string CsvFilesInTheWay(const std::string& dir, const std::vector<Table>& tables)
{
    for (Table t : tables) {
        const std::string path = CsvPath(dir, t);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
            return "quarn run: " + path + " exists already; remove it or name another directory with --csv\n";
        }
    }
    return "";
}

std::string CsvReal(double v)
{
    std::string text;
    AppendReal(text, v);
    return text;
}

std::unique_ptr<RowSink> OpenCsvSink(const std::string& dir, const std::vector<Table>& tables)
{
    return std::make_unique<CsvSink>(dir, tables);
}

std::unique_ptr<RowSink> ResumeCsvSink(const std::string& dir, const std::vector<Table>& tables)
{
    return std::make_unique<CsvSink>(dir, tables, CsvSink::Resume{});
}
