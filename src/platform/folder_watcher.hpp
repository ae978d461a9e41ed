#pragma once
// Watches one folder, not its subfolders, and reports entries that are complete: a file closed
// after it was created and written in the folder, an entry moved in from elsewhere, or a new
// link to a file that already had one. Renames inside the folder and writes to entries that
// were already there are not reported.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace kestrin::platform {

// The operating system's error text of a watcher that could not be created or started.
class WatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FolderWatcher {
public:
    using Handler = std::function<void(const std::filesystem::path&)>;

    // Creates the change notification handle; throws WatchError.
    FolderWatcher();
    // Stops the watcher's thread and waits for it.
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Starts watching `folder` and calls `handler` on the watcher's own thread with the full
    // path of each complete entry. Only one folder per watcher. Throws WatchError.
    void watch(const std::filesystem::path& folder, Handler handler);

private:
    void run();
    void handle(std::uint32_t mask, std::uint32_t cookie, const std::string& name);

    int fd_ = -1;
    int stop_fd_ = -1;
    int wd_ = -1;
    std::filesystem::path folder_;
    Handler handler_;
    std::thread thread_;
    // Names created here and not yet closed after writing.
    std::set<std::string> created_;
    // Recent moves out of the folder by cookie, so that the matching move-in is seen as a
    // rename inside it; the flag says whether the name was still being written.
    std::map<std::uint32_t, bool> moved_out_;
};

}  // namespace kestrin::platform
