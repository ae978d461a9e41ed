#pragma once
// Paths the front end may preview, the thumbnail cache, and building one preview.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "base/json.hpp"

namespace kestrin {

class AuditDb;
class SharedDb;

// The reply of file_preview. Width, height and thumbnail are null when no image was decoded.
struct FilePreview {
    std::uint64_t size_bytes = 0;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::string> thumbnail;  // "data:image/png;base64,..."

    bool operator==(const FilePreview&) const = default;
};

Json file_preview_to_json(const FilePreview& p);

// A file as it was when previewed: its path text, modification time (0 before the epoch) and size.
struct PreviewCacheKey {
    std::string path;
    std::int64_t mtime_seconds = 0;
    std::int64_t mtime_nanos = 0;
    std::uint64_t size = 0;

    auto operator<=>(const PreviewCacheKey&) const = default;
};

struct PreviewState {
    static constexpr std::size_t kCacheLimit = 400;

    std::mutex allowed_mutex;
    std::set<std::string> allowed_paths;  // exact path texts granted in this run
    std::mutex cache_mutex;
    std::map<PreviewCacheKey, FilePreview> thumbnail_cache;
    std::mutex generation_lock;  // one preview built at a time; taken before cache_mutex
};

// Largest file that is still decoded, and the limits of one decode.
inline constexpr std::uint64_t kPreviewMaxFileBytes = 100ull * 1024 * 1024;
inline constexpr std::uint32_t kPreviewMaxSide = 16384;
inline constexpr std::uint64_t kPreviewMaxDecodedBytes = 256ull * 1024 * 1024;
inline constexpr std::uint32_t kThumbnailSide = 96;

// Grants a path text for previews; never fails and never touches the file system.
void allow_preview_path(PreviewState& previews, const std::string& path);
bool is_preview_allowed(PreviewState& previews, const std::string& path);
// Whether the log records an entry with exactly this path; false on any database failure.
// The caller holds the database lock.
bool is_recorded_path(AuditDb& db, const std::string& path);

// Builds (or finds in the cache) the preview of a regular file; throws AppError when its
// metadata cannot be read or it is not a regular file. Content that is not a decodable image
// gives nulls, not an error.
FilePreview build_preview(PreviewState& previews, const std::string& path);

// The file_preview body: refused ("file not found: " and the path) unless the path was
// granted in this run or is recorded in the log; the build runs on the blocking pool.
FilePreview file_preview(const std::shared_ptr<PreviewState>& previews, SharedDb& db, const std::string& path);

}  // namespace kestrin
