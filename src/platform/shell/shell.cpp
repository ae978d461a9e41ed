// The main window, its web context, the application's scheme and the navigation rules.

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/encoding.hpp"
#include "base/random.hpp"
#include "platform/paths.hpp"
#include "platform/shell/shell_internal.hpp"
#include "platform/webview/permissions.hpp"

namespace kestrin::shell {

namespace {

// Filled by set_command_line, then read by hand_over_to_running_instance and run_shell, so the
// command line must be read before either of them.
Options g_options;
// Points at the Shell that run_shell_with owns, and is null before and after its run. Callbacks
// without user data of their own reach the shell through it.
Shell* g_shell = nullptr;
GApplication* g_instance = nullptr;  // holds the name on the session bus for the whole run

// 24 random bytes become 48 hex digits, so the token is plain ASCII.
std::string random_token() {
    const std::string bytes = random_bytes(24);
    return hex_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// --- the application's scheme -------------------------------------------------------------

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
    // The handler is registered for the whole scheme, so a request may name another host under it.
    // The origin is checked before any asset is looked up. Each path out of here finishes the
    // request exactly once, as the page would otherwise wait for it without end.
    auto* s = static_cast<Shell*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!is_own_uri(uri)) {
        GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not the application's origin: %s", uri);
        webkit_uri_scheme_request_finish_error(request, err);
        g_error_free(err);
        return;
    }
    auto served = webview::serve_request(s->context.assets, webkit_uri_scheme_request_get_path(request));
    // serve_request returns either an error text or an asset. The text becomes a failed load, not
    // a page with an error status.
    if (auto* error = std::get_if<std::string>(&served)) {
        GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, error->c_str());
        webkit_uri_scheme_request_finish_error(request, err);
        g_error_free(err);
        return;
    }
    auto& asset = std::get<webview::ServedAsset>(served);
    // The body moves into a heap vector so that the GBytes can point at its data without a copy.
    // The lambda deletes the vector when the last reference to the bytes goes, which may be well
    // after this function returns, while WebKit still reads the stream.
    auto* body = new std::vector<unsigned char>(std::move(asset.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::vector<unsigned char>*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, asset.mime.c_str());
    // The content type must also be a real header, or fetch() and streaming compiles see none.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset.mime.c_str());
    // This call takes ownership of the headers, so they are not released below with the response,
    // stream and bytes.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// --- navigation ---------------------------------------------------------------------------

bool allowed_navigation(const char* uri) {
    // The two about: addresses are what empty and srcdoc frames load. A null uri matches none of
    // the three tests, since g_strcmp0 accepts null.
    return is_own_uri(uri) || g_strcmp0(uri, "about:blank") == 0 || g_strcmp0(uri, "about:srcdoc") == 0;
}

// TRUE means the decision was made here, FALSE leaves it to WebKit's default. Responses must be
// dealt with first, because their decision object is not a navigation decision and the cast below
// would not fit it.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Nothing is ever downloaded.
        if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The type is tested as well as the address: a link to an own page that asks for a new window
    // does not pass here and is ignored below.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && allowed_navigation(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Away from the application, or a new window: never in the webview. A link the person
    // followed opens in the system's program when its scheme is one the opener may open.
    webkit_policy_decision_ignore(decision);
    const bool followed = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                          type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // A script can start a navigation too, so the type alone is not enough: WebKit must also
    // report a user gesture. The null reply makes on_opened write a failure to stderr.
    if (followed && webkit_navigation_action_is_user_gesture(action) && uri != nullptr &&
        webview::url_in_opener_scope(uri))
        open_uri(uri, nullptr);
    return TRUE;
}

// Returning null tells WebKit that no view was made, so a page's window.open() gets no window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // The request is answered at once, without asking the person; TRUE keeps WebKit from handling
    // it again.
    webkit_permission_request_deny(request);
    return TRUE;
}

// Only editing entries stay in the context menu (no reload, no navigation, no inspector).
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
#ifdef KESTRIN_DEVTOOLS
    (void)menu;
    return FALSE;
#else
    // Removing an entry changes the menu's own list, so the loop walks a copy. g_list_free later
    // frees just the copy's links, not the items.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l != nullptr; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        switch (webkit_context_menu_item_get_stock_action(item)) {
            case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
            case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
            case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
            case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
            case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
            case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
            case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
            case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
                break;
            // The switch is a list of what may stay, so an entry with an action not named above is
            // removed, including ones added by a newer WebKit.
            default:
                if (!webkit_context_menu_item_is_separator(item)) webkit_context_menu_remove(menu, item);
        }
    }
    g_list_free(items);
    // No separators left at either end or doubled.
    GList* now = webkit_context_menu_get_items(menu);
    bool any = false;
    for (GList* l = now; l != nullptr; l = l->next)
        if (!webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(l->data))) any = true;
    // TRUE stops WebKit from showing the menu. If it held just Back and Reload, both are gone by
    // now and no empty menu pops up.
    return any ? FALSE : TRUE;
