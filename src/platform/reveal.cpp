#include "platform/reveal.hpp"

#include <gio/gio.h>

#include <memory>

namespace kestrin::platform {

namespace {

// A file manager that is started on demand may take a moment to answer; a call that times
// out was delivered, so it does not fall back to a second window.
constexpr int kShowItemsTimeoutMs = 5000;

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p != nullptr) g_object_unref(p);
    }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref>;

struct GFreeChars {
    void operator()(gchar* p) const { g_free(p); }
};
using GChars = std::unique_ptr<gchar, GFreeChars>;

struct GErrorFree {
    void operator()(GError* e) const {
        if (e != nullptr) g_error_free(e);
    }
};
using GErr = std::unique_ptr<GError, GErrorFree>;

// True when the file manager took the request (or may still be handling it).
bool show_items_on_session_bus(const std::string& uri) {
    GError* raw = nullptr;
    GChars address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErr err(raw);
    if (!address) return false;
    raw = nullptr;
    GRef<GDBusConnection> conn(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw));
    err.reset(raw);
    if (!conn) return false;

    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.c_str());
    raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        conn.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr,
        &raw);
    err.reset(raw);
    bool delivered = reply != nullptr || g_error_matches(err.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    if (reply != nullptr) g_variant_unref(reply);
    g_dbus_connection_close_sync(conn.get(), nullptr, nullptr);
    return delivered;
}

}  // namespace

std::optional<std::string> reveal_in_file_manager(const std::string& path) {
    GRef<GFile> file(g_file_new_for_path(path.c_str()));
    GChars uri(g_file_get_uri(file.get()));
    if (show_items_on_session_bus(uri.get())) return std::nullopt;

    // The folder, so that the file itself is never opened; the root has no folder above it.
    GRef<GFile> folder(g_file_get_parent(file.get()));
    GChars folder_uri(g_file_get_uri(folder ? folder.get() : file.get()));
    GError* raw = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(folder_uri.get(), nullptr, &raw);
    GErr err(raw);
    if (launched) return std::nullopt;
    return std::string(err ? err->message : "the file manager could not be started");
}

}  // namespace kestrin::platform
