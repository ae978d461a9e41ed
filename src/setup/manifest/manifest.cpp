// The download list, each item's install path, and whether the items are ready.

#include "setup/manifest/manifest.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "analysis/model_loader/model_slot.hpp"
#include "base/service_addresses.hpp"
#include "platform/files.hpp"

namespace kestrin {

namespace setup_resources {
// The length is passed separately, so the text needs no terminating zero; builtin_manifest makes a
// view from the two.
extern const unsigned char download_list_json[];
extern const std::size_t download_list_json_size;
}  // namespace setup_resources

namespace {

// Where each item of the download list goes; the list itself carries no paths on this disk.
struct ItemPlace {
    const char* id;
    const char* rel_path;
    bool is_archive;
};
// The order is part of the format: entry i of a download list must carry the id of entry i here.
// compute_setup_status looks the same ids up by name, so a new or renamed item has to be changed
// there and in the compiled-in list too.
constexpr ItemPlace kPlaces[] = {
    {"image_cf", kCfModelRelPath, false},
    {"image_vav", kRuvoModelRelPath, false},
    {"audio", kAudioModelRelPath, false},
    {"ffmpeg", "", true},
};

// Exactly 64 digits, the 32 bytes of a SHA-256 digest, in either case.
bool is_hex_digest(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Reads a required text. `where` leads the message, so a fault in the second item reads: download
// list: item 2: "id" must be a text.
std::string text_field(const Json& item, const char* key, const std::string& where) {
    if (!item.contains(key) || !item[key].is_string())
        throw DownloadListError(where + ": \"" + key + "\" must be a text");
    return item[key].get<std::string>();
}

bool path_exists(const std::filesystem::path& p) {
    // With an error_code, a failed lookup counts as "not there" instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

bool installed_by_id(const std::vector<SetupItemStatus>& items, std::string_view id) {
    for (const auto& i : items)
        if (i.id == id) return i.installed;
    // An id that is not in the list counts as not installed, so a manifest without it never shows
    // as ready.
    return false;
}

}  // namespace

// Accepts a list whole or not at all: the first fault throws and no partial result is returned.
// Unknown keys are refused too, so a misspelt key is reported and not silently ignored.
std::vector<ManifestItem> parse_download_list(std::string_view text, const std::string& download_base) {
    const auto root = json::parse_strict(text);
    if (!root) throw DownloadListError("download list: not valid JSON");
    if (!root->is_object()) throw DownloadListError("download list: not a JSON object");
    // "about" is allowed at the top level but not read.
    for (const auto& [key, value] : root->items())
        if (key != "about" && key != "items") throw DownloadListError("download list: unknown key \"" + key + "\"");
    const Json* items = root->contains("items") ? &(*root)["items"] : nullptr;
    constexpr std::size_t kCount = std::size(kPlaces);
    if (!items || !items->is_array() || items->size() != kCount)
        throw DownloadListError("download list: \"items\" must list " + std::to_string(kCount) + " items");
    std::vector<ManifestItem> out;
    for (std::size_t i = 0; i < kCount; ++i) {
        const Json& j = (*items)[i];
        const ItemPlace& place = kPlaces[i];
        const std::string where = "download list: item " + std::to_string(i + 1);
        if (!j.is_object()) throw DownloadListError(where + ": not a JSON object");
        for (const auto& [key, value] : j.items())
            if (key != "id" && key != "label" && key != "path" && key != "size" && key != "sha256" && key != "licence")
                throw DownloadListError(where + ": unknown key \"" + key + "\"");
        ManifestItem m;
        m.id = text_field(j, "id", where);
        // The install path comes from the position, so the id has to agree with it. If the first
        // two items were swapped, each model would otherwise be stored under the other's path.
        if (m.id != place.id) throw DownloadListError(where + ": the id must be \"" + place.id + "\"");
        m.label = text_field(j, "label", where);
        const std::string path = text_field(j, "path", where);
        // The base and the path are joined without a separator, so the path has to bring its own
        // slash.
        if (path.empty() || path.front() != '/') throw DownloadListError(where + ": the path must begin with \"/\"");
        m.url = download_base + path;
        // The unsigned test refuses negative numbers and fractions. Zero is refused because
        // is_item_installed compares lengths, and an empty file would then count as installed.
        if (!j.contains("size") || !j["size"].is_number_unsigned() || j["size"].get<std::uint64_t>() == 0)
            throw DownloadListError(where + ": \"size\" must be a whole number above 0");
        m.size = j["size"].get<std::uint64_t>();
        // The key has to be present even when the digest is unknown. null leaves m.sha256 unset,
        // and run_setup then refuses to download the item.
        if (!j.contains("sha256")) throw DownloadListError(where + ": \"sha256\" is missing (null when not known)");
        if (!j["sha256"].is_null()) {
            const std::string digest = j["sha256"].is_string() ? j["sha256"].get<std::string>() : "";
            if (!is_hex_digest(digest))
                throw DownloadListError(where + ": \"sha256\" must be 64 hexadecimal digits or null");
            if (digest.find_first_not_of('0') == std::string::npos)
                throw DownloadListError(where + ": an all-zero \"sha256\" is no digest (null when not known)");
            m.sha256 = digest;
        }
        m.licence = text_field(j, "licence", where);
        m.rel_path = place.rel_path;
        m.is_archive = place.is_archive;
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<ManifestItem> builtin_manifest() {
    // The same base applies to the compiled-in list and to a list file.
    const std::string base = service::base_address(service::kDownloadBase, service::kDownloadBaseEnv);
    if (const char* file = std::getenv(service::kDownloadListEnv); file != nullptr && *file != '\0') {
        // a list that cannot be read or is refused leaves the built-in one in force
        try {
            std::ifstream in(file, std::ios::binary);
            if (!in) throw DownloadListError("download list: cannot read the file");
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return parse_download_list(text, base);
        } catch (const DownloadListError& e) {
            // Only a DownloadListError leads on to the compiled-in list. An error in that list
            // itself is not caught here and reaches the caller.
            std::fprintf(stderr, "setup: %s is not used: %s\n", service::kDownloadListEnv, e.what());
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(setup_resources::download_list_json),
                                setup_resources::download_list_json_size);
    return parse_download_list(text, base);
}

const ManifestItem& manifest_item(std::string_view id) {
    // Built on the first call and kept, so a later change of the environment has no effect here,
    // while builtin_manifest reads it on each call. The returned reference stays valid until the
    // program ends.
    static const std::vector<ManifestItem> items = builtin_manifest();
    for (const auto& i : items)
        if (i.id == id) return i;
    return items.front();
}

std::filesystem::path ffmpeg_dir(const std::filesystem::path& data_dir) { return ffmpeg_install_dir(data_dir); }

std::filesystem::path item_target_path(const ManifestItem& item, const std::filesystem::path& data_dir) {
    // For the archive this is the downloaded zip, ffmpeg-9.0.2-essentials_build.zip, and not the
    // tools. install_archive deletes it after unpacking, so its absence does not mean that ffmpeg
    // is missing.
    if (item.is_archive)
        return ffmpeg_dir(data_dir) / (std::string("ffmpeg-") + kFfmpegVersion + "-essentials_build.zip");
    return models_dir(data_dir) / item.rel_path;
}

std::filesystem::path partial_path(const std::filesystem::path& path) {
    return std::filesystem::path(path.native() + ".part");
}

bool is_ffmpeg_installed(const std::filesystem::path& data_dir) {
    const auto dir = ffmpeg_dir(data_dir);
    // The marker is written only once the archive is installed, so tools left by an interrupted
    // unpacking do not count.
    return path_exists(dir / kFfmpegToolName) && path_exists(dir / kFfprobeToolName) && path_exists(dir / kFfmpegVersionMarker);
}

bool is_item_installed(const ManifestItem& item, const std::filesystem::path& data_dir) {
    if (item.is_archive) return is_ffmpeg_installed(data_dir);
    std::error_code ec;
    // A model is judged by its exact length, which keeps the status quick to compute. Its digest
    // is checked once, in verify_and_place, before the file gets this name.
    const auto len = std::filesystem::file_size(item_target_path(item, data_dir), ec);
    return !ec && len == item.size;
}

std::uint64_t free_space_bytes(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    // The data folder may not exist yet on a first run. For /a/b/c with only /a present, the
    // question is put to /a.
    while (!path_exists(p)) {
        // Ends the climb at a root or when a relative path is used up. A root is its own parent,
        // so the loop would not end without this.
        if (!p.has_relative_path() || p.parent_path() == p) return 0;
        p = p.parent_path();
    }
    std::uint64_t bytes = 0;
    if (platform::free_space(p, bytes) != 0) return 0;
    return bytes;
}

SetupStatus compute_setup_status(const std::vector<ManifestItem>& manifest, const std::filesystem::path& data_dir,
                                 const FreeSpaceFn& free_space) {
    SetupStatus s;
    for (const auto& item : manifest) {
        SetupItemStatus st{item.id, is_item_installed(item, data_dir), item.size, 0, is_item_installable(item)};
        if (!st.installed) {
            std::error_code ec;
            const auto len = std::filesystem::file_size(partial_path(item_target_path(item, data_dir)), ec);
            // Capped at the item's size so that the subtraction below cannot wrap. An item of 100
            // bytes with 30 already received adds 70 to missing_bytes.
            st.partial = ec ? 0 : std::min<std::uint64_t>(len, item.size);
            s.missing_bytes += item.size - st.partial;
        }
        s.total_bytes += item.size;
        s.items.push_back(std::move(st));
    }
    // Images need both models, audio needs its model and ffmpeg, and video needs ffmpeg alone.
    // `ready` therefore covers video without naming it.
    s.image_ready = installed_by_id(s.items, "image_cf") && installed_by_id(s.items, "image_vav");
    s.audio_ready = installed_by_id(s.items, "audio") && installed_by_id(s.items, "ffmpeg");
    s.video_ready = installed_by_id(s.items, "ffmpeg");
    s.ready = s.image_ready && s.audio_ready;
    // 0 stands for "unknown", and run_setup then skips its space check.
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
        // False together with "installed" false marks an item for which run_setup refuses the
        // whole run.
        j["installable"] = i.installable;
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
