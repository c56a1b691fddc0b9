// The progress line of a command-line run, the relay that keeps console text and the line
// apart on one terminal, and the cheap count of a run file's records that gives "of n".
#include "cli/progress.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "driver/token_reader.h"

ProgressLine::ProgressLine(std::ostream& err, int plots, bool belowConsole, std::function<double()> seconds)
    : err_(err), plots_(plots), belowConsole_(belowConsole), seconds_(std::move(seconds)), start_(seconds_())
{
}

std::string ProgressLine::Text(int plot, int plots, int year, int years, double elapsed)
{
    char text[160];
    const long secs = static_cast<long>(elapsed);
    if (plots > 0 && plot <= plots) {
        std::snprintf(text, sizeof text, "plot %d of %d, year %d of %d, elapsed %ld s", plot, plots, year, years,
                      secs);
    } else {
        std::snprintf(text, sizeof text, "plot %d, year %d of %d, elapsed %ld s", plot, year, years, secs);
    }
    return text;
}

void ProgressLine::Plot(int years)
{
    ++plot_;
    lastDraw_ = -1;  // a new record is always shown at once
    Draw(0, years);
}

void ProgressLine::Year(int year, int years)
{
    // Redrawn at most ten times a second, and always at a record's last year.
    const double now = seconds_();
    if (year < years && lastDraw_ >= 0 && now - lastDraw_ < 0.1) return;
    Draw(year, years);
}

void ProgressLine::Draw(int year, int years)
{
    const double now = seconds_();
    lastDraw_ = now;
    const std::string text = Text(plot_, plots_, year, years, now - start_);
    if (!shown_ && belowConsole_ && !consoleAtLineStart_) {
        // The console's last line is unfinished: the display takes the line below it.
        err_ << '\n';
        movedDown_ = true;
    }
    err_ << '\r' << text;
    if (text.size() < width_) err_ << std::string(width_ - text.size(), ' ');
    width_ = text.size() > width_ ? text.size() : width_;
    err_.flush();
    shown_ = true;
}

void ProgressLine::Clear()
{
    if (!shown_) return;
    err_ << '\r' << std::string(width_, ' ') << '\r';
    err_.flush();
    shown_ = false;
    width_ = 0;
}

size_t ProgressLine::BeforeText(const char* text, size_t n)
{
    Clear();
    // The display's own line feed already ended the console's line: the text's first line
    // feed would leave an empty line.
    const size_t drop = movedDown_ && n > 0 && text[0] == '\n' ? 1 : 0;
    movedDown_ = false;
    return drop;
}

RelayBuf::RelayBuf(std::streambuf* target, ProgressLine* progress, bool isConsole, bool dropLeadingNewline)
    : target_(target), progress_(progress), isConsole_(isConsole), dropLeadingNewline_(dropLeadingNewline)
{
}

std::streamsize RelayBuf::xsputn(const char* s, std::streamsize n)
{
    if (n <= 0) return 0;
    size_t skip = progress_ != nullptr ? progress_->BeforeText(s, static_cast<size_t>(n)) : 0;
    if (skip == 0 && dropLeadingNewline_ && atLineStart_ && s[0] == '\n') skip = 1;
    const std::streamsize rest = n - static_cast<std::streamsize>(skip);
    if (rest > 0) {
        if (target_->sputn(s + skip, rest) != rest) return 0;
        atLineStart_ = s[n - 1] == '\n';
        used_ = true;
    }
    if (isConsole_ && progress_ != nullptr) progress_->ConsoleAtLineStart(atLineStart_);
    return n;
}

int RelayBuf::overflow(int c)
{
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

int RelayBuf::sync() { return target_->pubsync(); }

namespace {

// Reads the tokens of the run file in the record layout, without checking their values.
class RecordCounter {
public:
    explicit RecordCounter(std::FILE* file) : file_(file) {}

    // Reads one record; false when the run ends with it or before it. A token that does not
    // fit the layout marks the file as broken.
    bool NextRecord()
    {
        if (!NextToken(file_, line_)) return false;  // only white space left: the run is over
        const auto plotnum = Int();
        if (!plotnum || *plotnum < 1) return false;
        if (!Skip(3)) return false;
        // Control line: lineid itrans initmode nyears outint logint notemode.
        if (!Skip(1)) return false;
        const auto itrans = Int();
        const auto initmode = Int();
        if (!itrans || !initmode || !Skip(3)) return false;
        const auto notemode = Int();
        if (!notemode) return false;
        // Location line, then light line: lineid SolarAngle DirectProp DiffuseProp ShadowHt.
        if (!Skip(4 + 1)) return false;
        const auto SolarAngle = Real();
        if (!SolarAngle || !Skip(2)) return false;
        const auto ShadowHt = Real();
        if (!ShadowHt) return false;
        // A plot too large for the tables stops the run before it is simulated.
        if (*itrans == 0 && 100 * (*ShadowHt / std::tan(*SolarAngle) / 10 + 0.5 + 1) >= 10001) return false;
        // Soil line, climate group, then species lines of 18 tokens, the last with -999.
        if (!Skip(4 + 49)) return false;
        while (true) {
            if (!Skip(1)) return false;
            const auto SpecNum = Int();
            if (!SpecNum || !Skip(16)) return false;
            if (*SpecNum == -999) break;
        }
        if (*initmode != 0) {
            while (true) {
                if (!Skip(3)) return false;
                const auto dbh = Real();
                if (!dbh) return false;
                if (*dbh < 0) break;
            }
            if (*notemode != 0 && !Skip(2)) return false;
        }
        complete_ = true;
        // The run drops the character after a record and ends at the end of the file.
        return std::fgetc(file_) != EOF;
    }

    bool Broken() const { return broken_; }
    bool Complete() const { return complete_; }
    void Start() { complete_ = false; }

private:
    bool Skip(int n)
    {
        for (int k = 0; k < n; ++k) {
            if (!NextToken(file_, line_)) return Fail();
        }
        return true;
    }
    std::optional<int> Int()
    {
        const auto tok = NextToken(file_, line_);
        std::optional<int> v = tok ? ParseInt(tok->text) : std::nullopt;
        if (!v) Fail();
        return v;
    }
    std::optional<double> Real()
    {
        const auto tok = NextToken(file_, line_);
        std::optional<double> v = tok ? ParseReal(tok->text) : std::nullopt;
        if (!v) Fail();
        return v;
    }
    bool Fail()
    {
        broken_ = true;
        return false;
    }

    std::FILE* file_;
    int line_ = 1;
    bool broken_ = false;
    bool complete_ = false;
};

}  // namespace

namespace {

int CountRecordsOf(std::FILE* f)
{
    RecordCounter counter(f);
    int n = 0;
    bool more = true;
    while (more) {
        counter.Start();
        more = counter.NextRecord();
        if (counter.Complete()) ++n;
    }
    return counter.Broken() ? 0 : n;
}

}  // namespace

int CountRecords(const std::string& runFile)
{
    std::FILE* f = std::fopen(runFile.c_str(), "r");
    if (f == nullptr) return 0;
    const int n = CountRecordsOf(f);
    std::fclose(f);
    return n;
}

int CountRecordsInText(const std::string& text)
{
    if (text.empty()) return 0;
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (f == nullptr) return 0;
    const int n = CountRecordsOf(f);
    std::fclose(f);
    return n;
}
