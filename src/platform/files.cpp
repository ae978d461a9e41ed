// File and folder system calls, staged files and atomic replacement.

#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace kestrin::platform {

namespace {

// `write_some(data, size, done)` is one write or pwrite of the rest.
template <class WriteSome>
int write_loop(std::string_view bytes, WriteSome write_some) noexcept {
    // One call may write less than asked. If 4 of 10 bytes go out, the next call gets the
    // remaining 6 and done = 4, which the pwrite form adds to its offset. A write of 0 becomes an
    // error, as the loop would otherwise never end.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write_some(bytes.data() + done, bytes.size() - done, done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

constexpr std::string_view kTempPrefix = ".kestrin-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempDigits = 16;

// Two 32-bit random values of 8 hex digits each fill the 16 digits that is_temp_name expects. The
// two functions must change together, or leftovers are no longer recognised.
std::string temp_name() {
    std::random_device rd;
    char tag[kTempDigits + 1];
    std::snprintf(tag, sizeof tag, "%08x%08x", rd(), rd());
    return std::string(kTempPrefix) + tag + std::string(kTempSuffix);
}

// The length is tested first (9 + 16 + 4 = 29), so prefix, digits and suffix cannot overlap in the
// checks that follow.
bool is_temp_name(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size()) return false;
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
    for (const char c : name.substr(kTempPrefix.size(), kTempDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A folder that cannot be synced is left as is.
void sync_folder_quietly(const std::filesystem::path& folder) { sync_folder(folder.empty() ? "." : folder); }

// `read_once(data, size)` is one read or pread.
template <class ReadOnce>
int read_loop(void* buf, std::size_t size, std::size_t& got, ReadOnce read_once) noexcept {
    // A short read is a success and is not continued; callers that need more must call again. On
    // an error got is left as it was.
    for (;;) {
        const ssize_t n = read_once(buf, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        got = static_cast<std::size_t>(n);
        return 0;
    }
}

FileStatus status_from(const struct stat& st) {
    FileStatus s;
    s.regular = S_ISREG(st.st_mode);
    s.directory = S_ISDIR(st.st_mode);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.mtime_seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    s.mtime_nanos = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return s;
}

}  // namespace

// The self check matters: without it reset would close the very descriptor that is to be kept.
UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
        reset();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

void UniqueFd::reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int UniqueFd::close() noexcept {
    if (fd_ < 0) return 0;
    const int rc = ::close(fd_);
    // Forgotten even when close fails, since Linux has released the number by then and a second
    // close could hit a descriptor opened in the meantime.
    fd_ = -1;
    return rc == 0 ? 0 : errno;
}

int write_all(int fd, std::string_view bytes) noexcept {
    return write_loop(bytes, [fd](const char* p, std::size_t n, std::size_t) { return ::write(fd, p, n); });
}

int write_all_at(int fd, std::string_view bytes, std::uint64_t offset) noexcept {
    return write_loop(bytes, [fd, offset](const char* p, std::size_t n, std::size_t done) {
        return ::pwrite(fd, p, n, static_cast<off_t>(offset + done));
    });
}

int read_some(int fd, void* buf, std::size_t size, std::size_t& got) noexcept {
    return read_loop(buf, size, got, [fd](void* p, std::size_t n) { return ::read(fd, p, n); });
}

int read_some_at(int fd, void* buf, std::size_t size, std::uint64_t offset, std::size_t& got) noexcept {
    return read_loop(buf, size, got,
                     [fd, offset](void* p, std::size_t n) { return ::pread(fd, p, n, static_cast<off_t>(offset)); });
}

int sync_fd(int fd) noexcept { return ::fsync(fd) == 0 ? 0 : errno; }

int set_mode(int fd, mode_t mode) noexcept { return ::fchmod(fd, mode) == 0 ? 0 : errno; }

void clear_nonblocking(int fd) noexcept { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

void advise_sequential(int fd) noexcept { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

int open_for_reading(const std::filesystem::path& path, UniqueFd& fd, ReadOpen how) {
    const int flags = O_RDONLY | O_CLOEXEC | (how.follow_links ? 0 : O_NOFOLLOW) | (how.nonblocking ? O_NONBLOCK : 0);
    const int opened = ::open(path.c_str(), flags);
    const int err = opened < 0 ? errno : 0;
    fd = UniqueFd(opened);  // closing an earlier descriptor may change errno
    return err;
}

int open_for_writing(const std::filesystem::path& path, bool append, mode_t mode, UniqueFd& fd) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int opened = ::open(path.c_str(), flags, mode);
    const int err = opened < 0 ? errno : 0;
    fd = UniqueFd(opened);  // closing an earlier descriptor may change errno
    return err;
}

int create_new_file(const std::filesystem::path& path, mode_t mode) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    return fd ? 0 : errno;
}

int make_folder(const std::filesystem::path& path, mode_t mode) { return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno; }

// mkdtemp writes the chosen name into the string itself, so the caller reads the folder's path
// from name_template afterwards.
int make_temp_folder(std::string& name_template) {
    return ::mkdtemp(name_template.data()) != nullptr ? 0 : errno;
}

// Opening with O_DIRECTORY makes anything but a folder fail with ENOTDIR instead of being synced
// as a file.
int sync_folder(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0) return errno;
    return 0;
}

int remove_file(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int status_of(const std::filesystem::path& path, FileStatus& status) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    status = status_from(st);
    return 0;
}

int link_status_of(const std::filesystem::path& path, FileStatus& status) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno;
    status = status_from(st);
    return 0;
}

int status_of(std::FILE* stream, FileStatus& status) { return status_of_fd(::fileno(stream), status); }

int status_of_fd(int fd, FileStatus& status) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    status = status_from(st);
    return 0;
}

// Goes through a local owner so that copy keeps its old descriptor on failure. Both descriptors
// share one file position.
int duplicate_fd(int fd, UniqueFd& copy) {
    UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!own) return errno;
    copy = std::move(own);
    return 0;
}

