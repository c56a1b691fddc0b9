// A word of a command line as a POSIX shell needs it typed: as it is when it holds only
// characters the shell takes literally, otherwise in single quotes.
#pragma once

#include <string>

std::string ShellQuoted(const std::string& word);
