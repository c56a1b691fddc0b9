// The progress display of a command-line run: one line on standard error, "plot k of n, year y
// of N, elapsed s", rewritten in place and erased at the end. Console and error text that
// reaches the same terminal first erases the line, so the two never overwrite each other.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

class ProgressLine {
public:
    // `plots`: records in the run file, 0 when unknown. `belowConsole`: the console writes to
    // the same terminal, so the line must keep below the console's last line. `seconds`: a
    // clock in seconds.
    ProgressLine(std::ostream& err, int plots, bool belowConsole, std::function<double()> seconds);

    void Plot(int years);             // the next record is set up; it runs `years` years
    void Year(int year, int years);   // a year of the current record is done
    void Clear();                     // erases the line when it is shown

    // Text is about to reach the terminal: the line is erased; returns how many leading bytes
    // of the text to drop (the line feed the display already made below the console).
    size_t BeforeText(const char* text, size_t n);
    // The console's text now ends a line (true) or stops in the middle of one.
    void ConsoleAtLineStart(bool atStart) { consoleAtLineStart_ = atStart; }

    // The line's text, for a record k of n (n 0: unknown).
    static std::string Text(int plot, int plots, int year, int years, double elapsed);

private:
    void Draw(int year, int years);

    std::ostream& err_;
    int plots_;
    bool belowConsole_;
    std::function<double()> seconds_;
    double start_;
    double lastDraw_ = -1;
    int plot_ = 0;
    size_t width_ = 0;              ///< characters of the line on screen (0: not shown)
    bool shown_ = false;
    bool movedDown_ = false;        ///< the display began a line of its own below the console
    bool consoleAtLineStart_ = true;
};

// A stream buffer that passes text on to another one, through the progress display (which may
// be null); with `dropLeadingNewline`, a piece of text that starts with a line feed while the
// stream already stands at the start of a line loses that line feed.
class RelayBuf : public std::streambuf {
public:
    RelayBuf(std::streambuf* target, ProgressLine* progress, bool isConsole, bool dropLeadingNewline);

    bool Used() const { return used_; }
    bool AtLineStart() const { return atLineStart_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int overflow(int c) override;
    int sync() override;

private:
    std::streambuf* target_;
    ProgressLine* progress_;
    bool isConsole_;
    bool dropLeadingNewline_;
    bool used_ = false;
    bool atLineStart_ = true;
};

// Number of plot records the run will simulate, counted by reading the run file's tokens
// without checking them; 0 when the file cannot be read or does not have the record layout.
int CountRecords(const std::string& runFile);
// The same for the run file's bytes as read at the start of the run.
int CountRecordsInText(const std::string& text);
