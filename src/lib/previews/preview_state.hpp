#pragma once
// Paths the front end may preview, and the thumbnail cache.

#include <mutex>
#include <set>
#include <string>

namespace kestrin {

struct PreviewState {
    std::mutex allowed_mutex;
    std::set<std::string> allowed_paths;
    std::mutex generation_lock;  // one preview built at a time
};

void allow_preview_path(PreviewState& previews, const std::string& path);
bool is_preview_allowed(PreviewState& previews, const std::string& path);

}  // namespace kestrin
