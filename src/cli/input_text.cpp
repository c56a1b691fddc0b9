/*
 * Reads a whole file into a string with POSIX open and read, so the bytes arrive unchanged, null
 * bytes included, and an empty file gives an empty string rather than nothing.
 */
#include "cli/input_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::optional<std::string> ReadInputText(const std::string& path, std::string* reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (reason != nullptr) *reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is copied before close, which may overwrite it.
            if (reason != nullptr) *reason = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}
