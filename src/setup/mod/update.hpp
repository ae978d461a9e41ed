#pragma once
// The update check: fetches the small update manifest, bounds it, and adds the download entry
// that fits this installation under the key the front end reads.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

inline constexpr const char* kUpdateUserAgent = "Kestrin-Lumet-update-check/1.0";
inline constexpr std::size_t kUpdateManifestMaxBytes = 65'536;
inline constexpr std::chrono::milliseconds kUpdateTimeLimit{15'000};
// The reply key that carries the chosen download entry.
inline constexpr const char* kUpdateEntryKey = "windows";
// Platform keys of this build: "<prefix>-<installer kind>", then the prefix alone.
inline constexpr const char* kUpdatePlatformPrefix = "linux-x86_64";

// The kind of package this copy was installed from ("deb", "appimage"), as the packaging step
// recorded it at build time; nullopt when it recorded none.
std::optional<std::string> installer_bundle_type();

// The manifest text with `windows` set to a copy of the chosen platform entry (compact JSON),
// or the text verbatim when it is not JSON or has no usable entry. An entry is usable when
// its `url` is an https: address. Without a usable entry, a `windows` key of the manifest
// itself is removed (compact JSON). A manifest that repeats a key in any object throws
// std::runtime_error "duplicate-key"; one nested deeper than the JSON reader's limit, "too-deep".
std::string select_update_platform(std::string_view text, const std::optional<std::string>& installer_kind);

// The manifest location: the update base followed by "/latest.json".
std::string update_manifest_url();

// One GET of the manifest and the selection above. Failures throw std::runtime_error whose
// what() is the reply error: the client's description, "http-<status>", "too-big", the
// position of the first byte that is not UTF-8, "duplicate-key" or "too-deep".
std::string fetch_update_manifest(const std::string& url, const std::optional<std::string>& installer_kind,
                                  std::chrono::milliseconds time_limit = kUpdateTimeLimit);

// nullopt for valid UTF-8; else the decoder's description of the first bad sequence.
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace kestrin
