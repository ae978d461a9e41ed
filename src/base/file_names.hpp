#pragma once
// The name and extension of a path's last component, as text.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrin {

// The last component as text (invalid UTF-8 replaced by U+FFFD); nullopt for a root or "..".
std::optional<std::string> file_name_of(const std::filesystem::path& path);
// The text after the last "." of the last component; nullopt when there is none
// (no dot, or a leading dot only); empty when the name ends in a dot.
std::optional<std::string> extension_of(const std::filesystem::path& path);

}  // namespace kestrin
