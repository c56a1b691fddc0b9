// The report formatter: printf's conversions of integers, texts and reals, done with
// std::to_chars (exact, in the "C" locale as printf is here: the program never sets a locale),
// and one fwrite per assembled line.
#include "output/line_writer.h"

#include <cassert>
#include <charconv>
#include <cstring>

namespace {

// Widths and precisions beyond these go to vsnprintf; the reports use far less.
constexpr int kMaxWidth = 100000;
constexpr int kMaxPrecision = 40;

// Appends n characters of s, padded with blanks to `width`: on the left (right-aligned), or
// on the right with the '-' flag.
void Padded(std::string& text, const char* s, size_t n, int width, bool left)
{
    const size_t fill = static_cast<size_t>(width) > n ? static_cast<size_t>(width) - n : 0;
    if (!left) text.append(fill, ' ');
    text.append(s, n);
    if (left) text.append(fill, ' ');
}

// printf's f, e or g conversion of x with the given precision; F, E and G are the same in
// capitals (also "NAN" and "INF").
void AppendReal(std::string& text, double x, char conversion, int precision, int width, bool left)
{
    // The longest text: sign, 309 digits of DBL_MAX, the point and kMaxPrecision digits.
    char buf[320 + kMaxPrecision];
    const char lower = static_cast<char>(conversion | 0x20);
    std::chars_format style = std::chars_format::fixed;
    if (lower == 'e') style = std::chars_format::scientific;
    if (lower == 'g') {
        style = std::chars_format::general;
        if (precision == 0) precision = 1;  // as printf takes %.0g
    }
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, style, precision);
    assert(r.ec == std::errc());
    if (conversion != lower) {
        for (char* c = buf; c != r.ptr; ++c) {
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
        }
    }
    Padded(text, buf, static_cast<size_t>(r.ptr - buf), width, left);
}

void AppendInteger(std::string& text, long long v, int width, bool left)
{
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    Padded(text, buf, static_cast<size_t>(r.ptr - buf), width, left);
}

// Appends what vsnprintf gives for the rest of a format.
void AppendRest(std::string& text, const char* format, std::va_list args)
{
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return;
    const size_t start = text.size();
    text.resize(start + static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data() + start, static_cast<size_t>(n) + 1, format, args);
    text.resize(start + static_cast<size_t>(n));
}

// Reads a decimal number of at most kMaxWidth; -1 when it is larger.
int Number(const char*& p)
{
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > kMaxWidth) return -1;
    }
    return n;
}

}  // namespace

void AppendFormattedV(std::string& text, const char* format, std::va_list args)
{
    const char* p = format;
    while (*p != '\0') {
        const char* literal = p;
        while (*p != '\0' && *p != '%') ++p;
        text.append(literal, static_cast<size_t>(p - literal));
        if (*p == '\0') return;

        const char* spec = p++;
        if (*p == '%') {
            text += '%';
            ++p;
            continue;
        }
        bool left = false, otherflag = false;
        for (; std::strchr("-0+ #", *p) != nullptr && *p != '\0'; ++p) {
            if (*p == '-') left = true;
            else otherflag = true;
        }
        const int width = Number(p);
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = Number(p);
            if (precision < 0) precision = kMaxPrecision + 1;
        }
        int longs = 0;
        while (*p == 'l') {
            ++longs;
            ++p;
        }
        const char conversion = *p;
        const bool integer = conversion == 'd' || conversion == 'i';
        const bool real = std::strchr("fFeEgG", conversion) != nullptr && conversion != '\0';
        bool done = false;
        if (!otherflag && width >= 0 && longs <= 2) {
            if (integer && precision < 0) {
                long long v = 0;
                if (longs == 0) v = va_arg(args, int);
                if (longs == 1) v = va_arg(args, long);
                if (longs == 2) v = va_arg(args, long long);
                AppendInteger(text, v, width, left);
                done = true;
            } else if (conversion == 's' && precision < 0 && longs == 0) {
                const char* s = va_arg(args, const char*);
                Padded(text, s, std::strlen(s), width, left);
                done = true;
            } else if (real && longs <= 1 && precision <= kMaxPrecision) {
                AppendReal(text, va_arg(args, double), conversion, precision < 0 ? 6 : precision, width, left);
                done = true;
            }
        }
        if (!done) {
            // Flags, lengths and conversions the reports do not use.
            AppendRest(text, spec, args);
            return;
        }
        ++p;
    }
}

void AppendFormatted(std::string& text, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    AppendFormattedV(text, format, args);
    va_end(args);
}

LineWriter::LineWriter(std::FILE* out) : out_(out) {}

LineWriter::~LineWriter() { Write(); }

void LineWriter::Add(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    AppendFormattedV(text_, format, args);
    va_end(args);
}

void LineWriter::AddV(const char* format, std::va_list args) { AppendFormattedV(text_, format, args); }

void LineWriter::Write()
{
    if (text_.empty()) return;
    std::fwrite(text_.data(), 1, text_.size(), out_);
    text_.clear();
}
