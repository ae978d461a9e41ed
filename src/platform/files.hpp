#pragma once
// Small POSIX file helpers. None of them throw an error of their own: results are 0 or an errno,
// so each caller keeps its own error type.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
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

// One read into buf, retried on EINTR. 0 or an errno; `got` is 0 at the end of the file.
int read_some(int fd, void* buf, std::size_t size, std::size_t& got) noexcept;
// The same with pread at offset; the file position does not move.
int read_some_at(int fd, void* buf, std::size_t size, std::uint64_t offset, std::size_t& got) noexcept;

// fsync. 0 or an errno.
int sync_fd(int fd) noexcept;
// Sets the file's mode exactly, whatever the umask. 0 or an errno.
int set_mode(int fd, mode_t mode) noexcept;
// Makes reads of fd block again (clears O_NONBLOCK); a failure is ignored.
void clear_nonblocking(int fd) noexcept;
// Tells the kernel that fd is read from start to end; a failure is ignored.
void advise_sequential(int fd) noexcept;

// How open_for_reading opens a file.
struct ReadOpen {
    bool follow_links = true;  // when false, a symbolic link as the last component gives ELOOP
    bool nonblocking = false;  // when true, a FIFO cannot block the open; the descriptor keeps O_NONBLOCK
};
// Opens path read-only; the descriptor is not inherited by child processes. 0 or an errno.
int open_for_reading(const std::filesystem::path& path, UniqueFd& fd, ReadOpen how = {});
// Opens path write-only, creating it with mode (less the umask) when missing; writes go to the
// end when `append`, else the file is emptied first. Not inherited by child processes. 0 or an
// errno.
int open_for_writing(const std::filesystem::path& path, bool append, mode_t mode, UniqueFd& fd);
// Creates an empty file with mode (less the umask). An existing entry of any kind, a dangling
// symbolic link included, gives EEXIST. 0 or an errno.
int create_new_file(const std::filesystem::path& path, mode_t mode);

// Creates the folder with mode (less the umask). 0 or an errno (EEXIST when the name is taken).
int make_folder(const std::filesystem::path& path, mode_t mode);
// Creates a new folder (mode 0700) named by name_template, whose last six characters must be
// "XXXXXX"; they are replaced to give a free name. 0 or an errno.
int make_temp_folder(std::string& name_template);
// Makes a change of the folder's entries durable. 0 or the errno of open or fsync.
int sync_folder(const std::filesystem::path& folder);
// Removes a name that is not a folder (a symbolic link itself, not its target). 0 or an errno.
int remove_file(const std::filesystem::path& path);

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

// What the callers need of a file's status.
struct FileStatus {
    bool regular = false;
    bool directory = false;
    std::int64_t size = 0;           // bytes
    std::int64_t mtime_seconds = 0;  // last modification since the epoch
    std::int64_t mtime_nanos = 0;
};
// The status of path, symbolic links followed. 0 or an errno.
int status_of(const std::filesystem::path& path, FileStatus& status);
// The same of a symbolic link itself. 0 or an errno.
int link_status_of(const std::filesystem::path& path, FileStatus& status);
// The status of the file open as stream. 0 or an errno.
int status_of(std::FILE* stream, FileStatus& status);
// The status of the open file fd. 0 or an errno.
int status_of_fd(int fd, FileStatus& status);
// A second descriptor of the same open file, not inherited by child processes. 0 or an errno.
int duplicate_fd(int fd, UniqueFd& copy);

// The bytes that an unprivileged user may still write to the file system holding path. 0 or an
// errno.
int free_space(const std::filesystem::path& path, std::uint64_t& bytes);

// A read-only open that cannot block on a FIFO. `error` is the errno of open or fstat; otherwise
// `st` is the file's status and `fd` is open only when it is a regular file. The descriptor keeps
// O_NONBLOCK.
struct OpenedFile {
    UniqueFd fd;
    struct stat st {};
    int error = 0;
    FileStatus status() const;
};
OpenedFile open_regular_nonblocking(const std::filesystem::path& path);

}  // namespace kestrin::platform
