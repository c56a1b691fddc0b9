// Reading the intervention file: blocks of a header (label, plot, year) and records (species
// name, percent, mode, order, lower and upper diameter), each block closed by a marker. Tokens
// are separated by white space; line ends carry no meaning except in messages. Integers take
// the forms of formatted input's "%i" (sign, decimal, leading 0 octal, 0x hexadecimal) and
// diameters are single-precision decimal numbers. Anything malformed stops the run with a
// RunFailure naming the file, the line, the field and the token found.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "management/intervention_records.h"

// A complete "%i" integer within 32 bits: optional sign, then 0x/0X and hexadecimal digits,
// or 0 and octal digits, or decimal digits; nothing otherwise.
std::optional<int> ParseScanInt(const std::string& text);

// A complete plain decimal number ("2", "-0.5", "1.5e1", ".5") rounded once to single
// precision and finite there; nothing otherwise (nan, inf and hexadecimal forms are refused).
std::optional<float> ParseSingle(const std::string& text);

class InterventionFile {
public:
    // Reads the open `file` from its start; `fileName` names it in messages. A UTF-8
    // byte-order mark before the first token is skipped. With `exactMarker`, a block must be
    // closed by "zzz" itself: any other token beginning with "z" there stops the reading.
    InterventionFile(std::FILE* file, std::string fileName, bool exactMarker = false);

    // The next block's header, or nothing at the end of the file.
    std::optional<ThinHeader> NextHeader();

    // Skips a block that does not apply, up to and including the next "zzz".
    void SkipBlock(const ThinHeader& head);

    // The next record of the current block, or nothing once the token closing the block
    // (any token beginning with "z", or only "zzz" with exactMarker) has been read.
    std::optional<ThinRecord> NextRecord(const ThinHeader& head);

private:
    std::optional<std::string> Next();
    std::string Required(const char* field, const char* rule);
    int Integer(const char* field);
    float Single(const char* field);
    [[noreturn]] void Fail(const std::string& sentence) const;

    std::FILE* file;
    std::string fileName;
    bool exactMarker = false;
    bool started = false;  ///< a token has been read (the byte-order mark is behind)
    int line = 1;      ///< line of the reading position
    int lastLine = 1;  ///< line of the latest token read
};
