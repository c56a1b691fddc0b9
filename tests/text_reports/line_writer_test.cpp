// The report formatter against the C library's snprintf: every conversion the reports use, on
// the edge values and on random values (random bit patterns, random magnitudes, rounding ties),
// both as LineWriter::Add converts them (the format read into its conversions, here at run time
// by the same reader the compiler runs) and as AppendFormatted does (the format read at each call).
// QUARN_FORMAT_VALUES sets how many random values each test draws (default 2000).
#include "text_reports/line_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

// The formats are data here; the program's own calls are literals.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

const char* const kRealFormats[] = {
    "%lf",     "%f",       "%.1f",     "%.2f",    "%.0f",    "%4.1lf",  "%5.0lf",  "%5.2lf",  "%6.0lf",
    "%6.1lf",  "%6.2lf",   "%6.3lf",   "%7.0lf",  "%7.1lf",  "%7.2lf",  "%7.3lf",  "%8.0lf",  "%8.1lf",
    "%8.2lf",  "%8.3lf",   "%9.1lf",   "%9.2lf",  "%9.3lf",  "%10.0lf", "%10.1lf", "%10.2lf", "%10.4lf",
    "%11.2lf", "%12.3lf",  "%14.3lf",  "%16.2lf", "%18.2lf", "%-8.2lf", "%.17f",   "%.40f",   "%F",
    "%24.2lf", "%-30.1lf", "%-17.9lf", "%g",      "%.0g",    "%.3g",    "%.17g",   "%12g",    "%-12.4g",
    "%G",      "%e",       "%.0e",     "%.3e",    "%.17e",   "%14.6e",  "%E",
};
const char* const kIntFormats[] = {"%d",  "%i",   "%3d",  "%4d",  "%5d",   "%6d",  "%7d",
                                   "%8d", "%10d", "%11d", "%-6d", "%-12i", "%20d", "%-27d"};
const char* const kStringFormats[] = {"%s",   "%4s",  "%5s",   "%6s",   "%20s",
                                      "%26s", "%42s", "%-20s", "%-26s", "%1s"};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    std::va_list args, copy;
    va_start(args, format);
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(n));
    return text;
}

// What both paths give for one conversion; "(paths differ)" and both texts when they disagree.
template <typename T>
std::string Formatted(const char* format, T value)
{
    std::string text;
    AppendFormatted(text, format, value);
    const auto parsed = line_format::Parse<1>(format);
    if (parsed.error != line_format::FormatError::None) return "(not a compiled format) " + text;
    line_format::LineBuffer line;
    line_format::Append(line, parsed, value);
    if (line.View() != text) return "(paths differ) \"" + std::string(line.View()) + "\" \"" + text + "\"";
    return text;
}

size_t RandomCount()
{
    const char* env = std::getenv("QUARN_FORMAT_VALUES");
    return env != nullptr ? std::strtoul(env, nullptr, 10) : 2000;
}

// Compares every real format on x; returns the number of differences (the first few printed).
int CompareReal(double x, size_t& compared)
{
    int bad = 0;
    for (const char* f : kRealFormats) {
        const std::string want = Printf(f, x);
        const std::string got = Formatted(f, x);
        ++compared;
        if (got != want && ++bad <= 3) {
            ADD_FAILURE() << f << " of " << Printf("%a", x) << ": printf \"" << want << "\", got \"" << got
                          << "\"";
        }
    }
    return bad;
}

int CompareInt(int v, size_t& compared)
{
    int bad = 0;
    for (const char* f : kIntFormats) {
        ++compared;
        if (Formatted(f, v) != Printf(f, v) && ++bad <= 3) ADD_FAILURE() << f << " of " << v;
    }
    return bad;
}

}  // namespace

