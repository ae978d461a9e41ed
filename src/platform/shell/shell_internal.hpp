#pragma once
// Shared by the shell's source files; the only header that includes GTK and WebKit.

#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "platform/shell/shell.hpp"
#include "platform/webview/context.hpp"
#include "platform/webview/events.hpp"

namespace kestrin::shell {

inline constexpr const char* kScheme = "app";
inline constexpr const char* kOrigin = "app://localhost";

// Runs fn on the main thread: at once when called there, else from the main loop.
void post_to_main(std::function<void()> fn);

// One reply to the page: answered at most once, from any thread, always on the main thread;
// if it is dropped unanswered, the page's call is rejected.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context);
    ~PendingReply();
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void ok(Json result);
    void fail(Json error);

private:
    void send(Json envelope);
    std::atomic<bool> answered_{false};
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};
using ReplyPtr = std::shared_ptr<PendingReply>;

struct DragState {
    GdkDragContext* context = nullptr;
    std::vector<std::string> paths;
    bool entered = false;
    int x = 0, y = 0;
    int sent_x = -1, sent_y = -1;
    guint pending_leave = 0;
};

struct Shell {
    std::shared_ptr<Dispatcher> dispatcher;
    webview::AppContext context;
    Options options;
    std::string token;  // proves that a bridge message comes from our injected channel
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* web_context = nullptr;
    webview::EventHub events;
    DragState drag;
    gint64 last_crash_us = 0;
    bool first_frame_seen = false;
};

// The one shell of the process (main thread only).
Shell* current_shell();

bool shows_own_page(const Shell& s);
bool is_own_uri(const char* uri);

// Bridge (bridge.cpp).
void install_bridge(Shell& s, WebKitUserContentManager* ucm);
void emit_event(Shell& s, const std::string& name, const Json& payload);

// Plug-ins (plugins.cpp).
void open_dialog(Shell& s, const Json& options, ReplyPtr reply);
// Opens a URI with the system's default program; reply may be null (links from the page).
void open_uri(const std::string& uri, ReplyPtr reply);

// Drag and drop (dragdrop.cpp).
void install_drag_drop(Shell& s);

}  // namespace kestrin::shell
