#pragma once
// File-dialog filters: GTK's patterns are case-sensitive, so an extension becomes a pattern
// that matches it in any case.

#include <optional>
#include <string>

namespace kestrin::webview {

// "jpg" gives "*.[jJ][pP][gG]" and "*" gives "*"; letters, digits and ".+-_" are taken, any
// other character (a pattern's own "[", "?", "/") makes the extension unusable: nullopt.
std::optional<std::string> extension_pattern(const std::string& ext);

}  // namespace kestrin::webview
