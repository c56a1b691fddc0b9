// Token-level reading of the intervention file, with the checks that stop a run on a
// malformed file.
#include "interventions/intervention_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "state/input_error.h"
#include "driver/token_reader.h"

namespace {
// Gives 99 for a character that is no digit in any base, so the caller's single test, digit not
// below base, refuses both stray characters and digits too large for the base.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

constexpr const char* kIntegerRule = "an integer";
constexpr const char* kNumberRule = "a number";
}  // namespace

// Walks the text once: sign, then prefix to choose the base, then digits to the very end, so
// trailing characters refuse the token. "-0x1F" gives -31, "010" gives 8, and "08" gives nothing
// because 8 is no octal digit.
std::optional<int> ParseScanInt(const std::string& text)
{
    const size_t n = text.size();
    size_t i = 0;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n) return std::nullopt;
    int base = 10;
    if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
        // A bare "0x" has a prefix but no digits, and would otherwise come out as 0.
        if (i == n) return std::nullopt;
    } else if (text[i] == '0') {
        // The zero itself stays to be read as an octal digit, so a plain "0" passes through the
        // loop and gives 0.
        base = 8;
    }
    long long magnitude = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) return std::nullopt;
        magnitude = magnitude * base + digit;
        // Testing after each digit also keeps the 64-bit sum from overflowing on a long token. The
        // limit is one above the largest int so that -2147483648 can still be formed.
        if (magnitude > 2147483648LL) return std::nullopt;  // beyond 32 bits either way
    }
    const long long value = negative ? -magnitude : magnitude;
    // Only the positive 2147483648 is caught here; its negative fits.
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
}

// Checks the form by hand before converting, because strtof alone would accept a leading number
// with text behind it, as well as nan, inf and hexadecimal.
std::optional<float> ParseSingle(const std::string& text)
{
    const size_t n = text.size();
    size_t i = 0;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && IsDecimalDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDecimalDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits are counted on both sides of the point together, so "5." and ".5" pass while "." and
    // "+" do not.
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && IsDecimalDigit(text[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    // Rounded once, from the decimal text straight to single precision.
    const float value = std::strtof(text.c_str(), nullptr);
    // A well-formed number can still be too large for single precision: "1e39" becomes infinity
    // and is refused.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

InterventionFile::InterventionFile(std::FILE* f, std::string name, bool exact)
    : file(f), fileName(std::move(name)), exactMarker(exact)
{
}

std::optional<std::string> InterventionFile::Next()
{
    std::optional<Token> tok = NextToken(file, line);
    if (tok && !started) {
        started = true;
        // A byte-order mark that stands alone before white space leaves no token of its own.
        if (SkipByteOrderMark(tok->text) && tok->text.empty()) tok = NextToken(file, line);
    }
    if (!tok) return std::nullopt;
    // Kept only when a token was read, so a message about the end of the file names the line of
    // the last token.
    lastLine = tok->line;
    return std::move(tok->text);
}

// Never returns, which lets the callers dereference their optional right after the check.
void InterventionFile::Fail(const std::string& sentence) const
{
    throw RunFailure{"\n Error in intervention file " + fileName + ": line " + std::to_string(lastLine) +
                     ": " + sentence};
}

std::string InterventionFile::Required(const char* field, const char* rule)
{
    std::optional<std::string> text = Next();
    if (!text) Fail(std::string(field) + " must be " + rule + ", found the end of the file");
    return std::move(*text);
}

int InterventionFile::Integer(const char* field)
{
    const std::string text = Required(field, kIntegerRule);
    const std::optional<int> value = ParseScanInt(text);
    if (!value) Fail(FieldSentence(field, kIntegerRule, text));
    return *value;
}

float InterventionFile::Single(const char* field)
{
    const std::string text = Required(field, kNumberRule);
    const std::optional<float> value = ParseSingle(text);
    if (!value) Fail(FieldSentence(field, kNumberRule, text));
    return *value;
}

std::optional<ThinHeader> InterventionFile::NextHeader()
{
    std::optional<std::string> first = Next();
    if (!first) return std::nullopt;
    if (first->size() > kThinNameChars) Fail(FieldSentence("label", "at most 26 characters", *first));
    ThinHeader head;
    head.label = std::move(*first);
    head.plot = Integer("plot number");
    head.year = Integer("year");
    // Taken after the year was read, so a header spread over several lines is known by the line of
    // its year.
    head.line = lastLine;
    return head;
}

// Tokens passed over are not parsed, so a bad number in a skipped block stops nothing. Only "zzz"
// itself ends the skip, whatever the exactMarker setting.
void InterventionFile::SkipBlock(const ThinHeader& head)
{
    for (;;) {
        std::optional<std::string> text = Next();
        if (!text) {
            Fail("the block of plot " + std::to_string(head.plot) + ", year " + std::to_string(head.year) +
                 " must end with 'zzz', found the end of the file");
        }
        if (*text == "zzz") return;
    }
}

std::optional<ThinRecord> InterventionFile::NextRecord(const ThinHeader& head)
{
    std::optional<std::string> first = Next();
    if (!first) {
        Fail("the block of plot " + std::to_string(head.plot) + ", year " + std::to_string(head.year) +
             " must end with 'zzz', found the end of the file");
    }
    // The first letter alone decides, so without exactMarker a species name beginning with a small
    // "z" would close the block. A capital "Z" does not.
    if ((*first)[0] == 'z') {  // the marker closing the block
        if (exactMarker && *first != "zzz") {
            Fail("the block of plot " + std::to_string(head.plot) + ", year " + std::to_string(head.year) +
                 " must end with 'zzz', found '" + ShownToken(*first) + "'");
        }
        return std::nullopt;
    }
    if (first->size() > kThinNameChars) Fail(FieldSentence("species name", "at most 26 characters", *first));
    ThinRecord rec;
    rec.name = std::move(*first);
    // Set before the numbers are read: a record is known by the line of its species name.
    rec.line = lastLine;
    rec.percent = Integer("percent");
    rec.mode = Integer("mode");
    rec.order = Integer("order");
    rec.lower = Single("lower");
    rec.upper = Single("upper");
    return rec;
}
