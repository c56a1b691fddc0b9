#include "text_reports/console_line.h"
#include "text_reports/text_reports.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <vector>

void ConsoleLine(std::ostream* console, const char* format, ...)
{
    if (console == nullptr) return;
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        console->write(text.data(), n);
    }
    va_end(args);
    console->flush();
}

void TextReports::Say(const char* format, ...) const
{
    if (console == nullptr) return;
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        console->write(text.data(), n);
    }
    va_end(args);
    console->flush();
}
