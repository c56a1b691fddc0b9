// A hint for a run file the reader stopped in: the first line, up to the line of the stop,
// whose number of values is not that of its kind of line. The reader goes by tokens alone,
// so a value missing from one line is reported at a token of a later line; the lines' shapes
// show where the value went missing.
#pragma once

#include <string>

// "hint: line 10 has 11 values; each climate line has 12", or "" when every line up to
// `stopLine` (0: every line) has the number of values of its kind.
std::string LineShapeHint(const std::string& runText, int stopLine);
