// One line of a report, assembled in memory and handed to its file with a single fwrite. Add()
// takes the report's printf format as a literal and appends exactly the bytes std::fprintf
// would write. The format is read when the program is compiled: its conversions (%d, %i, %ld,
// %lld, %s, %f, %e and %g with a width, a precision and the '-' flag) are checked there against
// the arguments, so that a call costs only the conversions themselves (std::to_chars, and an
// integer path for the fixed reals of the reports).
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace line_format {

// What a conversion takes from its argument.
enum class Kind : unsigned char { Int, Long, LongLong, Text, Real, Unsupported };

// The literal text up to a conversion: offset and length in the format, and whether it holds
// a "%%" (written as one '%').
struct Literal {
    unsigned short offset = 0;
    unsigned short length = 0;
    bool percent = false;
};

struct Conversion {
    Literal before;
    Kind kind = Kind::Unsupported;
    char conversion = 'd';  // d, i, s, f, F, e, E, g or G
    bool left = false;      // the '-' flag
    short width = 0;
    short precision = -1;  // -1: none given
};

// Widths and precisions a compiled format may give (the reports use far less).
constexpr int kMaxWidth = 1000;
constexpr int kMaxPrecision = 40;

enum class FormatError : unsigned char { None, TooFewConversions, TooManyConversions, Unsupported };

// A format read into its N conversions and the literal after the last one.
template <size_t N>
struct Parsed {
    const char* text = nullptr;
    std::array<Conversion, N> conversions{};
    Literal tail;
    FormatError error = FormatError::None;
};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number; kMaxWidth + 1 when it is larger than kMaxWidth.
constexpr int Number(const char* s, size_t& i)
{
    int n = 0;
    while (IsDigit(s[i])) {
        if (n <= kMaxWidth) n = n * 10 + (s[i] - '0');
        ++i;
    }
    return n <= kMaxWidth ? n : kMaxWidth + 1;
}

// Reads `text` (printf's syntax) into N conversions; at compile time for the calls of Add,
// at run time for tests that take their formats as data.
template <size_t N>
constexpr Parsed<N> Parse(const char* text)
{
    Parsed<N> p;
    p.text = text;
    size_t i = 0;
    size_t count = 0;
    for (;;) {
        Literal literal;
        literal.offset = static_cast<unsigned short>(i);
        for (;;) {
            while (text[i] != '\0' && text[i] != '%') ++i;
            if (text[i] == '%' && text[i + 1] == '%') {
                literal.percent = true;
                i += 2;
                continue;
            }
            break;
        }
        literal.length = static_cast<unsigned short>(i - literal.offset);
        if (text[i] == '\0') {
            p.tail = literal;
            if (count < N) p.error = FormatError::TooFewConversions;
            return p;
        }
        if (count == N) {
            p.error = FormatError::TooManyConversions;
            return p;
        }
        Conversion c;
        c.before = literal;
        ++i;                     // the '%'
        bool otherflag = false;  // '0', '+', ' ' or '#'
        for (;; ++i) {
            if (text[i] == '-') {
                c.left = true;
            } else if (text[i] == '0' || text[i] == '+' || text[i] == ' ' || text[i] == '#') {
                otherflag = true;
            } else {
                break;
            }
        }
        const int width = Number(text, i);
        int precision = -1;
        if (text[i] == '.') {
            ++i;
            precision = Number(text, i);
        }
        int longs = 0;
        while (text[i] == 'l') {
            ++longs;
            ++i;
        }
        c.conversion = text[i];
        const char lower = static_cast<char>(c.conversion | 0x20);
        if (c.conversion == 'd' || c.conversion == 'i') {
            c.kind = longs == 0   ? Kind::Int
                     : longs == 1 ? Kind::Long
                     : longs == 2 ? Kind::LongLong
                                  : Kind::Unsupported;
            if (precision >= 0) c.kind = Kind::Unsupported;
        } else if (c.conversion == 's') {
            c.kind = longs == 0 && precision < 0 ? Kind::Text : Kind::Unsupported;
        } else if (lower == 'f' || lower == 'e' || lower == 'g') {
            c.kind = longs <= 1 ? Kind::Real : Kind::Unsupported;
        }
        if (otherflag || width > kMaxWidth || precision > kMaxPrecision) c.kind = Kind::Unsupported;
        if (c.kind == Kind::Unsupported) {
            p.error = FormatError::Unsupported;
            return p;
        }
        c.width = static_cast<short>(width);
        c.precision = static_cast<short>(precision);
        p.conversions[count++] = c;
        ++i;
    }
}

// The kind of conversion an argument of type T goes to, as printf reads its arguments after
// the promotions of a variadic call.
template <typename T>
constexpr Kind KindOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return Kind::Int;
    } else if constexpr (std::is_integral_v<U>) {
        if constexpr (sizeof(U) <= sizeof(int)) return Kind::Int;
        if constexpr (std::is_same_v<U, long> || std::is_same_v<U, unsigned long>) return Kind::Long;
        if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>)
            return Kind::LongLong;
        return Kind::Unsupported;
    } else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
        return Kind::Real;
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return Kind::Text;
    } else {
        return Kind::Unsupported;
    }
}

