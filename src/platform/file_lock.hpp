#pragma once
// Exclusive locks between processes: flock on a lock file, released when the descriptor closes.

#include <filesystem>

#include "platform/files.hpp"

namespace kestrin::platform {

// `fd` holds the lock when `error` is 0; otherwise it is closed and `error` is the errno of
// open or flock (EWOULDBLOCK: another process holds it and `wait` was not set).
struct FileLock {
    UniqueFd fd;
    int error = 0;
};

// Opens (creating, 0600, not following a link) and locks `path`; waits for the lock when `wait`.
// The descriptor is not inherited by child processes.
FileLock lock_file(const std::filesystem::path& path, bool wait);

}  // namespace kestrin::platform
