#pragma once
// Build-time addresses of the outside services.

#include <cstdlib>
#include <string>

namespace kestrin::service {

// Public web base of handle pages, and the one that stored handle addresses used before it.
inline constexpr const char* kPublicWebBase = "https://verify.kestrin.eu";
inline constexpr const char* kFormerPublicWebBase = "https://lumet.kestrin.eu";

// Bases of the setup downloads, the update manifest and the verification network service. Each
// can be replaced for a run through its environment variable (a mirror, a loopback test server);
// never through app_settings.
inline constexpr const char* kDownloadBase = "https://downloads.kestrin.eu";
inline constexpr const char* kDownloadBaseEnv = "KESTRIN_DOWNLOAD_BASE";
// A download list file read instead of the built-in one (a refreshed list, a test server's).
inline constexpr const char* kDownloadListEnv = "KESTRIN_DOWNLOAD_LIST";
inline constexpr const char* kUpdateBase = "https://downloads.kestrin.eu/lumet";
inline constexpr const char* kUpdateBaseEnv = "KESTRIN_UPDATE_BASE";
inline constexpr const char* kNetworkBase = "https://api.verify.kestrin.eu/v1";
inline constexpr const char* kNetworkBaseEnv = "KESTRIN_NETWORK_BASE";

// The environment's value when set and not empty, else the built-in one; no trailing "/".
inline std::string base_address(const char* built_in, const char* env_name) {
    const char* v = std::getenv(env_name);
    std::string base = (v != nullptr && *v != '\0') ? v : built_in;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace kestrin::service
