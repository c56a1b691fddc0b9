// The text the export writes: UTF-8 from ISO 8859-1 bytes, CSV fields quoted only when they
// must be, reals in the shortest form that reads back to the same double.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "export/csv_sink.h"
#include "export/utf8_text.h"

TEST(Utf8Text, KeepsUtf8AndConvertsIso88591)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Sugar_maple", "Sugar_maple"},
        {"Erable_\xE0_sucre", "Erable_\xC3\xA0_sucre"},        // ISO 8859-1 a grave
        {"Erable_\xC3\xA0_sucre", "Erable_\xC3\xA0_sucre"},    // already UTF-8
        {"\xC3", "\xC3\x83"},                                  // a lead byte cut short
        {"\xC0\x80", "\xC3\x80\xC2\x80"},                      // an overlong form is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},          // nor a surrogate
        {"\xFF\xE9t\xE9", "\xC3\xBF\xC3\xA9t\xC3\xA9"},
        {"\xF0\x9F\x8C\xB2", "\xF0\x9F\x8C\xB2"},              // four-byte UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8Text(c.in), c.out) << c.in;
}

TEST(CsvText, QuotesOnlyWhatMustBeQuotedAndRealsReadBack)
{
    const struct {
        const char* in;
        const char* out;
    } fields[] = {
        {"plain", "plain"}, {"", ""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""}, {" spaced ", " spaced "},
    };
    for (const auto& f : fields) {
        std::string line;
        AppendCsvField(line, f.in);
        EXPECT_EQ(line, f.out);
    }
    // A real always has a decimal point or an exponent, so that no reader takes a real column
    // of whole numbers for integers; otherwise the shortest text that reads back.
    const struct {
        double v;
        const char* text;
    } reals[] = {
        {0.1, "0.1"},         {2.0, "2.0"},       {25, "25.0"},           {-0.0, "-0.0"},
        {0, "0.0"},           {-400, "-400.0"},   {1e300, "1e+300"},      {-1.5e-300, "-1.5e-300"},
        {33.33, "33.33"},     {2.5e17, "2.5e+17"}, {1e20, "1e+20"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& r : reals) EXPECT_EQ(CsvReal(r.v), r.text) << r.v;
    for (double v : {3.14159, 1.0 / 3, 4382.48897545986, 2.5e17, 5e-324, 1e15, 123456789012345680000.0}) {
        EXPECT_EQ(std::strtod(CsvReal(v).c_str(), nullptr), v) << CsvReal(v);
    }
}
