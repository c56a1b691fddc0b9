// The seven-line protocol on standard input.
#pragma once

#include <iosfwd>

// The seven-line protocol: language file in the parent of the working directory, seven file
// names on `in`, console lines on `out`. Returns the exit status.
int RunProgram(std::istream& in, std::ostream& out);
