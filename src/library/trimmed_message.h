// A run's message as the library's errors give it: the line feeds and blanks that set it apart
// on the console taken off both ends.
#pragma once

#include <string>

namespace quarn {

inline std::string Trimmed(std::string message)
{
    while (!message.empty() && (message.front() == '\n' || message.front() == ' ')) message.erase(0, 1);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

}  // namespace quarn