#endif
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    // Committed is the moment the new document replaces the old one. A load that has merely
    // started may still be refused or cancelled and leave the old page in place.
    if (event == WEBKIT_LOAD_COMMITTED) s->events.new_document();
}

gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED             ? "it crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                                          : "it was ended";
    std::fprintf(stderr, "shell: the web process stopped because %s\n", why);
    // Reload, unless it stopped again just after the last reload.
    const gint64 now = g_get_monotonic_time();
    // The time is stored only when a reload is made, so the ten seconds count from the last
    // reload. After one at 100 s, a stop at 105 s is left alone, while one at 111 s reloads again.
    // A process ended through the API is not reloaded.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && now - s->last_crash_us > 10 * G_USEC_PER_SEC) {
        s->last_crash_us = now;
        webkit_web_view_reload(view);
    }
    return TRUE;
}

void on_close(WebKitWebView*, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    // Runs when the page calls window.close(). Destroying the window leads to on_destroy, which
    // ends the main loop; the null test covers a close that comes after that.
    if (s->window != nullptr) gtk_widget_destroy(s->window);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    // Cleared first, so that on_activate and on_close do not touch a destroyed widget.
    s->window = nullptr;
    gtk_main_quit();
}

// --- automation ---------------------------------------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    // The driver asks for a new view and is given the main one. WebKit accepts only a view made
    // with is-controlled-by-automation, which build_window sets from the same option.
    return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, s->context.product_name.c_str());
    const auto& v = s->context.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), s);
}

// --- the first frame (benchmarks) ----------------------------------------------------------

void on_first_frame(WebKitUserContentManager*, JSCValue*, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    // The script runs again in each new document, for example after a reload, so the flag keeps
    // the callback to one call. A message that comes while another address is shown is dropped
    // without setting the flag.
    if (s->first_frame_seen || !shows_own_page(*s)) return;
    s->first_frame_seen = true;
    if (s->options.on_first_frame) s->options.on_first_frame();
}

// The first frame that shows the front end: the frame after the one in which #root has content.
constexpr const char* kFirstFrameScript = R"JS((function wait() {
  const root = document.getElementById('root');
  if (root && root.firstElementChild)
    requestAnimationFrame(() => requestAnimationFrame(() => window.webkit.messageHandlers.kestrinFirstFrame.postMessage('')));
  else
    requestAnimationFrame(wait);
})();)JS";

// --- the window ---------------------------------------------------------------------------

WebKitWebContext* make_web_context(const Shell& s) {
    const auto data_dir = app_data_dir() / "webview";
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + s.context.identifier + "/webview";
    // An incognito window gets a manager that keeps its data in memory, and the two folders above
    // go unused.
    WebKitWebsiteDataManager* manager =
        s.context.window.incognito
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                              cache_dir.c_str(), nullptr);
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The context keeps this pointer for its requests, so the Shell must stay at the same address
    // as long as the context serves pages. The const_cast is there because the C callback takes a
    // plain pointer; on_app_request does not change the Shell.
    webkit_web_context_register_uri_scheme(ctx, kScheme, on_app_request, const_cast<Shell*>(&s), nullptr);
    WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(sec, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, kScheme);
    if (s.options.automation) {
        webkit_web_context_set_automation_allowed(ctx, TRUE);
        g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation_started), const_cast<Shell*>(&s));
    }
    return ctx;
}

