// The report formatter: printf's conversions of integers, texts and reals, done with
// std::to_chars (exact, in the "C" locale as printf is here: the program never sets a locale),
// and one fwrite per assembled line.
#include "text_reports/line_writer.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace line_format {

namespace {

// 10^0 to 10^19, all the powers of ten of 64 bits.
constexpr std::array<uint64_t, 20> kPowersOfTen = [] {
    std::array<uint64_t, 20> p{};
    p[0] = 1;
    for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}();

// "00" to "99", the two digits of each number below 100.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> d{};
    for (int k = 0; k < 100; ++k) {
        d[2 * k] = static_cast<char>('0' + k / 10);
        d[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return d;
}();

// Writes the two digits of v, below 100, before p.
inline void PutPair(char*& p, uint64_t v)
{
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * static_cast<size_t>(v)], 2);
}

// Writes n blanks at out, where there is room for max(n, 16).
inline void Blanks(char* out, int n)
{
    if (n <= 16) {
        std::memcpy(out, "                ", 16);
    } else {
        std::memset(out, ' ', static_cast<size_t>(n));
    }
}

// Writes at out the field's text of `length` characters, at most kShortField, padded with
// blanks to `width`. The text is copied as kShortField characters, so that the copy is one of
// a fixed size: `text` has them to read and `out` room for width + kShortField.
inline char* PutShortField(char* out, const char* text, int length, int width, bool left)
{
    const int fill = width > length ? width - length : 0;
    if (!left && fill > 0) {
        Blanks(out, fill);
        out += fill;
    }
    std::memcpy(out, text, kShortField);
    out += length;
    if (left && fill > 0) {
        Blanks(out, fill);
        out += fill;
    }
    return out;
}

// Writes the digits of v, all of them, before p, two at a time from the last; returns where
// they start.
inline char* PutDigits(char* p, uint64_t v)
{
    while (v >= 100) {
        PutPair(p, v % 100);
        v /= 100;
    }
    if (v >= 10) {
        PutPair(p, v);
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return p;
}

// Writes the n characters of s at out, padded with blanks to `width`: on the left
// (right-aligned), or on the right with the '-' flag.
char* Padded(char* out, const char* s, size_t n, int width, bool left)
{
    const size_t fill = static_cast<size_t>(width) > n ? static_cast<size_t>(width) - n : 0;
    if (!left) {
        std::memset(out, ' ', fill);
        out += fill;
    }
    std::memcpy(out, s, n);
    out += n;
    if (left) {
        std::memset(out, ' ', fill);
        out += fill;
    }
    return out;
}

// The rounding of PutFixedExact in 128 bits, for any precision up to 9: false when the result does not
// fit 64 bits.
bool FixedIn128Bits(uint64_t m, int e, int precision, uint64_t& rest)
{
    using u128 = unsigned __int128;
    const u128 n = static_cast<u128>(m) * kPowersOfTen[precision];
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
    rest = static_cast<uint64_t>(q);
    return true;
}

// printf's f conversion of a finite x with at most 9 decimals, in integers: x is m 2^e exactly, so
// x 10^precision is the fraction m 10^precision / 2^-e, rounded to the nearest integer and a
// tie to the even one, as printf rounds the exact value. Gives nullptr when the rounded value
// does not fit 64 bits (|x| above about 1.8e19 / 10^precision), which to_chars then converts.
char* PutFixedExact(char* out, double x, int precision, int width, bool left)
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
    uint64_t rest = 0;  // the rounded x 10^precision, without its sign
    if (e < 0 && precision <= 3) {
        // m 10^precision is below 2^63: the same rounding in 64 bits, and 0 when the shift
        // passes the top bit.
        const uint64_t n = m * kPowersOfTen[precision];
        const int s = -e;
        if (s < 64) {
            rest = n >> s;
            const uint64_t r = n - (rest << s);
            const uint64_t half = uint64_t{1} << (s - 1);
            if (r > half || (r == half && (rest & 1) != 0)) ++rest;
        }
    } else if (!FixedIn128Bits(m, e, precision, rest)) {
        return nullptr;
    }

    // The text is written from its end: the decimals, the point, the whole digits (at least a
    // 0) and the sign.
    char buf[2 * kShortField];
    char* const end = buf + kShortField;
    char* p = end;
    int k = precision;
    for (; k >= 2; k -= 2) {
        PutPair(p, rest % 100);
        rest /= 100;
    }
    if (k == 1) {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    if (precision > 0) *--p = '.';
    p = PutDigits(p, rest);
    if (negative) *--p = '-';
    return PutShortField(out, p, static_cast<int>(end - p), width, left);
}

}  // namespace

