// Whitespace-separated tokens of an input file, with the line each token stands on. Line ends
// carry no meaning beyond that. The delimiter after a token is left unread, as formatted input
// leaves it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

struct Token {
    std::string text;
    int line = 0;
};

// Skips white space (counting line ends in `line`) and reads the next token; nothing at end of file.
std::optional<Token> NextToken(std::FILE* file, int& line);
// The same over text in memory, from byte `pos` (left on the delimiter after the token).
std::optional<Token> NextToken(std::string_view text, size_t& pos, int& line);

// Removes a UTF-8 byte-order mark (EF BB BF) from the start of the first token of a file;
// true when there was one.
bool SkipByteOrderMark(std::string& firstToken);

// A complete decimal integer within 32 bits ("-12", "+7"); nothing otherwise.
std::optional<int> ParseInt(const std::string& text);

// A complete plain decimal number ("1", "-0.5", "2.5e3", ".5"), finite; nothing otherwise
// (so "nan", "inf", hexadecimal and trailing characters are refused).
std::optional<double> ParseReal(const std::string& text);
