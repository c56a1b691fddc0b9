// The report formatter: printf's conversions of integers, texts and reals, done with
// std::to_chars (exact, in the "C" locale as printf is here: the program never sets a locale),
// and one fwrite per assembled line.
#include "output/line_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// printf's f conversion of a finite x with at most 9 decimals, in integers: x is m 2^e exactly, so
// x 10^precision is the fraction m 10^precision / 2^-e, rounded to the nearest integer and a
// tie to the even one, as printf rounds the exact value. Gives false when the rounded value
// does not fit 64 bits (|x| above about 1.8e19 / 10^precision), which to_chars then converts.
bool AppendFixedExact(std::string& text, double x, int precision, int width, bool left)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = -1074;  // subnormal
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    using u128 = unsigned __int128;
    uint64_t scale = 1;
    for (int k = 0; k < precision; ++k) scale *= 10;
    const u128 n = static_cast<u128>(m) * scale;
    u128 q = 0;
    if (e >= 0) {
        if (e > 20) return false;
        q = n << e;
    } else if (-e < 128) {
        const int s = -e;
        q = n >> s;
        const u128 r = n - (q << s);
        const u128 half = static_cast<u128>(1) << (s - 1);
        if (r > half || (r == half && (q & 1) != 0)) ++q;
    }  // else x 10^precision is below 2^-45 and rounds to 0
    if ((q >> 64) != 0) return false;

    // The text is assembled after room for blanks, so that a right-aligned field, the common
    // one, goes to `text` in one piece.
    constexpr int kRoom = 24;
    char buf[kRoom + 48];
    char* const start = buf + kRoom;
    char* out = start;
    if (negative) *out++ = '-';
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(q));
    const int ndigits = static_cast<int>(r.ptr - digits);
    if (ndigits > precision) {  // whole digits, and the point with the decimals if any
        const int whole = ndigits - precision;
        std::memcpy(out, digits, static_cast<size_t>(whole));
        out += whole;
        if (precision > 0) {
            *out++ = '.';
            std::memcpy(out, digits + whole, static_cast<size_t>(precision));
            out += precision;
        }
    } else {  // "0.", the zeros after the point, the digits
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<size_t>(precision - ndigits));
        out += precision - ndigits;
        std::memcpy(out, digits, static_cast<size_t>(ndigits));
        out += ndigits;
    }
    const int length = static_cast<int>(out - start);
    if (!left && width > length && width - length <= kRoom) {
        char* const first = start - (width - length);
        std::memset(first, ' ', static_cast<size_t>(start - first));
        text.append(first, static_cast<size_t>(out - first));
        return true;
    }
    Padded(text, start, static_cast<size_t>(length), width, left);
    return true;
}

// printf's f, e or g conversion of x with the given precision; F, E and G are the same in
// capitals (also "NAN" and "INF").
void AppendReal(std::string& text, double x, char conversion, int precision, int width, bool left)
{
    // The longest text: sign, 309 digits of DBL_MAX, the point and kMaxPrecision digits.
    char buf[320 + kMaxPrecision];
    const char lower = static_cast<char>(conversion | 0x20);
    if (lower == 'f' && precision <= 9 && std::isfinite(x)) {
        if (AppendFixedExact(text, x, precision, width, left)) return;
    }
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
__attribute__((format(printf, 2, 0))) void AppendRest(std::string& text, const char* format,
                                                      std::va_list args)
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
        for (;; ++p) {
            if (*p == '-') {
                left = true;
            } else if (*p == '0' || *p == '+' || *p == ' ' || *p == '#') {
                otherflag = true;
            } else {
                break;
            }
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
        const char lower = static_cast<char>(conversion | 0x20);
        const bool real = lower == 'f' || lower == 'e' || lower == 'g';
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
                AppendReal(text, va_arg(args, double), conversion, precision < 0 ? 6 : precision, width,
                           left);
                done = true;
            }
        }
        if (!done) {
            // Flags, lengths and conversions the reports do not use. `spec` is the rest of the
            // caller's format, which the compiler has checked at the call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            AppendRest(text, spec, args);
#pragma GCC diagnostic pop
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
