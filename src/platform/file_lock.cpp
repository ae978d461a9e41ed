/*
 * Opens or creates the lock file and takes an exclusive flock; the descriptor reaches the result
 * only on success, and otherwise closes on return.
 */
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace kestrin::platform {

FileLock lock_file(const std::filesystem::path& path, bool wait) {
    FileLock lock;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        lock.error = errno;
        return lock;
    }
    int rc;
    // A signal can interrupt a waiting flock, so it is tried again.
    do {
        rc = ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        lock.error = errno;
        return lock;
    }
    lock.fd = std::move(fd);
    return lock;
}

}  // namespace kestrin::platform
