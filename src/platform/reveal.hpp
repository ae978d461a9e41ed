#pragma once
// Showing a file in the desktop's file manager.

#include <optional>
#include <string>

namespace kestrin::platform {

// Asks the file manager on the session bus to show `path` selected
// (org.freedesktop.FileManager1.ShowItems). Without a bus or a file manager there, opens the
// folder that holds `path` with the default application; never the file itself. Does not
// wait for the file manager and does not look at the path. Returns nullopt on success, else
// the system's error text of the fallback.
std::optional<std::string> reveal_in_file_manager(const std::string& path);

}  // namespace kestrin::platform
