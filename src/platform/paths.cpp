/*
 * Finds per-user folders from environment variables, with user-dirs.dirs as a further source for
 * downloads and documents. Each lookup tries the specific setting first and then a path under
 * HOME. Nothing is cached, so a changed environment shows at the next call.
 */
#include "platform/paths.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace kestrin::platform {

namespace {

// Unset, empty and relative values all give nullopt, so callers move on to their next source.
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    std::filesystem::path p(v);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

std::optional<std::filesystem::path> config_home() {
    if (auto x = absolute_env("XDG_CONFIG_HOME")) return x;
    if (auto h = home_dir()) return *h / ".config";
    return std::nullopt;
}

// Reads XDG_<NAME>_DIR from the environment or from user-dirs.dirs; falls back to $HOME/<fallback>.
std::optional<std::filesystem::path> user_dir(const std::string& name, const char* fallback) {
    auto home = home_dir();
    std::optional<std::filesystem::path> found;
    const std::string var = "XDG_" + name + "_DIR";
    if (auto e = absolute_env(var.c_str())) found = e;
    if (!found) {
        if (auto cfg = config_home()) {
            // If the file cannot be opened, the first getline fails and the fallback applies.
            std::ifstream in(*cfg / "user-dirs.dirs");
            std::string line;
            while (std::getline(in, line)) {
                // The name must start the line and be followed directly by "=", which also skips
                // comment lines.
                if (line.rfind(var + "=", 0) != 0) continue;
                std::string value = line.substr(var.size() + 1);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                // With HOME=/home/u, "$HOME/Files" becomes "/home/u" + "/Files".
                if (value.rfind("$HOME", 0) == 0) {
                    if (!home) continue;
                    value = home->string() + value.substr(5);
                }
                // Relative values are ignored, and a later matching line replaces an earlier one.
                if (!value.empty() && value[0] == '/') found = std::filesystem::path(value);
            }
        }
    }
    if (!found && home) found = *home / fallback;
    std::error_code ec;
    // A configured folder that does not exist gives nullopt; the fallback is not tried after it.
    // The error code keeps a failed check from throwing.
    if (found && std::filesystem::is_directory(*found, ec)) return found;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> local_data_dir() {
    if (auto x = absolute_env("XDG_DATA_HOME")) return x;
    if (auto h = home_dir()) return *h / ".local" / "share";
    return std::nullopt;
}

std::optional<std::filesystem::path> home_dir() { return absolute_env("HOME"); }

std::optional<std::filesystem::path> downloads_dir() { return user_dir("DOWNLOAD", "Downloads"); }
std::optional<std::filesystem::path> documents_dir() { return user_dir("DOCUMENTS", "Documents"); }

}  // namespace kestrin::platform

namespace kestrin {

std::filesystem::path app_data_dir() {
    if (auto d = platform::local_data_dir()) return *d / platform::kAppIdentifier;
    // Relative, so it depends on the working directory when it is used.
    return std::filesystem::path(".") / platform::kAppIdentifier;
}

}  // namespace kestrin
