/*
 * Turns dropped URIs into local paths through GLib, silently skipping those it cannot convert.
 */
#include "platform/webview/drop_paths.hpp"
#include "base/utf8.hpp"

#include <glib.h>


namespace kestrin::webview {

std::vector<std::string> paths_from_uri_list(const std::vector<std::string>& uris) {
    std::vector<std::string> out;
    for (const auto& uri : uris) {
        gchar* host = nullptr;
        gchar* name = g_filename_from_uri(uri.c_str(), &host, nullptr);
        // A file on another host has no path here.
        const bool local = host == nullptr || g_strcmp0(host, "localhost") == 0 || g_strcmp0(host, g_get_host_name()) == 0;
        if (name != nullptr && local) out.push_back(sanitize_utf8(name));
        // Both strings belong to the caller of g_filename_from_uri; g_free accepts null, so
        // skipped entries need no branch.
        g_free(name);
        g_free(host);
    }
    return out;
}

}  // namespace kestrin::webview
