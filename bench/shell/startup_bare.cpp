// A bare WebKitGTK window showing the same embedded page as the application, with nothing
// else (no database, no bridge): prints the monotonic clock at the page's first frame
// ("first-frame NS") and ends.

#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

#include "platform/webview/context.hpp"

namespace {

using kestrin::webview::AppContext;

// CLOCK_MONOTONIC is shared by all processes of the system, so a launcher can subtract its own
// earlier reading from the printed one.
long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The same first-frame test as the application's.
constexpr const char* kFirstFrameScript = R"JS((function wait() {
  const root = document.getElementById('root');
  if (root && root.firstElementChild)
    requestAnimationFrame(() => requestAnimationFrame(() => window.webkit.messageHandlers.firstFrame.postMessage('')));
  else
    requestAnimationFrame(wait);
})();)JS";

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* ctx = static_cast<const AppContext*>(data);
    auto served = kestrin::webview::serve_request(ctx->assets, webkit_uri_scheme_request_get_path(request));
    if (auto* error = std::get_if<std::string>(&served)) {
        GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, error->c_str());
        webkit_uri_scheme_request_finish_error(request, err);
        g_error_free(err);
        return;
    }
    auto& asset = std::get<kestrin::webview::ServedAsset>(served);
    // g_bytes_new copies the body. WebKit may read the stream after this function has returned and
    // the served asset is gone.
    GBytes* bytes = g_bytes_new(asset.body.data(), asset.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.body.size()));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset.mime.c_str());
    webkit_uri_scheme_response_set_content_type(response, asset.mime.c_str());
    // The response takes ownership of the headers, so they are not released below with the other
    // objects.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Drops only the local references; the request and the stream keep their own for as long as
    // they need them.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Runs when the page script posts its message. The line is flushed before the main loop is told to
// quit, so a reader on a pipe gets it at once.
void on_first_frame(WebKitUserContentManager*, JSCValue*, gpointer) {
    std::printf("first-frame %lld\n", monotonic_ns());
    std::fflush(stdout);
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    // Static because the scheme handler keeps a bare pointer to it, registered without a destroy
    // function; it has to outlive every request.
    static const AppContext ctx = kestrin::webview::generated_context();
    // An ephemeral manager keeps website data off the disk, so no run starts with a cache left by
    // an earlier one.
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_register_uri_scheme(web, "app", on_request, const_cast<AppContext*>(&ctx), nullptr);
    WebKitSecurityManager* sec = webkit_web_context_get_security_manager(web);
    webkit_security_manager_register_uri_scheme_as_secure(sec, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "app");
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    // Injected once the document is parsed, and only in the top frame. The script checks on every
    // frame until #root has a child, then lets two more animation frames begin before it posts.
    WebKitUserScript* script = webkit_user_script_new(kFirstFrameScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    // The name has to match both messageHandlers.firstFrame in the script and the detail of the
    // signal connected next. All of this is in place before the page loads.
    webkit_user_content_manager_register_script_message_handler(ucm, "firstFrame");
    g_signal_connect(ucm, "script-message-received::firstFrame", G_CALLBACK(on_first_frame), nullptr);
    // Both properties can be given only at construction, hence g_object_new.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", ucm, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), ctx.window.width, ctx.window.height);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
