// One line of a report, assembled in memory and handed to its file with a single fwrite. Add()
// takes the report's printf format as a literal (the compiler checks its arguments) and appends
// exactly the bytes std::fprintf would write: %d, %i, %ld, %s, %f, %e and %g with a width, a
// precision and the '-' flag are converted here with std::to_chars; any other conversion is
// left to std::vsnprintf.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

class LineWriter {
public:
    explicit LineWriter(std::FILE* out);
    ~LineWriter();  // writes what is still assembled
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddV(const char* format, std::va_list args) __attribute__((format(printf, 2, 0)));
    // Appends text already converted (a part shared by many lines, converted once).
    void AddText(std::string_view text) { text_.append(text); }

    // Writes the assembled text to the file and starts an empty line.
    void Write();

    const std::string& Text() const { return text_; }

private:
    std::FILE* out_;
    std::string text_;
};

// Appends to `text` what std::snprintf(format, ...) gives; the formatter of LineWriter.
void AppendFormatted(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormattedV(std::string& text, const char* format, std::va_list args)
    __attribute__((format(printf, 2, 0)));