TEST(LineWriter, EdgeValuesAsPrintfGivesThem)
{
    const double ties[] = {0.125, 0.375, 2.5,      3.5,    0.5,  1.5,   -2.5,
                           1.005, 2.675, 1e-5 / 2, 0.0625, 1.25, 12.345};
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  1e15,
                                  -1e15,
                                  1e15 + 1,
                                  1e16,
                                  1e17,
                                  9.999999e15,
                                  1e22,
                                  1e23,
                                  1e300,
                                  -1e300,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  DBL_MIN,
                                  DBL_MIN / 7,
                                  4.9e-324,
                                  -4.9e-324,
                                  1e-300,
                                  0.0049999999999999,
                                  0.005,
                                  0.995,
                                  9.995,
                                  99.995,
                                  999.9999,
                                  0.00049999,
                                  123456789.0,
                                  NAN,
                                  -NAN,
                                  INFINITY,
                                  -INFINITY,
                                  2147483648.0,
                                  -2147483649.0};
    // Around 2^64 / 10^p, where the exact integer conversion of %.pf hands over to to_chars.
    for (int p = 0; p <= 9; ++p) {
        const double limit = 18446744073709551616.0 / std::pow(10.0, p);
        double up = limit, down = limit;
        for (int k = 0; k < 4; ++k) {
            values.push_back(up);
            values.push_back(-down);
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, 0.0);
        }
    }
    for (double t : ties) {
        values.push_back(t);
        values.push_back(t * 10);
        values.push_back(t * 100);
    }
    size_t compared = 0;
    for (double x : values) {
        SCOPED_TRACE(Printf("%a", x));
        CompareReal(x, compared);
    }
    for (int v : {0, 1, -1, 9, -9, 10, 99, 100, 999, 1000, -1000, 9999, 99999, 1234567, INT_MAX, INT_MIN,
                  INT_MIN + 1}) {
        CompareInt(v, compared);
    }
    // Names in ISO 8859-1 are bytes like any other: the widths count bytes.
    const char* const texts[] = {"",
                                 "a",
                                 "BOJ",
                                 "Erable_\xe0_\xe9pis",
                                 "exactly_twenty_chars",
                                 "a name longer than any width of the formats used here, forty-two and more"};
    for (const char* s : texts) {
        for (const char* f : kStringFormats) EXPECT_EQ(Formatted(f, s), Printf(f, s)) << f << " of " << s;
    }
    EXPECT_EQ(Formatted("%ld", LONG_MIN), Printf("%ld", LONG_MIN));
    EXPECT_EQ(Formatted("%12ld", 1234567890123L), Printf("%12ld", 1234567890123L));
    std::printf("[ formatter ] %zu edge conversions compared with snprintf\n", compared);
}

TEST(LineWriter, RandomRealsAsPrintfGivesThem)
{
    std::mt19937_64 bits(20261222);
    const size_t n = RandomCount();
    size_t compared = 0;
    int bad = 0;
    for (size_t k = 0; k < n && bad < 10; ++k) {
        // Any bit pattern: every exponent, subnormals, NaNs of every payload.
        const uint64_t word = bits();
        double x;
        std::memcpy(&x, &word, sizeof x);
        bad += CompareReal(x, compared);
        // Magnitudes of the reports, 1e-6 to 1e16, with a random mantissa.
        const double mantissa = static_cast<double>(bits() >> 11) / 9007199254740992.0;
        const int exponent = static_cast<int>(bits() % 23) - 6;
        const double y = (word & 1 ? -1 : 1) * mantissa * std::pow(10.0, exponent);
        bad += CompareReal(y, compared);
        // Decimal ties: a few binary fractions and numbers with few digits, exactly halfway at
        // one of the precisions.
        const double z = static_cast<double>(static_cast<int64_t>(bits() % 2000001) - 1000000) /
                         static_cast<double>(1 << (bits() % 12));
        bad += CompareReal(z, compared);
        const double w =
            static_cast<double>(static_cast<int64_t>(bits() % 20000001) - 10000000) / 1000 + 0.0005;
        bad += CompareReal(w, compared);
    }
    EXPECT_EQ(bad, 0);
    std::printf("[ formatter ] %zu random real conversions compared with snprintf\n", compared);
}

TEST(LineWriter, RandomIntegersAsPrintfGiveThem)
{
    std::mt19937_64 bits(7);
    const size_t n = RandomCount() * 4;
    size_t compared = 0;
    int bad = 0;
    for (size_t k = 0; k < n && bad < 10; ++k) {
        const uint64_t word = bits();
        bad += CompareInt(static_cast<int>(static_cast<uint32_t>(word)), compared);
        bad += CompareInt(static_cast<int>(word >> 32) % 100000, compared);  // report-sized
    }
    EXPECT_EQ(bad, 0);
    std::printf("[ formatter ] %zu random integer conversions compared with snprintf\n", compared);
}

