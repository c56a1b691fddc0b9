/*
 * Formats printf-style text for the console: ConsoleLine and TextReports::Say each wrap their
 * arguments in a va_list for ConsoleLineV, which measures, formats, writes and flushes.
 */
#include "text_reports/console_line.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <vector>

#include "text_reports/text_reports.h"

namespace {
__attribute__((format(printf, 2, 0))) void ConsoleLineV(std::ostream* console, const char* format, std::va_list args)
{
    if (console == nullptr) return;
    // Formatting uses up a va_list, so the measuring call gets a copy and args remains for the
    // real one.
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        // The extra character holds vsnprintf's terminating null, which is not written out.
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        console->write(text.data(), n);
    }
    console->flush();
}
}  // namespace

void ConsoleLine(std::ostream* console, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    ConsoleLineV(console, format, args);
    va_end(args);
}

void TextReports::Say(const char* format, ...) const
{
    std::va_list args;
    va_start(args, format);
    ConsoleLineV(console, format, args);
    va_end(args);
}