char* PutInteger(char* out, long long v, int width, bool left)
{
    // The magnitude in unsigned arithmetic, which also holds that of LLONG_MIN.
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    char buf[2 * kShortField];
    char* const end = buf + kShortField;
    char* p = PutDigits(end, magnitude);
    if (v < 0) *--p = '-';
    return PutShortField(out, p, static_cast<int>(end - p), width, left);
}

char* PutText(char* out, const char* s, size_t n, int width, bool left)
{
    return Padded(out, s, n, width, left);
}

namespace {

// PutReal by std::to_chars: kept apart, so that the common fixed path needs no room for its
// text on the stack.
__attribute__((noinline)) char* PutRealByToChars(char* out, double x, char conversion, int precision,
                                                 int width, bool left)
{
    const char lower = static_cast<char>(conversion | 0x20);
    char buf[kRealRoom];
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
    return Padded(out, buf, static_cast<size_t>(r.ptr - buf), width, left);
}

}  // namespace

// printf's f, e or g conversion of x with the given precision; F, E and G are the same in
// capitals (also "NAN" and "INF").
char* PutReal(char* out, double x, char conversion, int precision, int width, bool left)
{
    if ((conversion | 0x20) == 'f' && precision <= 9 && std::isfinite(x)) {
        char* const end = PutFixedExact(out, x, precision, width, left);
        if (end != nullptr) return end;
    }
    return PutRealByToChars(out, x, conversion, precision, width, left);
}

void PutLiteralWithPercent(LineBuffer& line, const char* text, const Literal& literal)
{
    const char* s = text + literal.offset;
    char* out = line.Room(literal.length);
    for (size_t i = 0; i < literal.length; ++i) {
        *out++ = s[i];
        if (s[i] == '%') ++i;  // "%%" gives one '%'
    }
    line.Commit(out);
}

void LineBuffer::Append(std::string_view s)
{
    char* out = Room(s.size());
    std::memcpy(out, s.data(), s.size());
    Commit(out + s.size());
}

void LineBuffer::Grow(size_t n)
{
    size_t capacity = capacity_ < 256 ? 256 : 2 * capacity_;
    while (capacity - size_ <= n) capacity *= 2;
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

}  // namespace line_format

namespace {

using line_format::kMaxPrecision;
using line_format::kMaxWidth;
using line_format::kRealRoom;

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

// Makes room for n characters at the end of `text` and returns where they start.
char* Room(std::string& text, size_t n)
{
    const size_t start = text.size();
    text.resize(start + n);
    return text.data() + start;
}

void Trim(std::string& text, const char* end) { text.resize(static_cast<size_t>(end - text.data())); }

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
            const size_t room = static_cast<size_t>(width);
            if (integer && precision < 0) {
                long long v = 0;
                if (longs == 0) v = va_arg(args, int);
                if (longs == 1) v = va_arg(args, long);
                if (longs == 2) v = va_arg(args, long long);
                Trim(text,
                     line_format::PutInteger(Room(text, room + line_format::kShortField), v, width, left));
                done = true;
            } else if (conversion == 's' && precision < 0 && longs == 0) {
                const char* s = va_arg(args, const char*);
                const size_t n = std::strlen(s);
                Trim(text, line_format::PutText(Room(text, room + n), s, n, width, left));
                done = true;
            } else if (real && longs <= 1 && precision <= kMaxPrecision) {
                const double x = va_arg(args, double);
                Trim(text, line_format::PutReal(Room(text, room + kRealRoom), x, conversion,
                                                precision < 0 ? 6 : precision, width, left));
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

void LineWriter::Write()
{
    const std::string_view text = line_.View();
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), out_);
    line_.Clear();
}
