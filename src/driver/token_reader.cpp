// Token reading for the run file and the intervention file.
#include "driver/token_reader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "state/input_error.h"

// Cuts input into whitespace-delimited tokens, from a stream or from memory, and checks and
// converts their text to numbers. Both readers advance the caller's line counter across calls, so
// one counter must stay with one input. The parsers accept a whole token or return nothing without
// saying why; FieldSentence words such a refusal, passing the token through ShownToken so that
// control bytes never reach the message raw.
std::optional<Token> NextToken(std::FILE* file, int& line)
{
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(static_cast<unsigned char>(c))) {
        if (c == '\n') ++line;
        c = std::fgetc(file);
    }
    if (c == EOF) return std::nullopt;
    Token tok;
    tok.line = line;
    while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
        tok.text.push_back(static_cast<char>(c));
        c = std::fgetc(file);
    }
    // Put back so that a line end right after the token is counted by the next call.
    if (c != EOF) std::ungetc(c, file);
    return tok;
}

std::optional<Token> NextToken(std::string_view text, size_t& pos, int& line)
{
    const size_t n = text.size();
    while (pos < n && std::isspace(static_cast<unsigned char>(text[pos]))) {
        if (text[pos] == '\n') ++line;
        ++pos;
    }
    if (pos == n) return std::nullopt;
    const size_t start = pos;
    while (pos < n && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return Token{std::string(text.substr(start, pos - start)), line};
}

bool SkipByteOrderMark(std::string& firstToken)
{
    // Searching backwards from position 0 can match only at the start. A mark standing alone
    // leaves firstToken empty.
    if (firstToken.rfind("\xEF\xBB\xBF", 0) != 0) return false;
    firstToken.erase(0, 3);
    return true;
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<int> ParseInt(const std::string& text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return std::nullopt;
    // Checked before converting because strtoll stops quietly at the first odd character: "12x"
    // would give 12.
    for (size_t k = i; k < text.size(); ++k) {
        if (!IsDigit(text[k])) return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The wider type holds 2147483648 exactly, so it is refused here rather than wrapped.
    if (errno == ERANGE || v < -2147483648LL || v > 2147483647LL) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<double> ParseReal(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point: "5." and ".5" pass, "." and "-" do not.
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) { ++i; ++digits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) { ++i; ++digits; }
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && IsDigit(text[i])) { ++i; ++expDigits; }
        if (expDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    const double v = std::strtod(text.c_str(), nullptr);
    // "1e999" is well formed but overflows to infinity, so it is refused only here.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::string ShownToken(const std::string& token)
{
    constexpr size_t kShownBytes = 40;
    static const char* const kHex = "0123456789abcdef";
    std::string shown;
    // The limit counts bytes of the token; 40 escaped bytes show as 160 characters.
    for (size_t k = 0; k < token.size() && k < kShownBytes; ++k) {
        const unsigned char c = static_cast<unsigned char>(token[k]);
        if (c >= 0x20 && c < 0x7f) {
            shown.push_back(static_cast<char>(c));
        } else {
            shown += "\\x";
            // High half first: byte 0xE9 shows as \xe9.
            shown.push_back(kHex[c >> 4]);
            shown.push_back(kHex[c & 15]);
        }
    }
    if (token.size() > kShownBytes) shown += "...";
    return shown;
}

std::string FieldSentence(const std::string& field, const std::string& rule, const std::string& token)
{
    return field + " must be " + rule + ", found '" + ShownToken(token) + "'";
}

std::string FormatText(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    // A formatting error (negative n) gives an empty string.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, copy);
    va_end(copy);
    va_end(args);
    return text;
}
