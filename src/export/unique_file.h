// A new file of a name of its own beside a target, for writing the target whole and renaming
// it into place: created exclusively (never an existing file, never through a symbolic link),
// readable as the other outputs are (0666 less the umask).
#pragma once

#include <string>

// Creates `.<name>.XXXXXX` (six random letters and digits) in the directory of `target` and
// returns its descriptor, open for writing, with its path in `path`; -1 with errno set when no
// such file can be made.
int CreateUniqueBeside(const std::string& target, std::string& path);
