// Scenario values as run-file tokens and back.
#include "scenario/scenario_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <toml++/toml.h>

#include "driver/token_reader.h"

namespace {

// Converts between TOML values and run-file tokens, built around a round trip. ValueOfToken writes
// a number bare only after parsing it with toml++ and getting the same token back from
// TokenOfValue; otherwise it quotes the token with TomlString. The spelling of a float comes from
// Shortest, so a change there also changes which tokens can stay bare. The functions share no
// state, and a value that cannot be converted comes back as an empty optional.
std::string Shortest(double d)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    // 36.0 comes out of to_chars as "36" and becomes "36.0", while 1e+30 has its 'e' and stays. An
    // infinity would turn into "inf.0", which is why TokenOfValue refuses non-finite values first.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::optional<std::string> TokenOfValue(const toml::node& n, TokenKind kind, std::string& why)
{
    // An integer also serves a real field, and without a decimal point: 36 gives "36", not "36.0".
    // The base it was written in is lost, so 0x10 gives "16".
    if (const auto* i = n.as_integer()) {
        if (kind == TokenKind::text) {
            why = "must be a string (in quotes)";
            return std::nullopt;
        }
        return std::to_string(i->get());
    }
    if (const auto* f = n.as_floating_point()) {
        if (kind != TokenKind::real) {
            why = kind == TokenKind::integer ? "must be a whole number" : "must be a string (in quotes)";
            return std::nullopt;
        }
        if (!std::isfinite(f->get())) {
            why = "must be a finite number";
            return std::nullopt;
        }
        return Shortest(f->get());
    }
    if (const auto* s = n.as_string()) {
        const std::string& v = s->get();
        // A quoted number is checked but returned unchanged, which is how a spelling survives:
        // "0.20" stays 0.20, where a bare 0.20 would become 0.2.
        if (kind == TokenKind::integer && !ParseInt(v)) {
            why = "must be a whole number, found '" + v + "'";
            return std::nullopt;
        }
        if (kind == TokenKind::real && !ParseReal(v)) {
            why = "must be a decimal number, found '" + v + "'";
            return std::nullopt;
        }
        for (const char c : v) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                why = "must be one word without blanks, found '" + v + "'";
                return std::nullopt;
            }
        }
        if (v.empty()) {
            why = "must not be empty";
            return std::nullopt;
        }
        return v;
    }
    why = kind == TokenKind::text ? "must be a string (in quotes)"
                                  : (kind == TokenKind::integer ? "must be a whole number" : "must be a number");
    return std::nullopt;
}

std::string TomlString(const std::string& s)
{
    std::string out = "\"";
    for (const char ch : s) {
        // Bytes of multi-byte UTF-8 characters would be negative in a signed char and pass for
        // control characters below 0x20; as unsigned they are copied through.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string TomlKey(const std::string& key)
{
    // An empty key cannot be bare in TOML, so it starts out as one to quote.
    bool bare = !key.empty();
    for (const char c : key) {
        bare = bare && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
    }
    return bare ? key : TomlString(key);
}

bool IsUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t more = 0;
        // `min` is the smallest code point that needs this sequence length, used below to refuse
        // overlong forms.
        unsigned min = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // i + more is the index of the last byte of the sequence, so a sequence cut off by the end
        // of the string fails before it is read.
        if (i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // C0 80 decodes to 0, below its minimum of 0x80, and is refused as overlong; ED A0 80
        // decodes to 0xD800, a surrogate.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

std::optional<std::string> ValueOfToken(const std::string& token, TokenKind kind)
{
    if (!IsUtf8(token)) return std::nullopt;
    // None of these characters can occur in a bare number, so such tokens go straight to the
    // quoted form.
    if (kind != TokenKind::text && token.find_first_of("\"'[{#=\n") == std::string::npos) {
        try {
            const toml::table t = toml::parse("v = " + token);
            if (const toml::node* n = t.get("v")) {
                std::string why;
                // The comparison is of text, not of value: 7.72 comes back the same and stays
                // bare, while 0.20 comes back as 0.2 and is quoted. A token that TOML cannot
                // parse, such as 007, throws and is quoted too.
                if (const auto back = TokenOfValue(*n, kind, why); back && *back == token) return token;
            }
        } catch (const toml::parse_error&) {
        }
    }
    return TomlString(token);
}
