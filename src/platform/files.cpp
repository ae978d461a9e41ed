#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

namespace kestrin::platform {

namespace {

// `write_some(data, size, done)` is one write or pwrite of the rest.
template <class WriteSome>
int write_loop(std::string_view bytes, WriteSome write_some) noexcept {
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

std::string temp_name() {
    std::random_device rd;
    char tag[kTempDigits + 1];
    std::snprintf(tag, sizeof tag, "%08x%08x", rd(), rd());
    return std::string(kTempPrefix) + tag + std::string(kTempSuffix);
}

bool is_temp_name(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size()) return false;
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
    for (const char c : name.substr(kTempPrefix.size(), kTempDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Makes a change of the folder's entries durable; a folder that cannot be synced is left as is.
void sync_folder(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

}  // namespace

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

StagedFile::StagedFile(StagedFile&& o) noexcept
    : folder_(std::move(o.folder_)), temp_(std::move(o.temp_)), fd_(std::move(o.fd_)) {
    o.temp_.clear();
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() noexcept {
    if (!temp_.empty()) ::unlink(temp_.c_str());  // still locked, so no cleaner races for it
    temp_.clear();
    fd_.reset();
}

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
        if (st.st_nlink == 0) continue;
        folder_ = folder;
        temp_ = tmp;
        fd_ = std::move(fd);
        return 0;
    }
    return EEXIST;
}

int StagedFile::finish_writing() {
    if (!fd_) return EBADF;
    return ::fsync(fd_.get()) == 0 ? 0 : errno;
}

int StagedFile::link_at_free_name(const NameSequence& names, std::filesystem::path& placed) {
    if (const int err = finish_writing()) return err;
    for (int n = 0;; ++n) {
        const auto name = names(n);
        if (!name) return EEXIST;
        const auto target = folder_ / *name;
        const int err = rename_no_replace(temp_, target);
        if (err == EEXIST) continue;
        if (err != 0) return err;
        temp_.clear();
        fd_.reset();  // the lock goes only once the temporary name is gone
        sync_folder(folder_);
        placed = target;
        return 0;
    }
}

int StagedFile::replace(const std::string& name, bool sync) {
    if (!fd_) return EBADF;
    if (sync)
        if (const int err = finish_writing()) return err;
    if (::rename(temp_.c_str(), (folder_ / name).c_str()) != 0) return errno;
    temp_.clear();
    fd_.reset();
    if (sync) sync_folder(folder_);
    return 0;
}

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) return err;
    // A link never replaces nor follows what is at `to` either.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) == 0) return 0;
    const int unlink_err = errno;
    ::unlink(to.c_str());
    return unlink_err;
}

int write_new_file(const std::filesystem::path& folder, std::string_view bytes, const StagedFile::NameSequence& names,
                   std::filesystem::path& placed, mode_t mode) {
    StagedFile f;
    if (const int err = f.create(folder, mode)) return err;
    if (const int err = write_all(f.fd(), bytes)) return err;
    return f.link_at_free_name(names, placed);
}

int replace_file(const std::filesystem::path& target, std::string_view bytes, bool sync) {
    StagedFile f;
    if (const int err = f.create(target.parent_path(), 0666)) return err;
    if (const int err = write_all(f.fd(), bytes)) return err;
    return f.replace(target.filename().string(), sync);
}

int remove_stale_temporaries(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? std::filesystem::path(".") : folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const auto& path = it->path();
        if (!is_temp_name(path.filename().string())) continue;
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {}, now {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is still at work
        if (::lstat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

OpenedFile open_regular_nonblocking(const std::filesystem::path& path) {
    OpenedFile f;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd || ::fstat(fd.get(), &f.st) != 0)
        f.error = errno;
    else if (S_ISREG(f.st.st_mode))
        f.fd = std::move(fd);
    return f;
}

}  // namespace kestrin::platform