void build_window(Shell& s) {
    const auto& w = s.context.window;
    if (w.dark) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

    // The order matters: the web context and the content manager can be given to a view only at
    // its creation, so both are made before it.
    s.web_context = make_web_context(s);
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    install_bridge(s, ucm);
    if (s.options.on_first_frame) {
        WebKitUserScript* script = webkit_user_script_new(kFirstFrameScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
        // This name has to match the one the script posts to and the detail after :: in the signal
        // name below. If one of the three differs, the message never arrives.
        webkit_user_content_manager_register_script_message_handler(ucm, "kestrinFirstFrame");
        g_signal_connect(ucm, "script-message-received::kestrinFirstFrame", G_CALLBACK(on_first_frame), &s);
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    // Script cannot open windows without a user gesture; those that are asked for still end in
    // on_decide_policy or on_create.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
#ifdef KESTRIN_DEVTOOLS
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
    webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif

    s.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.web_context, "user-content-manager", ucm,
                                          "settings", settings, "is-controlled-by-automation",
                                          s.options.automation ? TRUE : FALSE, nullptr));
    // The view holds its own references to the settings and the content manager. The web context's
    // reference is kept in the Shell instead and released at the end of run_shell_with.
    g_object_unref(settings);
    g_object_unref(ucm);

    // Channels run from 0 to 1: 0.043, 0.063 and 0.094 times 255 are about 11, 16 and 24, which is
    // #0b1018.
    GdkRGBA background{0.043, 0.063, 0.094, 1.0};  // the night look's ink-900, shown before the page draws
    webkit_web_view_set_background_color(s.view, &background);
    // The handlers are connected before the load at the end of this function, so that the very
    // first navigation already goes through on_decide_policy.
    g_signal_connect(s.view, "decide-policy", G_CALLBACK(on_decide_policy), &s);
    g_signal_connect(s.view, "create", G_CALLBACK(on_create), &s);
    g_signal_connect(s.view, "permission-request", G_CALLBACK(on_permission_request), &s);
    g_signal_connect(s.view, "context-menu", G_CALLBACK(on_context_menu), &s);
    g_signal_connect(s.view, "load-changed", G_CALLBACK(on_load_changed), &s);
    g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &s);
    g_signal_connect(s.view, "close", G_CALLBACK(on_close), &s);
    if (w.drag_drop) install_drag_drop(s);

    s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(s.window);
    gtk_window_set_title(win, w.title.c_str());
    gtk_window_set_default_size(win, w.width, w.height);
    GdkGeometry geometry{};
    geometry.min_width = w.min_width;
    geometry.min_height = w.min_height;
    // The flag tells GTK which fields of the geometry are filled in; the rest stay zero and are
    // ignored.
    gtk_window_set_geometry_hints(win, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_widget_set_size_request(GTK_WIDGET(s.view), w.min_width, w.min_height);
    gtk_window_set_resizable(win, w.resizable ? TRUE : FALSE);
    gtk_window_set_decorated(win, w.decorations ? TRUE : FALSE);
    if (w.center) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    // The pixels are not copied, so icon_rgba must stay unchanged while the icon is in use. The
    // last argument of the pixbuf call is the length of a row at four bytes a pixel: an icon 32
    // wide would have rows of 128 bytes.
    GBytes* icon_bytes = g_bytes_new_static(s.context.icon_rgba.data(), s.context.icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(icon_bytes, GDK_COLORSPACE_RGB, TRUE, 8, webview::kIconSize,
                                                webview::kIconSize, webview::kIconSize * 4);
    gtk_window_set_icon(win, icon);
    g_object_unref(icon);
    g_bytes_unref(icon_bytes);
    gtk_container_add(GTK_CONTAINER(s.window), GTK_WIDGET(s.view));
    g_signal_connect(s.window, "destroy", G_CALLBACK(on_destroy), &s);

    // The slash is added here, so the configured url is given without a leading one. It is also
    // what lets the address pass is_own_uri.
    const std::string start = std::string(kOrigin) + "/" + w.url;
    webkit_web_view_load_uri(s.view, start.c_str());
    gtk_widget_show_all(s.window);
    gtk_widget_grab_focus(GTK_WIDGET(s.view));
}

}  // namespace

Shell* current_shell() { return g_shell; }

bool is_own_uri(const char* uri) {
    if (uri == nullptr) return false;
    const std::string_view u(uri);
    const std::string_view origin(kOrigin);
    return u.rfind(origin, 0) == 0 && (u.size() == origin.size() || u[origin.size()] == '/');
}

// The view has no address until its first load begins; is_own_uri takes that null as not own.
bool shows_own_page(const Shell& s) { return s.view != nullptr && is_own_uri(webkit_web_view_get_uri(s.view)); }

void post_to_main(std::function<void()> fn) {
    // The function is moved to the heap because it may run after this call has returned; the last
    // lambda deletes it once it has run. Called on the thread that is running the main loop, it
    // runs at once, before post_to_main returns; from another thread it is queued for that loop.
    // It should not let an exception out, since GLib's C code is its caller.
    auto* heap = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// The arguments "--automation a.txt -- -b.txt" turn automation on and give two files, a.txt and
// -b.txt: after the first --, a leading dash no longer marks an option. A lone - counts as an
// unknown argument.
bool set_command_line(int argc, char** argv) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        if (!options_end && std::strcmp(argv[i], "--") == 0) {
            options_end = true;
        } else if (!options_end && std::strcmp(argv[i], "--automation") == 0) {
            g_options.automation = true;
        } else if (!options_end && argv[i][0] == '-') {
            std::fprintf(stderr, "kestrin-lumet: unknown argument %s\n", argv[i]);
            return false;
        } else {
            // A path (relative to the working folder) or a file: address, as file managers pass them.
            GFile* file = g_file_new_for_commandline_arg(argv[i]);
            char* path = g_file_get_path(file);
            g_object_unref(file);
            // Null means an address with no local path, such as a web address. Whether the file
            // exists is not checked. Relative names become full paths here, which a running
            // instance with another working folder needs.
            if (path == nullptr) {
                std::fprintf(stderr, "kestrin-lumet: not a file on this computer: %s\n", argv[i]);
                return false;
            }
            g_options.open_paths.emplace_back(path);
            g_free(path);
        }
    }
    return true;
}

