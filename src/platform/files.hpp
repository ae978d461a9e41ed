#pragma once
// Small POSIX file helpers. None of them throw an error of their own: results are 0 or an errno,
// so each caller keeps its own error type.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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

// A new file written under a hidden temporary name (".kestrin-" 16 hex digits ".tmp") in the
// folder it is meant for, and put under its own name only once it is complete and synced, so
// that no name ever shows a partial file. Until then it is removed on destruction. It stays
// locked while open, so that remove_stale_temporaries leaves it alone.
class StagedFile {
public:
    StagedFile() = default;
    StagedFile(StagedFile&& o) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // Creates the temporary file in folder (read and write, with mode less the umask). 0 or an
    // errno.
    int create(const std::filesystem::path& folder, mode_t mode);
    int fd() const noexcept { return fd_.get(); }
    const std::filesystem::path& temp_path() const noexcept { return temp_; }

    // The names to try in turn: name(0), name(1), ...; nullopt when there is no further one.
    using NameSequence = std::function<std::optional<std::string>(int)>;
    // Syncs the file and gives it the first name of the sequence that is free in its folder.
    // An existing entry of any kind, a dangling symbolic link included, is neither replaced nor
    // followed. `placed` is the file's new path. 0, EEXIST when every name is taken, or an errno.
    int link_at_free_name(const NameSequence& names, std::filesystem::path& placed);
    // Renames the file over `name` in its folder, synced first when sync is set. 0 or an errno.
    int replace(const std::string& name, bool sync);

private:
    int finish_writing();
    void discard() noexcept;

    std::filesystem::path folder_, temp_;
    UniqueFd fd_;
};

// Renames without replacing: an existing entry of any kind at `to`, a dangling symbolic link
// included, gives EEXIST and is not followed. Where the file system lacks RENAME_NOREPLACE,
// links and then unlinks `from`. 0 or an errno.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes bytes as a new file in folder under the first free name of the sequence (as
// StagedFile::link_at_free_name). 0 or an errno.
int write_new_file(const std::filesystem::path& folder, std::string_view bytes, const StagedFile::NameSequence& names,
                   std::filesystem::path& placed, mode_t mode = 0666);

// Writes bytes to a new file beside target (a StagedFile, synced when sync is set) and renames it
// over target, so a reader never sees a partial file. The temporary file is removed on failure.
// 0 or an errno.
int replace_file(const std::filesystem::path& target, std::string_view bytes, bool sync);

// Removes the temporary files of StagedFile that a process which was killed left in folder:
// regular files with exactly that name form that no open StagedFile holds. Nothing else is
// touched; failures are ignored. Returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& folder);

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