int free_space(const std::filesystem::path& path, std::uint64_t& bytes) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) return errno;
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4,096,000. Both are
    // widened first so that the product is formed in 64 bits.
    bytes = static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
    return 0;
}

StagedFile::StagedFile(StagedFile&& o) noexcept
    : folder_(std::move(o.folder_)), temp_(std::move(o.temp_)), fd_(std::move(o.fd_)) {
    // A moved-from path has no guaranteed value; clearing it keeps the destructor of o from
    // unlinking the file that now belongs to this object.
    o.temp_.clear();
}

StagedFile::~StagedFile() { discard(); }

// A non-empty temp_ means the temporary name is still ours to remove. The methods that place the
// file clear it after the rename, so the destructor then removes nothing.
void StagedFile::discard() noexcept {
    if (!temp_.empty()) ::unlink(temp_.c_str());  // still locked, so no cleaner races for it
    temp_.clear();
    fd_.reset();
}

// On success the file is open, locked and still linked under its temporary name. Any file staged
// earlier by this object is dropped first. Each failed attempt closes its descriptor when the loop
// body ends, and after eight attempts the result is EEXIST.
int StagedFile::create(const std::filesystem::path& folder, mode_t mode) {
    discard();
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto tmp = dir / temp_name();
        UniqueFd fd(::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!fd) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // A cleaner that locked the new file first removes it; then another name is taken.
        // Where the file system has no locks the file stays unlocked, and no cleaner can lock
        // it either.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return errno;
        // A cleaner may have locked, removed and released the file between the open and the flock.
        // The lock then succeeds on a file without a name, which could not be renamed later.
        if (st.st_nlink == 0) continue;
        // The folder is stored as given and not as dir, so an empty folder yields the placed path
        // "a.txt" and not "./a.txt".
        folder_ = folder;
        temp_ = tmp;
        fd_ = std::move(fd);
        return 0;
    }
    return EEXIST;
}

