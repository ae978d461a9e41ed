#include "platform/folder_watcher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrin::platform {

namespace {

constexpr std::size_t kMaxRememberedMoves = 256;

}  // namespace

FolderWatcher::FolderWatcher() {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ < 0) throw WatchError(std::strerror(errno));
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        const int err = errno;
        ::close(fd_);
        throw WatchError(std::strerror(err));
    }
}

FolderWatcher::~FolderWatcher() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(stop_fd_, &one, sizeof one);
        thread_.join();
    }
    ::close(stop_fd_);
    ::close(fd_);
}

void FolderWatcher::watch(const std::filesystem::path& folder, Handler handler) {
    if (thread_.joinable()) throw WatchError("already watching a folder");
    const std::uint32_t mask =
        IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR | IN_EXCL_UNLINK;
    wd_ = ::inotify_add_watch(fd_, folder.c_str(), mask);
    if (wd_ < 0) throw WatchError(std::strerror(errno));
    folder_ = folder;
    handler_ = std::move(handler);
    thread_ = std::thread([this] { run(); });
}

void FolderWatcher::run() {
    // Heap memory is aligned for inotify_event; room for many events per read.
    std::vector<char> storage(64 * 1024);
    char* buf = storage.data();
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        for (;;) {
            const ssize_t n = ::read(fd_, buf, storage.size());
            if (n <= 0) break;  // EAGAIN: drained
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if (ev->wd != wd_ || ev->len == 0) continue;  // overflow, or the folder itself
                handle(ev->mask, ev->cookie, std::string(ev->name));
            }
        }
    }
}

void FolderWatcher::handle(std::uint32_t mask, std::uint32_t cookie, const std::string& name) {
    if ((mask & IN_ISDIR) != 0) return;  // folders are never taken
    if ((mask & IN_CREATE) != 0) {
        // A new link to a file that exists elsewhere is complete as a move-in is; it raises no
        // other event. A file created here is complete when closed after writing.
        struct stat st {};
        if (::lstat((folder_ / name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
            handler_(folder_ / name);
        else
            created_.insert(name);
    } else if ((mask & IN_CLOSE_WRITE) != 0) {
        // Only a file that was created here is complete when closed; writing to a file that
        // was already in the folder reports nothing.
        if (created_.erase(name) != 0) handler_(folder_ / name);
    } else if ((mask & IN_MOVED_FROM) != 0) {
        moved_out_[cookie] = created_.erase(name) != 0;
        while (moved_out_.size() > kMaxRememberedMoves) moved_out_.erase(moved_out_.begin());
    } else if ((mask & IN_MOVED_TO) != 0) {
        auto it = moved_out_.find(cookie);
        if (it == moved_out_.end()) {
            handler_(folder_ / name);  // moved in from elsewhere: complete
        } else {
            // Renamed inside the folder: nothing new, but a file still being written keeps
            // being watched under its new name.
            if (it->second) created_.insert(name);
            moved_out_.erase(it);
        }
    } else if ((mask & IN_DELETE) != 0) {
        created_.erase(name);
    }
}

}  // namespace kestrin::platform
