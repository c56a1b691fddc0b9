/*
 * Tests the word against a list of plain characters, then copies it into quotes if needed.
 */
#include "export/shell_word.h"

std::string ShellQuoted(const std::string& word)
{
    // An empty word becomes '', or the shell would drop it.
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "_-+=/.,:@%") == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    // Nothing escapes inside single quotes, so they close and reopen: it's becomes 'it'\''s'.
    for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}
