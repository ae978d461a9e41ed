#pragma once
// The download manifest of first-run setup, where each item is installed, and the readiness
// report built from the disk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ffmpeg/ffmpeg.hpp"
#include "base/json.hpp"

namespace kestrin {

struct ManifestItem {
    std::string id;
    std::string label;     // documentation only
    std::string url;
    // 64 hex digits, compared ignoring case; none while the published file's digest is not
    // known, and such an item is never downloaded.
    std::optional<std::string> sha256;
    std::string rel_path;  // below the models folder; empty for the archive
    std::string licence;   // documentation only
    std::uint64_t size = 0;
    bool is_archive = false;
};

inline constexpr const char* kFfmpegVersion = "9.0.2";
// Written into the ffmpeg folder, next to the two tools, once the archive is installed.
inline constexpr const char* kFfmpegVersionMarker = "VERSION";

// A download list that cannot be read; what() says where it is wrong.
class DownloadListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The download list's JSON: the four items in their fixed order, each with its id, label, path
// below the download base, size, sha256 (64 hex digits, or null when not known) and licence.
// Throws DownloadListError.
std::vector<ManifestItem> parse_download_list(std::string_view text, const std::string& download_base);

// The four items of the compiled-in download list, with their addresses under the download
// base; a list file named by $KESTRIN_DOWNLOAD_LIST, when it is read and accepted, instead.
std::vector<ManifestItem> builtin_manifest();
// The built-in item with that id; only called with the built-in ids.
const ManifestItem& manifest_item(std::string_view id);

// Where analysis looks for the tools (ffmpeg_install_dir).
std::filesystem::path ffmpeg_dir(const std::filesystem::path& data_dir);
std::filesystem::path item_target_path(const ManifestItem& item, const std::filesystem::path& data_dir);
// The path with ".part" appended to its full text.
std::filesystem::path partial_path(const std::filesystem::path& path);

bool is_ffmpeg_installed(const std::filesystem::path& data_dir);
bool is_item_installed(const ManifestItem& item, const std::filesystem::path& data_dir);
// A download of the item can be verified: its digest is known.
inline bool is_item_installable(const ManifestItem& item) { return item.sha256.has_value(); }

// Free bytes of the volume that holds the nearest existing ancestor of the path; 0 when unknown.
std::uint64_t free_space_bytes(const std::filesystem::path& path);
using FreeSpaceFn = std::function<std::uint64_t(const std::filesystem::path&)>;

struct SetupItemStatus {
    std::string id;
    bool installed = false;
    std::uint64_t size = 0;
    std::uint64_t partial = 0;
    bool installable = false;  // setup can download it (is_item_installable)
};

struct SetupStatus {
    std::vector<SetupItemStatus> items;
    bool ready = false;
    bool image_ready = false;
    bool audio_ready = false;
    bool video_ready = false;
    std::uint64_t missing_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// Reads the disk afresh on every call; keeps nothing.
SetupStatus compute_setup_status(const std::vector<ManifestItem>& manifest, const std::filesystem::path& data_dir,
                                 const FreeSpaceFn& free_space = free_space_bytes);
Json setup_status_to_json(const SetupStatus& status);

}  // namespace kestrin