int StagedFile::finish_writing() {
    if (!fd_) return EBADF;
    return sync_fd(fd_.get());
}

// Syncs before the rename, so that the final name does not appear before the contents are on disk.
// On any error temp_ stays set and the destructor removes the file.
int StagedFile::link_at_free_name(const NameSequence& names, std::filesystem::path& placed) {
    if (const int err = finish_writing()) return err;
    for (int n = 0;; ++n) {
        // The loop has no limit of its own: names must return nullopt at some point, or it runs on
        // while every name is taken.
        const auto name = names(n);
        if (!name) return EEXIST;
        const auto target = folder_ / *name;
        const int err = rename_no_replace(temp_, target);
        if (err == EEXIST) continue;
        if (err != 0) return err;
        temp_.clear();
        fd_.reset();  // the lock goes only once the temporary name is gone
        sync_folder_quietly(folder_);
        placed = target;
        return 0;
    }
}

// Without sync neither the data nor the folder entry is flushed: readers still see the old or the
// new file, but a crash may lose the new contents.
int StagedFile::replace(const std::string& name, bool sync) {
    if (!fd_) return EBADF;
    if (sync)
        if (const int err = finish_writing()) return err;
    if (::rename(temp_.c_str(), (folder_ / name).c_str()) != 0) return errno;
    temp_.clear();
    fd_.reset();
    if (sync) sync_folder_quietly(folder_);
    return 0;
}

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    // Only these two errors mean that the flag is not supported; others, EEXIST among them, are
    // the real answer.
    if (err != EINVAL && err != ENOSYS) return err;
    // A link never replaces nor follows what is at `to` either.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) == 0) return 0;
    // Saved before the new link is taken back, because that unlink may change errno. Removing it
    // leaves just the old name, as if nothing had been renamed.
    const int unlink_err = errno;
    ::unlink(to.c_str());
    return unlink_err;
}

// On an early return the destructor of f removes the temporary file, so a failed write leaves no
// partial file under a final name.
int write_new_file(const std::filesystem::path& folder, std::string_view bytes, const StagedFile::NameSequence& names,
                   std::filesystem::path& placed, mode_t mode) {
    StagedFile f;
    if (const int err = f.create(folder, mode)) return err;
    if (const int err = write_all(f.fd(), bytes)) return err;
    return f.link_at_free_name(names, placed);
}

// Staging in the target's own folder keeps the rename within one file system. The file at target
// afterwards is a new one, with mode 0666 less the umask; a symbolic link there is itself
// replaced.
int replace_file(const std::filesystem::path& target, std::string_view bytes, bool sync) {
    StagedFile f;
    if (const int err = f.create(target.parent_path(), 0666)) return err;
    if (const int err = write_all(f.fd(), bytes)) return err;
    return f.replace(target.filename().string(), sync);
}

// Tests run from cheap to decisive: name form, regular file, free lock, and last that the name
// still leads to the locked file. An entry that fails one is skipped, and an error of the folder
// walk ends the loop with the count so far.
int remove_stale_temporaries(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const auto& path = it->path();
        if (!is_temp_name(path.filename().string())) continue;
        // O_NONBLOCK keeps a FIFO with a matching name from blocking the open, before fstat can
        // tell that it is no regular file.
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {}, now {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is still at work
        // Between open and lock the writer may have renamed its file away, or the name may now
        // belong to another file. Comparing inode and device makes sure that the unlink hits the
        // file that was locked.
        if (::lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

// There are three outcomes: error set; error 0 with fd open for a regular file; error 0 without fd
// for anything else, where st still tells the kind. Callers must therefore test fd as well as
// error.
OpenedFile open_regular_nonblocking(const std::filesystem::path& path) {
    OpenedFile f;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd || ::fstat(fd.get(), &f.st) != 0)
        f.error = errno;
    else if (S_ISREG(f.st.st_mode))
        f.fd = std::move(fd);
    return f;
}

FileStatus OpenedFile::status() const { return status_from(st); }

}  // namespace kestrin::platform