// Several conversions in one format, a literal percent, and what the fast path leaves to
// vsnprintf (flags other than '-', precisions of integers and texts, characters, hex) with the
// arguments after them still in place.
TEST(LineWriter, MixedFormatsAndTheRestAsPrintfGivesThem)
{
    std::string text;
    AppendFormatted(text, "\n %4d\t %s\t %6.1lf 100%% %-5s|", 12, "Plot_A", 400.0, "ab");
    EXPECT_EQ(text, Printf("\n %4d\t %s\t %6.1lf 100%% %-5s|", 12, "Plot_A", 400.0, "ab"));
    text.clear();
    AppendFormatted(text, "%6.2lf %05d %+.2f % d %.3s %c %#x %*d %6.2lf", 1.005, 42, 2.5, 3, "abcdef", 'q',
                    255, 5, 9, -0.004);
    EXPECT_EQ(text, Printf("%6.2lf %05d %+.2f % d %.3s %c %#x %*d %6.2lf", 1.005, 42, 2.5, 3, "abcdef", 'q',
                           255, 5, 9, -0.004));
    text.clear();
    AppendFormatted(text, "%.41f|%.3d|%Lf", 0.1, 7, 1.5L);
    EXPECT_EQ(text, Printf("%.41f|%.3d|%Lf", 0.1, 7, 1.5L));
}

// Formats read by the compiler, as the reports give them: several conversions and literals in
// one format, a literal percent, the '-' flag, the lengths, and a line far longer than the
// buffer's first room.
TEST(LineWriter, CompiledFormatsAsPrintfGivesThem)
{
    auto plot = MakeTestPlot();
    std::FILE* f = Reports(**plot).TempOutFile;
    std::string want;
    {
        LineWriter line(f);
        line.Add("\n %4d\t %s\t %6.1lf 100%% %-5s|", 12, "Plot_A", 400.0, "ab");
        want += Printf("\n %4d\t %s\t %6.1lf 100%% %-5s|", 12, "Plot_A", 400.0, "ab");
        line.Add("%%%d%%%%|%-8.2lf|%ld|%lld|%g|%.3e", -7, -0.005, LONG_MAX, LLONG_MIN, 1e-5, 12345.678);
        want += Printf("%%%d%%%%|%-8.2lf|%ld|%lld|%g|%.3e", -7, -0.005, LONG_MAX, LLONG_MIN, 1e-5, 12345.678);
        line.Add("no conversion at all");
        want += "no conversion at all";
        for (int k = 0; k < 400; ++k) {
            const double x = (k - 200) * 1.0625 + k * 1e13;
            line.Add("\t %6.2lf %4d %-26s %18.2lf", x, k, "Acer_saccharum", -x / 3);
            want += Printf("\t %6.2lf %4d %-26s %18.2lf", x, k, "Acer_saccharum", -x / 3);
        }
        EXPECT_EQ(line.Text(), want);
    }
    EXPECT_EQ(FileText(f), want);
}

// The reader of formats refuses what the compiled path does not convert; at compile time this
// stops the build.
TEST(LineWriter, FormatsTheCompiledPathRefuses)
{
    using line_format::FormatError;
    const struct {
        const char* format;
        FormatError error;
    } cases[] = {
        {"%d %d", FormatError::TooManyConversions}, {"no conversion", FormatError::TooFewConversions},
        {"%05d", FormatError::Unsupported},         {"%+f", FormatError::Unsupported},
        {"%-08.2f", FormatError::Unsupported},      {"% d", FormatError::Unsupported},
        {"%#g", FormatError::Unsupported},          {"%--6d", FormatError::None},
        {"%.3d", FormatError::Unsupported},         {"%.3s", FormatError::Unsupported},
        {"%c", FormatError::Unsupported},           {"%x", FormatError::Unsupported},
        {"%Lf", FormatError::Unsupported},          {"%*d", FormatError::Unsupported},
        {"%1001d", FormatError::Unsupported},       {"%.41f", FormatError::Unsupported},
        {"%lllld", FormatError::Unsupported},       {"100%% %d", FormatError::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line_format::Parse<1>(c.format).error, c.error) << c.format;
    }
}

// The assembled line reaches the file only on Write (or when the writer goes), in one piece.
TEST(LineWriter, WritesTheAssembledLineOnce)
{
    auto plot = MakeTestPlot();
    std::FILE* f = Reports(**plot).TempOutFile;
    {
        LineWriter line(f);
        line.Add("\n %4d", 3);
        line.Add("\t %6.2lf", 1.5);
        EXPECT_EQ(FileText(f), "");
        line.Write();
        EXPECT_EQ(FileText(f), "\n    3\t   1.50");
        EXPECT_EQ(line.Text(), "");
        line.Add("\n%s", "rest");
    }
    EXPECT_EQ(FileText(f), "\n    3\t   1.50\nrest");
}
