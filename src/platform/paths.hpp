#pragma once
// Per-user folders: the Linux mapping of the known folders the application uses.

#include <filesystem>
#include <optional>

namespace kestrin::platform {

inline constexpr const char* kAppIdentifier = "eu.kestrin.app";

// $XDG_DATA_HOME when absolute, else $HOME/.local/share; nullopt when neither is usable.
std::optional<std::filesystem::path> local_data_dir();
// $HOME when it is an absolute path.
std::optional<std::filesystem::path> home_dir();
// The XDG user directories for Downloads and Documents, each only when it exists.
std::optional<std::filesystem::path> downloads_dir();
std::optional<std::filesystem::path> documents_dir();

}  // namespace kestrin::platform

namespace kestrin {
// The per-user data folder: local data dir joined with the identifier, else "./eu.kestrin.app".
// Creates nothing.
std::filesystem::path app_data_dir();
}  // namespace kestrin
