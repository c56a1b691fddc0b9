/*
 * Writes nothing itself: it draws a random hidden name next to the target and leaves it to open to
 * tell, in the same step that creates the file, whether the name was free.
 */
#include "export/unique_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

int CreateUniqueBeside(const std::string& target, std::string& path)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::filesystem::path t(target);
    const std::filesystem::path dir = t.has_parent_path() ? t.parent_path() : std::filesystem::path(".");
    std::random_device source;
    // sizeof counts the closing NUL and the range is inclusive: indices 0 to 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    const std::string stem = t.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(1, '.');
        name.append(stem).push_back('.');
        for (int k = 0; k < 6; ++k) name.push_back(kLetters[pick(source)]);
        path = (dir / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Any error but a taken name ends the search.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}
