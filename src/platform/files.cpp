#include "platform/files.hpp"

#include <fcntl.h>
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

int replace_file(const std::filesystem::path& target, std::string_view bytes, bool sync) {
    std::random_device rd;
    char tag[17];
    std::snprintf(tag, sizeof tag, "%08x%08x", rd(), rd());
    const auto tmp = target.parent_path() / (std::string(".kestrin-") + tag + ".tmp");
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd) return errno;
    int err = write_all(fd.get(), bytes);
    if (err == 0 && sync && ::fsync(fd.get()) != 0) err = errno;
    if (err == 0) err = fd.close();
    if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        fd.reset();
        ::unlink(tmp.c_str());
    }
    return err;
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
