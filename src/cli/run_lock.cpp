/*
 * Holds an exclusive flock on `.quarn-lock` through a descriptor kept open for the object's life;
 * the directory must exist before Take, and the file stays behind after release.
 */
#include "cli/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/output_guard.h"

RunLock::~RunLock()
{
    if (fd_ >= 0) ::close(fd_);
}

bool RunLock::Take(const std::string& dir, const std::string& prefix, std::string& problem)
{
    const std::string shown = ShownPath(dir.empty() ? "." : dir);
    const std::string path = (dir.empty() ? std::string(".") : dir) + "/.quarn-lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem =
            prefix + ": cannot create the lock file " + ShownPath(path) + ": " + std::strerror(errno) + "\n";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(fd);
        problem = err == EWOULDBLOCK
                      ? prefix + ": another run is writing into " + shown + "\n"
                      : prefix + ": cannot lock " + ShownPath(path) + ": " + std::strerror(err) + "\n";
        return false;
    }
    // Kept only once locked; closing this descriptor in the destructor releases the lock.
    fd_ = fd;
    return true;
}
