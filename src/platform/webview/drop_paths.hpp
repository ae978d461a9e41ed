#pragma once
// Files dragged onto the webview arrive as a URI list; the front end gets their real paths.

#include <string>
#include <vector>

namespace kestrin::webview {

// The local paths of the file: URIs in the list, in order; other URIs, and files on other hosts, are left out. A path
// that is not valid UTF-8 is passed with its invalid bytes replaced by U+FFFD.
std::vector<std::string> paths_from_uri_list(const std::vector<std::string>& uris);

}  // namespace kestrin::webview
