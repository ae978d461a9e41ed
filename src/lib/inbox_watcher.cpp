// The inbox watcher: recording dropped files, the outbox copy and moving files aside.

#include "lib/inbox_watcher.hpp"

#include <cerrno>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "audit/db/entries.hpp"
#include "audit/hash/hash.hpp"
#include "base/file_names.hpp"
#include "base/utf8.hpp"
#include "lib/app_state.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/folder_watcher.hpp"
#include "platform/paths.hpp"

namespace kestrin {

namespace {

// The pause comes after a path is taken from the queue and before its file is read, which gives a
// writer time to finish. It is spent per path, so ten waiting files take at least three seconds.
constexpr auto kSettleDelay = std::chrono::milliseconds(300);
// Bounds the search in move_without_replacing; the last name tried ends in " (10000)" before the
// extension.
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
        // Notified after the inner block has released the mutex, so the woken thread does not run
        // straight into a held lock.
        cv_.notify_one();
    }
    std::filesystem::path pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers both a spurious wakeup and a path pushed before the wait began;
        // without it front() could run on an empty deque.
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
    // Compares whole components, not characters: "inbox/processed2/a.jpg" is not in
    // "inbox/processed", though the text begins the same. Symbolic links are not resolved.
    auto a = p.begin();
    for (auto b = folder.begin(); b != folder.end(); ++b, ++a)
        if (a == p.end() || *a != *b) return false;
    return true;
}

// The start of text, at most max bytes long, never cutting a UTF-8 sequence.
std::string utf8_prefix(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

// stem + tail, with the stem shortened so that the name fits in a folder entry.
std::string fitting_name(std::string_view stem, const std::string& tail) {
    // Keeps the subtraction below from wrapping around, since both sizes are unsigned. With a
    // NAME_MAX of 255, the tail " (2).jpg" takes 8 bytes and leaves 247 for the stem.
    if (tail.size() >= NAME_MAX) return std::string(stem) + tail;
    return utf8_prefix(stem, NAME_MAX - tail.size()) + tail;
}

// A file name split before its extension's dot ("" when there is none, or a leading dot only).
std::pair<std::string, std::string> split_extension(const std::string& name) {
    const auto dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" gives "a.tar" and ".gz", while ".jpg" gives ".jpg" and
    // "".
    if (dot == std::string::npos || dot == 0) return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

void print_line(const std::string& text) { std::fprintf(stderr, "inbox watcher: %s\n", text.c_str()); }

}  // namespace

// Builds the paths without touching the disk; start_inbox_watcher creates the folders. The
// processed folder lies inside the inbox, which is why the loop has to filter out paths below it.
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
    const auto [stem, ext] = split_extension(name);
    for (int n = 1; n <= kMaxNameCandidates; ++n) {
        // For "photo.jpg" the first try is "photo.jpg" and the second "photo (2).jpg". The stem is
        // fitted again on each round, because a longer number leaves less room for it.
        const auto target = folder / fitting_name(stem, (n == 1 ? "" : " (" + std::to_string(n) + ")") + ext);
        // The rename itself finds out whether the name is taken, so no other process can claim it
        // between a check and the move.
        const int err = platform::rename_no_replace(file, target);
        if (err == 0) return target;
        // Only a taken name is worth another try; any other error would come back for the next
        // name too.
        if (err != EEXIST) throw_os(err);
    }
    throw InboxIoError("no free name for " + name + " in " + folder.string());
}

std::string outbox_record_name(const std::string& file_name) {
    const auto [stem, ext] = split_extension(file_name);
    // The original extension stays in the name, so "photo.jpg" and "photo.png" get separate
    // records, "photo.jpg.json" and "photo.png.json".
    return fitting_name(stem, ext + ".json");
}

void process_inbox_file(const std::filesystem::path& file, SharedDb& db, const std::filesystem::path& outbox,
                        const std::filesystem::path& processed) {
    platform::FileStatus st;
    if (platform::status_of(file, st) != 0) return;  // gone already
    const auto name = file_name_of(file);
    if (!name) throw AppError::file_not_found(sanitize_utf8(file.string()));
    // A file without an extension is looked up as "".
    const FileType type = file_type_from_extension(extension_of(file).value_or(""));
    if (type == FileType::Other) return;  // not a kind we record; the file stays
    // Asked again for the size; from here on a file that cannot be examined is an error and no
    // longer a quiet return.
    if (const int err = platform::status_of(file, st)) throw_os(err);
    const auto size = static_cast<std::int64_t>(st.size);
    // Hashed before the database lock is taken, so a large file does not keep other users of the
    // database waiting.
    const std::string sha = hash_file(file);
    const std::string shown_path = sanitize_utf8(file.string());
    // The order matters: the outbox record is made from the entry the insert returns, and the move
    // comes last. A file that this function has put in the processed folder therefore has both its
    // entry and its record.
    const AuditEntry entry =
        db.with([&](AuditDb& d) { return insert_entry(d, *name, shown_path, size, type, sha); });
    // Replaced whole, so a reader of the outbox never sees a half-written record.
    if (const int err = platform::replace_file(outbox / outbox_record_name(*name), entry_to_json_pretty(entry), true))
        throw_os(err);
    move_without_replacing(file, processed);
    print_line("processed " + *name + " -> outbox JSON written");
}

void inbox_watcher_loop(InboxFolders folders, std::shared_ptr<SharedDb> db) {
    // Declared before the watcher, so it is destroyed after it; the watcher's callback holds a
    // reference to this queue.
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
            platform::FileStatus st;
            // Folders and paths that have already vanished are dropped here and never reach the
            // queue.
            if (platform::status_of(p, st) == 0 && st.regular) queue.push(p);
        });
    } catch (const std::exception& e) {
        print_line(std::string("failed to watch inbox: ") + e.what());
        return;
    }
    for (;;) {
        const auto path = queue.pop();
        // Checked before the pause, so paths in the processed folder cost no delay and are not
        // recorded a second time.
        if (lies_in(path, folders.processed)) continue;
        std::this_thread::sleep_for(kSettleDelay);
        // The handlers sit inside the loop, so one bad file costs a printed line and the next path
        // is still handled.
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
    // An empty folder path means there is nowhere to put a lock file, and the watcher then starts
    // without one.
    const auto data = db->with([](AuditDb& d) { return d.folder(); });
    if (!data.empty()) {
        auto held = platform::lock_file(data / "inbox.lock", false);
        if (held.error == EWOULDBLOCK) {
            print_line("another process is watching the inbox; not watching here");
            return;
        }
        // Unlike a lock held elsewhere, any other failure is printed and watching goes on.
        if (held.error != 0)
            print_line("could not lock " + (data / "inbox.lock").string() + ": " + std::strerror(held.error));
        lock = std::move(held.fd);
    }
    for (const auto* dir : {&folders->inbox, &folders->outbox, &folders->processed}) {
        std::error_code ec;
        std::filesystem::create_directories(*dir, ec);
        // A folder that cannot be created does not stop the start; if the inbox cannot be watched,
        // the loop prints that and returns.
        if (ec) print_line("could not create " + dir->string() + ": " + ec.message());
    }
    // The lambda is mutable so that its body can move the folders and the database pointer out.
    // The lock stays in the lambda, which lives until the loop returns. The shared pointer keeps
    // the database alive for the detached thread.
    std::thread([folders = std::move(*folders), db = std::move(db), lock = std::move(lock)]() mutable {
        inbox_watcher_loop(std::move(folders), std::move(db));
    }).detach();
}

}  // namespace kestrin
