#pragma once
// The watched inbox folder: files dropped there are recorded without the front end.
//
// Under the home folder, `.kestrin/inbox` is watched (not its subfolders); each complete file
// with a supported extension becomes a chained log entry, a pretty JSON copy of that entry is
// written to `.kestrin/outbox/<name>.json`, and the file is moved to `.kestrin/inbox/processed`
// under a free name. Every problem is one "inbox watcher: " line on standard error.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrin {

class SharedDb;

struct InboxFolders {
    std::filesystem::path inbox;
    std::filesystem::path outbox;
    std::filesystem::path processed;
};

// The folders under the home folder; nullopt when there is no home folder.
std::optional<InboxFolders> inbox_folders();

// An operating-system failure while writing the record or moving the file; what() is the
// system's error text.
class InboxIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Records one file. Returns quietly when the file is gone or its extension is not supported;
// throws AppError (hashing, database) or InboxIoError (outbox record, move).
void process_inbox_file(const std::filesystem::path& file, SharedDb& db, const std::filesystem::path& outbox,
                        const std::filesystem::path& processed);

// Moves `file` into `folder` under its own name, else the first free "stem (2).ext",
// "stem (3).ext", ...; never replaces an existing entry. A stem is shortened (at a UTF-8
// boundary) where the name would not fit in a folder entry. Returns the new path; throws
// InboxIoError.
std::filesystem::path move_without_replacing(const std::filesystem::path& file, const std::filesystem::path& folder);

// The outbox record's name of a file: its name and ".json", the stem shortened where that would
// not fit in a folder entry.
std::string outbox_record_name(const std::string& file_name);

// The body of the watcher thread; returns only when the watcher cannot start.
void inbox_watcher_loop(InboxFolders folders, std::shared_ptr<SharedDb> db);

// Prepares the folders and starts the watcher thread; problems are printed, never fatal,
// except that a thread that cannot be created throws. Only one process of a data folder
// watches (a lock file there); another one prints that and does not watch.
void start_inbox_watcher(std::shared_ptr<SharedDb> db);

}  // namespace kestrin