// Not constexpr: a format that fails its check at compile time stops there with one of these
// names in the message.
void FormatHasFewerConversionsThanArguments();
void FormatHasMoreConversionsThanArguments();
void FormatConversionNotSupportedByLineWriter();
void FormatArgumentDoesNotMatchConversion();

// A report format, read and checked against the argument types when the call is compiled.
template <typename... Args>
class Format {
public:
    template <typename S>
    requires std::is_convertible_v<const S&, const char*>
    consteval Format(const S& text) : parsed_(Parse<sizeof...(Args)>(text))
    {
        switch (parsed_.error) {
            case FormatError::TooFewConversions:
                FormatHasFewerConversionsThanArguments();
                break;
            case FormatError::TooManyConversions:
                FormatHasMoreConversionsThanArguments();
                break;
            case FormatError::Unsupported:
                FormatConversionNotSupportedByLineWriter();
                break;
            case FormatError::None:
                break;
        }
        constexpr Kind kinds[] = {KindOf<Args>()..., Kind::Unsupported};
        for (size_t k = 0; k < sizeof...(Args); ++k) {
            if (parsed_.conversions[k].kind != kinds[k]) FormatArgumentDoesNotMatchConversion();
        }
    }
    const Parsed<sizeof...(Args)>& Get() const { return parsed_; }

private:
    Parsed<sizeof...(Args)> parsed_;
};

// A growing character buffer, written through Room() and Commit() without clearing first.
class LineBuffer {
public:
    // A pointer to the end of the text with room for n more characters (never null).
    char* Room(size_t n)
    {
        if (capacity_ - size_ <= n) Grow(n);
        return data_.get() + size_;
    }
    // The text now ends at `end` (within the room given).
    void Commit(char* end) { size_ = static_cast<size_t>(end - data_.get()); }
    void Append(std::string_view s);
    std::string_view View() const { return {data_.get(), size_}; }
    void Clear() { size_ = 0; }

private:
    void Grow(size_t n);
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Room a real conversion needs beside its width: sign, the 309 digits of DBL_MAX, the point
// and kMaxPrecision decimals.
constexpr size_t kRealRoom = 352;

// Room an integer conversion needs beside its width: its text (at most a sign and 19 digits)
// is written in one copy of this size.
constexpr size_t kShortField = 32;

// The conversions, each writing at `out` (with the room above) and returning the new end.
char* PutInteger(char* out, long long v, int width, bool left);
char* PutText(char* out, const char* s, size_t n, int width, bool left);
char* PutReal(char* out, double x, char conversion, int precision, int width, bool left);
void PutLiteralWithPercent(LineBuffer& line, const char* text, const Literal& literal);

// The literal before a conversion or at the end; a "%%" is written as one '%'.
inline void PutLiteral(LineBuffer& line, const char* text, const Literal& literal)
{
    if (literal.percent) {
        PutLiteralWithPercent(line, text, literal);
        return;
    }
    char* const out = line.Room(literal.length);
    std::memcpy(out, text + literal.offset, literal.length);
    line.Commit(out + literal.length);
}

template <typename T>
void Put(LineBuffer& line, const char* text, const Conversion& c, T v)
{
    if (c.before.length != 0) PutLiteral(line, text, c.before);
    if constexpr (std::is_integral_v<T>) {
        long long w = static_cast<int>(v);
        if (c.kind == Kind::Long) w = static_cast<long>(v);
        if (c.kind == Kind::LongLong) w = static_cast<long long>(v);
        line.Commit(PutInteger(line.Room(static_cast<size_t>(c.width) + kShortField), w, c.width, c.left));
    } else if constexpr (std::is_floating_point_v<T>) {
        const int precision = c.precision < 0 ? 6 : c.precision;
        line.Commit(PutReal(line.Room(static_cast<size_t>(c.width) + kRealRoom), static_cast<double>(v),
                            c.conversion, precision, c.width, c.left));
    } else {
        const size_t n = std::char_traits<char>::length(v);
        line.Commit(PutText(line.Room(static_cast<size_t>(c.width) + n), v, n, c.width, c.left));
    }
}

// Appends to `line` the parsed format with its arguments (of the kinds of its conversions).
template <size_t N, typename... Args>
void Append(LineBuffer& line, const Parsed<N>& p, Args... args)
{
    static_assert(sizeof...(Args) == N);
    size_t k = 0;
    (Put(line, p.text, p.conversions[k++], args), ...);
    if (p.tail.length != 0) PutLiteral(line, p.text, p.tail);
}

}  // namespace line_format

class LineWriter {
public:
    explicit LineWriter(std::FILE* out);
    ~LineWriter();  // writes what is still assembled
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    template <typename... Args>
    void Add(line_format::Format<std::type_identity_t<Args>...> format, Args... args)
    {
        line_format::Append(line_, format.Get(), args...);
    }
    // Appends text already converted (a part shared by many lines, converted once).
    void AddText(std::string_view text) { line_.Append(text); }

    // Writes the assembled text to the file and starts an empty line.
    void Write();

    std::string_view Text() const { return line_.View(); }

private:
    std::FILE* out_;
    line_format::LineBuffer line_;
};

// Appends to `text` what std::snprintf(format, ...) gives, for a format read at run time: the
// conversions above are converted here, any other is left to std::vsnprintf.
void AppendFormatted(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormattedV(std::string& text, const char* format, std::va_list args)
    __attribute__((format(printf, 2, 0)));