namespace {

// Files to open go to the page as one drop; one held until the page listens reaches it then.
void open_in_page(Shell& s, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    Json payload = Json::object();
    payload["paths"] = paths;
    // No pointer is involved, so the position is the view's top left corner.
    payload["position"] = Json{{"x", 0}, {"y", 0}};
    emit_event(s, "drag:drop", payload);
}

// A later launch of the application: the window comes forward (or is shown again).
void on_activate(GApplication*, gpointer) {
    // Does nothing before the shell exists or once its window is destroyed.
    if (g_shell != nullptr && g_shell->window != nullptr) gtk_window_present(GTK_WINDOW(g_shell->window));
}

// A later launch that named files: the window comes forward and the page receives them.
void on_open(GApplication* app, gpointer files, gint n_files, gchar*, gpointer) {
    on_activate(app, nullptr);
    if (g_shell == nullptr) return;
    std::vector<std::string> paths;
    for (gint i = 0; i < n_files; ++i) {
        // Files without a local path are left out; if none remain, open_in_page sends nothing.
        if (char* path = g_file_get_path(static_cast<GFile**>(files)[i])) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    open_in_page(*g_shell, paths);
}

}  // namespace

bool hand_over_to_running_instance() {
    // The name is claimed once per process; a second call returns false and leaves the first claim
    // in place.
    if (g_instance != nullptr) return false;
    g_instance = g_application_new(platform::kAppIdentifier, G_APPLICATION_HANDLES_OPEN);
    // Both handlers are connected before registering, so they are in place when a later launch
    // sends its request. In the process that holds the name they run from its main loop.
    g_signal_connect(g_instance, "activate", G_CALLBACK(on_activate), nullptr);
    g_signal_connect(g_instance, "open", G_CALLBACK(on_open), nullptr);
    GError* error = nullptr;
    // A failed registration is not fatal: the caller is told to go on, and this process runs on
    // its own.
    if (!g_application_register(g_instance, nullptr, &error)) {
        std::fprintf(stderr, "shell: could not look for a running instance: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    if (!g_application_get_is_remote(g_instance)) return false;
    if (g_options.open_paths.empty()) {
        // g_application_open needs at least one file, so a launch without files sends a plain
        // activation.
        g_application_activate(g_instance);
    } else {
        std::vector<GFile*> files;
        for (const auto& p : g_options.open_paths) files.push_back(g_file_new_for_path(p.c_str()));
        g_application_open(g_instance, files.data(), static_cast<gint>(files.size()), "");
        for (GFile* f : files) g_object_unref(f);
    }
    // The request is sent without waiting for an answer; it must leave before the process ends.
    if (GDBusConnection* bus = g_application_get_dbus_connection(g_instance))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return true;
}

// For the normal start: uses what set_command_line stored. run_shell_with takes the caller's
// options instead.
int run_shell(std::shared_ptr<Dispatcher> dispatcher) { return run_shell_with(std::move(dispatcher), g_options); }

int run_shell_with(std::shared_ptr<Dispatcher> dispatcher, const Options& options) {
    auto context = webview::build_context_on_own_thread(webview::generated_context);
    // The inspector's remote port is opened only for WebKitWebDriver, behind --automation.
    if (!options.automation) {
        // This has to come before build_window makes the web context, since WebKit reads these
        // variables for itself. With automation on, they are left as they were inherited.
        g_unsetenv("WEBKIT_INSPECTOR_SERVER");
        g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
    g_set_prgname(context.identifier.c_str());
    g_set_application_name(context.product_name.c_str());

    auto shell = std::make_unique<Shell>();
    shell->dispatcher = std::move(dispatcher);
    shell->context = std::move(context);
    shell->options = options;
    shell->token = random_token();
    // Set before the window is built, so that callbacks which look the shell up find it. The token
    // and options are also filled in by now, because build_window hands this Shell to the bridge
    // and reads its options.
    g_shell = shell.get();
    build_window(*shell);
    open_in_page(*shell, options.open_paths);
    // Blocks until on_destroy calls gtk_main_quit.
    gtk_main();
    // Cleared while the Shell still exists, so that a late activation, file request or drop finds
    // null and not a freed object.
    g_shell = nullptr;
    if (shell->web_context != nullptr) g_object_unref(shell->web_context);
    return 0;
}

}  // namespace kestrin::shell
