// Entry points of the program: the seven-line protocol on standard input, and the command line.
#pragma once

#include <iosfwd>

// The seven-line protocol: language file in the parent of the working directory, seven file
// names on `in`, console lines on `out`. Returns the exit status.
int RunProgram(std::istream& in, std::ostream& out);

// The program's command line; with no arguments, the seven-line protocol.
int RunCommandLine(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);
