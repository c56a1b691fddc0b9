// Tokens of scenario values: how a TOML value becomes the token of a run file, and how a token
// is written back as a TOML value (bare where it reads back as the same token, quoted otherwise).
#pragma once

#include <optional>
#include <string>

namespace toml {
inline namespace v3 {
class node;
}
}  // namespace toml

enum class TokenKind { integer, real, text };

// The token of `n` for a field of `kind`: an integer as written in decimal, a float in its
// shortest form that reads back as the same double (with ".0" when it would look like an
// integer), a string as it stands. Nothing, with the reason in `why`, when the value cannot be one.
std::optional<std::string> TokenOfValue(const toml::node& n, TokenKind kind, std::string& why);

// `token` as a TOML value: bare when it is a number of `kind` whose TokenOfValue is the token
// itself, otherwise a basic string. Nothing when the token is not UTF-8 (a scenario is UTF-8).
std::optional<std::string> ValueOfToken(const std::string& token, TokenKind kind);

// `s` as a TOML basic string, with quotes, backslashes and control characters escaped.
std::string TomlString(const std::string& s);

// A key as TOML writes it: bare when it is made of letters, digits, '_' and '-', quoted otherwise.
std::string TomlKey(const std::string& key);

// True when `s` is well-formed UTF-8.
bool IsUtf8(const std::string& s);
