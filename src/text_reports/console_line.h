// A printf-style line to the console, flushed at once so that a watcher sees progress as it
// happens; nothing is written when there is no console.
#pragma once

#include <iosfwd>

void ConsoleLine(std::ostream* console, const char* format, ...) __attribute__((format(printf, 2, 3)));
