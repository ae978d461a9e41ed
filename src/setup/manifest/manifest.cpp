#include "setup/manifest/manifest.hpp"

#include <sys/statvfs.h>

#include <system_error>

#include "analysis/model_loader/model_slot.hpp"
#include "lib/service_addresses.hpp"

namespace kestrin {

namespace {

struct BuiltinItem {
    const char* id;
    const char* label;
    const char* path;  // below the download base
    const char* sha256;
    const char* rel_path;
    const char* licence;
    std::uint64_t size;
    bool is_archive;
};

// Each address, size and digest describe one exact published file.
constexpr BuiltinItem kBuiltin[] = {
    {"image_cf", "Community Forensics ViT deepfake detector, int8 ONNX", "/models/v1/cf.int8.onnx",
     "0000000000000000000000000000000000000000000000000000000000000000", kCfModelRelPath, "MIT", 22'880'466, false},
    {"image_vav", "SwinV2 AI-generated image detector, int8 ONNX", "/models/v1/vav.int8.onnx",
     "0000000000000000000000000000000000000000000000000000000000000000", kSecondImageModelRelPath, "Apache-2.0",
     198'631'264, false},
    {"audio", "Deepfake audio detector (16 kHz), ONNX, pinned revision",
     "/models/v1/deepfake-audio-detection/onnx/model.onnx",
     "0000000000000000000000000000000000000000000000000000000000000000", kAudioModelRelPath, "apache-2.0",
     378'551'083, false},
    {"ffmpeg", "FFmpeg 9.0.2 essentials build for Linux x86_64, ZIP archive",
     "/ffmpeg/releases/download/9.0.2/ffmpeg-9.0.2-essentials_build.zip",
     "0000000000000000000000000000000000000000000000000000000000000000", "",
     "GPL-3.0-or-later (this build is configured --enable-gpl --enable-version3)", 114'768'076, true},
};

constexpr std::uint64_t builtin_total() {
    std::uint64_t sum = 0;
    for (const auto& i : kBuiltin) sum += i.size;
    return sum;
}
static_assert(builtin_total() == 714'830'889);

bool path_exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

bool installed_by_id(const std::vector<SetupItemStatus>& items, std::string_view id) {
    for (const auto& i : items)
        if (i.id == id) return i.installed;
    return false;
}

}  // namespace

std::vector<ManifestItem> builtin_manifest() {
    const std::string base = service::base_address(service::kDownloadBase, service::kDownloadBaseEnv);
    std::vector<ManifestItem> out;
    for (const auto& b : kBuiltin)
        out.push_back({b.id, b.label, base + b.path, b.sha256, b.rel_path, b.licence, b.size, b.is_archive});
    return out;
}

const ManifestItem& manifest_item(std::string_view id) {
    static const std::vector<ManifestItem> items = builtin_manifest();
    for (const auto& i : items)
        if (i.id == id) return i;
    return items.front();
}

std::filesystem::path ffmpeg_dir(const std::filesystem::path& data_dir) { return ffmpeg_install_dir(data_dir); }

std::filesystem::path item_target_path(const ManifestItem& item, const std::filesystem::path& data_dir) {
    if (item.is_archive)
        return ffmpeg_dir(data_dir) / (std::string("ffmpeg-") + kFfmpegVersion + "-essentials_build.zip");
    return models_dir(data_dir) / item.rel_path;
}

std::filesystem::path partial_path(const std::filesystem::path& path) {
    return std::filesystem::path(path.native() + ".part");
}

bool is_ffmpeg_installed(const std::filesystem::path& data_dir) {
    const auto dir = ffmpeg_dir(data_dir);
    return path_exists(dir / kFfmpegToolName) && path_exists(dir / kFfprobeToolName) && path_exists(dir / kFfmpegVersionMarker);
}

bool is_item_installed(const ManifestItem& item, const std::filesystem::path& data_dir) {
    if (item.is_archive) return is_ffmpeg_installed(data_dir);
    std::error_code ec;
    const auto len = std::filesystem::file_size(item_target_path(item, data_dir), ec);
    return !ec && len == item.size;
}

std::uint64_t free_space_bytes(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    while (!path_exists(p)) {
        if (!p.has_relative_path() || p.parent_path() == p) return 0;
        p = p.parent_path();
    }
    struct statvfs vfs {};
    if (::statvfs(p.c_str(), &vfs) != 0) return 0;
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

SetupStatus compute_setup_status(const std::vector<ManifestItem>& manifest, const std::filesystem::path& data_dir,
                                 const FreeSpaceFn& free_space) {
    SetupStatus s;
    for (const auto& item : manifest) {
        SetupItemStatus st{item.id, is_item_installed(item, data_dir), item.size, 0};
        if (!st.installed) {
            std::error_code ec;
            const auto len = std::filesystem::file_size(partial_path(item_target_path(item, data_dir)), ec);
            st.partial = ec ? 0 : std::min<std::uint64_t>(len, item.size);
            s.missing_bytes += item.size - st.partial;
        }
        s.total_bytes += item.size;
        s.items.push_back(std::move(st));
    }
    s.image_ready = installed_by_id(s.items, "image_cf") && installed_by_id(s.items, "image_vav");
    s.audio_ready = installed_by_id(s.items, "audio") && installed_by_id(s.items, "ffmpeg");
    s.video_ready = installed_by_id(s.items, "ffmpeg");
    s.ready = s.image_ready && s.audio_ready;
    s.free_bytes = free_space ? free_space(data_dir) : 0;
    return s;
}

Json setup_status_to_json(const SetupStatus& s) {
    Json items = Json::array();
    for (const auto& i : s.items) {
        Json j;
        j["id"] = i.id;
        j["installed"] = i.installed;
        j["size"] = i.size;
        j["partial"] = i.partial;
        items.push_back(std::move(j));
    }
    Json out;
    out["items"] = std::move(items);
    out["ready"] = s.ready;
    out["image_ready"] = s.image_ready;
    out["audio_ready"] = s.audio_ready;
    out["video_ready"] = s.video_ready;
    out["missing_bytes"] = s.missing_bytes;
    out["total_bytes"] = s.total_bytes;
    out["free_bytes"] = s.free_bytes;
    return out;
}

}  // namespace kestrin
