/*
 * Keeps a set of allowed preview paths, with additions and lookups guarded by one mutex.
 */
#include "lib/previews/preview_state.hpp"

namespace kestrin {

void allow_preview_path(PreviewState& previews, const std::string& path) {
    std::lock_guard<std::mutex> lock(previews.allowed_mutex);
    previews.allowed_paths.insert(path);
}

bool is_preview_allowed(PreviewState& previews, const std::string& path) {
    std::lock_guard<std::mutex> lock(previews.allowed_mutex);
    // Matches the exact text, so another spelling of the same file is not found.
    return previews.allowed_paths.count(path) != 0;
}

}  // namespace kestrin
