#pragma once
// The watched inbox folder: files dropped there are recorded without the front end.

#include <memory>

namespace kestrin {

class SharedDb;

// Prepares the folders and starts the watcher thread; problems are printed, never fatal,
// except that a thread that cannot be created throws.
void start_inbox_watcher(std::shared_ptr<SharedDb> db);

}  // namespace kestrin
