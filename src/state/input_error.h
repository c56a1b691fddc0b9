// The failures that stop a run. Readers of input files throw them at the offending token; the
// run driver catches them once, prints the console line, flushes every report and exits 1.
#pragma once

#include <string>

// A malformed or out-of-range token of the run file: its 1-based line and a sentence naming
// the field, what it must be and the token found.
struct InputError {
    int line;
    std::string sentence;
};

// Any other failure that stops the run; `message` is the console text, as printed.
struct RunFailure {
    std::string message;
};

// The sentence of an input error: "<field> must be <rule>, found '<token>'". Bytes that would
// not print are shown as \xNN and a very long token is cut, so the console line stays readable.
std::string FieldSentence(const std::string& field, const std::string& rule, const std::string& token);

// The token as it is shown in messages (see FieldSentence).
std::string ShownToken(const std::string& token);

// A message piece formatted as printf would write it, of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
