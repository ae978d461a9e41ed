#include "lib/inbox_watcher.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "audit/db/entries.hpp"
#include "audit/hash/hash.hpp"
#include "lib/app_state.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/folder_watcher.hpp"
#include "platform/paths.hpp"

namespace kestrin {

namespace {

constexpr auto kSettleDelay = std::chrono::milliseconds(300);
constexpr int kMaxNameCandidates = 10000;

[[noreturn]] void throw_os(int err) { throw InboxIoError(std::strerror(err)); }

// Paths waiting for the watcher thread; the change watcher's thread only pushes.
class PathQueue {
public:
    void push(std::filesystem::path p) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(std::move(p));
        }
        cv_.notify_one();
    }
    std::filesystem::path pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return !items_.empty(); });
        auto p = std::move(items_.front());
        items_.pop_front();
        return p;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::filesystem::path> items_;
};

// The folder itself, or anything whose components begin with all of the folder's.
bool lies_in(const std::filesystem::path& p, const std::filesystem::path& folder) {
    auto a = p.begin();
    for (auto b = folder.begin(); b != folder.end(); ++b, ++a)
        if (a == p.end() || *a != *b) return false;
    return true;
}

// Renames without replacing; falls back to link + unlink where the file system lacks
// RENAME_NOREPLACE. Returns false when the target exists.
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
    if (err == EEXIST) return false;
    if (err == EINVAL || err == ENOSYS) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) return true;
            err = errno;
            ::unlink(to.c_str());
            throw_os(err);
        }
        err = errno;
        if (err == EEXIST) return false;
    }
    throw_os(err);
}

void print_line(const std::string& text) { std::fprintf(stderr, "inbox watcher: %s\n", text.c_str()); }

}  // namespace

std::optional<InboxFolders> inbox_folders() {
    auto home = platform::home_dir();
    if (!home) return std::nullopt;
    InboxFolders f;
    const auto base = *home / ".kestrin";
    f.inbox = base / "inbox";
    f.outbox = base / "outbox";
    f.processed = f.inbox / "processed";
    return f;
}

std::filesystem::path move_without_replacing(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const std::string name = file.filename().string();
    const auto dot = name.rfind('.');
    const bool has_ext = dot != std::string::npos && dot != 0;
    const std::string stem = has_ext ? name.substr(0, dot) : name;
    const std::string ext = has_ext ? name.substr(dot) : "";
    for (int n = 1; n <= kMaxNameCandidates; ++n) {
        const auto target = folder / (n == 1 ? name : stem + " (" + std::to_string(n) + ")" + ext);
        if (rename_no_replace(file, target)) return target;
    }
    throw InboxIoError("no free name for " + name + " in " + folder.string());
}

void process_inbox_file(const std::filesystem::path& file, SharedDb& db, const std::filesystem::path& outbox,
                        const std::filesystem::path& processed) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return;  // gone already
    const auto name = file_name_of(file);
    if (!name) throw AppError::file_not_found(sanitize_utf8(file.string()));
    const FileType type = file_type_from_extension(extension_of(file).value_or(""));
    if (type == FileType::Other) return;  // not a kind we record; the file stays
    if (::stat(file.c_str(), &st) != 0) throw_os(errno);
    const auto size = static_cast<std::int64_t>(st.st_size);
    const std::string sha = hash_file(file);
    const std::string shown_path = sanitize_utf8(file.string());
    const AuditEntry entry =
        db.with([&](AuditDb& d) { return insert_entry(d, *name, shown_path, size, type, sha); });
    // Replaced whole, so a reader of the outbox never sees a half-written record.
    if (const int err = platform::replace_file(outbox / (*name + ".json"), entry_to_json_pretty(entry), false))
        throw_os(err);
    move_without_replacing(file, processed);
    print_line("processed " + *name + " -> outbox JSON written");
}

void inbox_watcher_loop(InboxFolders folders, std::shared_ptr<SharedDb> db) {
    PathQueue queue;
    std::unique_ptr<platform::FolderWatcher> watcher;
    try {
        watcher = std::make_unique<platform::FolderWatcher>();
    } catch (const std::exception& e) {
        print_line(std::string("failed to create watcher: ") + e.what());
        return;
    }
    try {
        watcher->watch(folders.inbox, [&queue](const std::filesystem::path& p) {
            struct stat st {};
            if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) queue.push(p);
        });
    } catch (const std::exception& e) {
        print_line(std::string("failed to watch inbox: ") + e.what());
        return;
    }
    for (;;) {
        const auto path = queue.pop();
        if (lies_in(path, folders.processed)) continue;
        std::this_thread::sleep_for(kSettleDelay);
        try {
            process_inbox_file(path, *db, folders.outbox, folders.processed);
        } catch (const AppError& e) {
            print_line("error processing " + path.string() + ": " + e.display());
        } catch (const std::exception& e) {
            print_line("error processing " + path.string() + ": " + e.what());
        }
    }
}

void start_inbox_watcher(std::shared_ptr<SharedDb> db) {
    auto folders = inbox_folders();
    if (!folders) {
        print_line("could not resolve home dir");
        return;
    }
    // One watcher per data folder: the lock is held for as long as the watcher thread runs.
    platform::UniqueFd lock;
    const auto data = db->with([](AuditDb& d) { return d.folder(); });
    if (!data.empty()) {
        auto held = platform::lock_file(data / "inbox.lock", false);
        if (held.error == EWOULDBLOCK) {
            print_line("another process is watching the inbox; not watching here");
            return;
        }
        if (held.error != 0)
            print_line("could not lock " + (data / "inbox.lock").string() + ": " + std::strerror(held.error));
        lock = std::move(held.fd);
    }
    for (const auto* dir : {&folders->inbox, &folders->outbox, &folders->processed}) {
        std::error_code ec;
        std::filesystem::create_directories(*dir, ec);
        if (ec) print_line("could not create " + dir->string() + ": " + ec.message());
    }
    std::thread([folders = std::move(*folders), db = std::move(db), lock = std::move(lock)]() mutable {
        inbox_watcher_loop(std::move(folders), std::move(db));
    }).detach();
}

}  // namespace kestrin
