#pragma once
// Small POSIX file helpers. None of them throw an error of their own: results are 0 or an errno,
// so each caller keeps its own error type.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kestrin::platform {

// Owns a file descriptor and closes it on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Closes now, ignoring a failure.
    void reset() noexcept;
    // Closes now; 0 or the errno of close (0 when nothing was open).
    int close() noexcept;

private:
    int fd_ = -1;
};

// Writes all of bytes, retrying on EINTR. 0 or an errno; a write that writes nothing is EIO.
int write_all(int fd, std::string_view bytes) noexcept;
// The same with pwrite at offset; the file position does not move.
int write_all_at(int fd, std::string_view bytes, std::uint64_t offset) noexcept;

// Writes bytes to a new file beside target (created exclusively, not following links; fsynced
// when sync is set) and renames it over target, so a reader never sees a partial file. The
// temporary file is removed on failure. 0 or an errno.
int replace_file(const std::filesystem::path& target, std::string_view bytes, bool sync);

// A read-only open that cannot block on a FIFO. `error` is the errno of open or fstat; otherwise
// `st` is the file's status and `fd` is open only when it is a regular file. The descriptor keeps
// O_NONBLOCK.
struct OpenedFile {
    UniqueFd fd;
    struct stat st {};
    int error = 0;
};
OpenedFile open_regular_nonblocking(const std::filesystem::path& path);

}  // namespace kestrin::platform
