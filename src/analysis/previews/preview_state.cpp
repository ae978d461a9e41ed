/*
 * Answers preview requests with a file's size and, for images, its dimensions and a small PNG. A
 * request first passes the permission check in file_preview, then build_preview runs on the
 * blocking pool and looks in the cache before it decodes anything. PreviewState is shared between
 * threads: separate mutexes guard the granted paths and the cache, and a third lets one build run
 * at a time.
 */
#include "analysis/previews/preview_state.hpp"

#include <cerrno>

#include "analysis/image/decode.hpp"
#include "analysis/image/resize.hpp"
#include "analysis/previews/thumbnail.hpp"
#include "audit/db/database.hpp"
#include "audit/db/shared_db.hpp"
#include "base/app_error.hpp"
#include "base/task_pool.hpp"
#include "platform/files.hpp"

namespace kestrin {

namespace {

// The file's metadata, links followed; only regular files are previewed (a FIFO or device
// would block the reader).
PreviewCacheKey file_facts(const std::string& path) {
    platform::FileStatus st;
    if (const int err = platform::status_of(path, st)) throw AppError::from_errno(err);
    if (!st.regular) throw AppError::file_not_found(path);
    PreviewCacheKey key;
    key.path = path;
    // A time before the epoch leaves both parts at 0, so a negative second count is not paired
    // with its nanoseconds.
    if (st.mtime_seconds >= 0) {
        key.mtime_seconds = st.mtime_seconds;
        key.mtime_nanos = st.mtime_nanos;
    }
    key.size = static_cast<std::uint64_t>(st.size);
    return key;
}

// Width, height and thumbnail of an image file; nothing when it is not a decodable image
// within the preview limits.
void add_picture(FilePreview& preview, const std::string& path) {
    // The decoder and the final resize share this function and both apply it to the stored
    // dimensions, so they aim at the same size even if the decoder returns a reduced picture.
    const TargetSize thumbnail = [](std::uint32_t width, std::uint32_t height) {
        return thumbnail_size(width, height, kThumbnailSide);
    };
    ReducedImage decoded;
    try {
        const auto bytes = read_image_file(path);
        decoded = decode_image_for_target(bytes, DecodeLimits{kPreviewMaxDecodedBytes, kPreviewMaxSide, kPreviewMaxSide},
                                          thumbnail);
    } catch (const std::exception&) {
        return;
    }
    // Set before the resize, so a failure there still leaves the image's real dimensions in the
    // reply and only the thumbnail null.
    preview.width = decoded.stored_width;
    preview.height = decoded.stored_height;
    const auto [w, h] = thumbnail(decoded.stored_width, decoded.stored_height);
    try {
        const RgbImage small = resize_rgb_bicubic(decoded.picture, w, h);
        if (auto png = encode_png_rgb(small.pixels, small.width, small.height)) preview.thumbnail = png_data_url(*png);
    } catch (const std::exception&) {
    }
}

}  // namespace

// Missing values are written as explicit nulls, so all four keys are present in every reply.
Json file_preview_to_json(const FilePreview& p) {
    Json j = Json::object();
    j["sizeBytes"] = p.size_bytes;
    j["width"] = p.width ? Json(*p.width) : Json(nullptr);
    j["height"] = p.height ? Json(*p.height) : Json(nullptr);
    j["thumbnail"] = p.thumbnail ? Json(*p.thumbnail) : Json(nullptr);
    return j;
}

void allow_preview_path(PreviewState& previews, const std::string& path) {
    std::lock_guard<std::mutex> lock(previews.allowed_mutex);
    // Paths are compared as text, so another spelling of the same file needs its own grant.
    previews.allowed_paths.insert(path);
}

bool is_preview_allowed(PreviewState& previews, const std::string& path) {
    std::lock_guard<std::mutex> lock(previews.allowed_mutex);
    return previews.allowed_paths.count(path) != 0;
}

bool is_recorded_path(AuditDb& db, const std::string& path) {
    try {
        Statement st = db.prepare("SELECT 1 FROM audit_entries WHERE file_path = ?1 LIMIT 1");
        st.bind(1, path);
        return st.step();
    } catch (const AppError&) {
        // A database failure counts as not recorded, which makes file_preview refuse the path.
        return false;
    }
}

FilePreview build_preview(PreviewState& previews, const std::string& path) {
    // Held for the whole build, so a second request for the same unchanged file waits here and
    // then finds the first one's result in the cache.
    std::lock_guard<std::mutex> building(previews.generation_lock);
    const PreviewCacheKey key = file_facts(path);
    {
        std::lock_guard<std::mutex> lock(previews.cache_mutex);
        auto it = previews.thumbnail_cache.find(key);
        if (it != previews.thumbnail_cache.end()) return it->second;
    }
    FilePreview preview;
    preview.size_bytes = file_facts(path).size;
    // A file of exactly 100 MiB (104857600 bytes) is still decoded; one byte more gives a preview
    // with the size alone.
    if (preview.size_bytes <= kPreviewMaxFileBytes) add_picture(preview, path);
    {
        std::lock_guard<std::mutex> lock(previews.cache_mutex);
        // The cache is emptied as a whole rather than entry by entry: with 400 entries stored, the
        // next insert leaves just the new one. Previews without a picture are cached too, so an
        // undecodable file is not decoded again until its key changes.
        if (previews.thumbnail_cache.size() >= PreviewState::kCacheLimit) previews.thumbnail_cache.clear();
        previews.thumbnail_cache.insert_or_assign(key, preview);
    }
    return preview;
}

FilePreview file_preview(const std::shared_ptr<PreviewState>& previews, SharedDb& db, const std::string& path) {
    if (!is_preview_allowed(*previews, path)) {
        const bool recorded = db.with([&](AuditDb& d) { return is_recorded_path(d, path); });
        if (!recorded) throw AppError::file_not_found(path);
    }
    // The task holds its own reference to the state and its own copy of the path, so neither
    // depends on the caller's variables.
    auto build = blocking_pool().submit([previews, path] { return build_preview(*previews, path); });
    try {
        return build.get();
    } catch (...) {
        // Whatever went wrong, the caller sees the same error as for a refused path.
        throw AppError::file_not_found(path);
    }
}

}  // namespace kestrin
