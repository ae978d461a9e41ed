#include "lib/inbox_watcher.hpp"

namespace kestrin {

void start_inbox_watcher(std::shared_ptr<SharedDb>) {}

}  // namespace kestrin
