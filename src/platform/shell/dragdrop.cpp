// Files dragged onto the view reach the page as four events with their real paths:
// drag:enter {paths, position}, drag:over {position}, drag:drop {paths, position}, drag:leave.
//
// WebKit handles the view's drop itself and stops the "drag-drop" emission, so the drop is
// seen from an emission hook, which runs before any handler. GTK sends "drag-leave" just
// before "drag-drop" too; the leave is therefore sent from an idle callback, which a drop
// in the same dispatch cancels.

#include "platform/shell/shell_internal.hpp"
#include "platform/webview/drop_paths.hpp"

namespace kestrin::shell {

namespace {

Json position(int x, int y) {
    Json p = Json::object();
    p["x"] = x;
    p["y"] = y;
    return p;
}

void forget(DragState& d) {
    if (d.pending_leave != 0) g_source_remove(d.pending_leave);
    d = DragState{};
}

void send_enter(Shell& s) {
    DragState& d = s.drag;
    d.entered = true;
    d.sent_x = d.x;
    d.sent_y = d.y;
    Json payload = Json::object();
    payload["paths"] = d.paths;
    payload["position"] = position(d.x, d.y);
    emit_event(s, "drag:enter", payload);
}

gboolean send_leave(gpointer data) {
    auto* s = static_cast<Shell*>(data);
    s->drag.pending_leave = 0;
    if (s->drag.entered) emit_event(*s, "drag:leave", nullptr);
    // The same drag may come back; its paths are kept until another drag starts.
    s->drag.entered = false;
    return G_SOURCE_REMOVE;
}

void track(Shell& s, GdkDragContext* context) {
    if (s.drag.context != context) {
        forget(s.drag);
        s.drag.context = context;
    } else if (s.drag.pending_leave != 0) {
        // Back inside before the leave went out: it was a real leave.
        g_source_remove(s.drag.pending_leave);
        send_leave(&s);
    }
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    track(*s, context);
    s->drag.x = x;
    s->drag.y = y;
    if (!s->drag.entered && !s->drag.paths.empty()) {
        send_enter(*s);
    } else if (s->drag.entered && (x != s->drag.sent_x || y != s->drag.sent_y)) {
        s->drag.sent_x = x;
        s->drag.sent_y = y;
        Json payload = Json::object();
        payload["position"] = position(x, y);
        emit_event(*s, "drag:over", payload);
    }
    return FALSE;  // WebKit goes on with its own handling
}

void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer user) {
    auto* s = static_cast<Shell*>(user);
    track(*s, context);
    if (!s->drag.paths.empty()) return;
    std::vector<std::string> uris;
    if (gchar** list = gtk_selection_data_get_uris(data)) {
        for (gchar** u = list; *u != nullptr; ++u) uris.emplace_back(*u);
        g_strfreev(list);
    }
    s->drag.paths = webview::paths_from_uri_list(uris);
    if (!s->drag.entered && !s->drag.paths.empty()) send_enter(*s);
}

void on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    if (s->drag.context != context || s->drag.pending_leave != 0) return;
    s->drag.pending_leave = g_idle_add(send_leave, s);
}

gboolean drop_hook(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer) {
    Shell* s = current_shell();
    if (s == nullptr || n_values < 4) return TRUE;
    if (g_value_get_object(&values[0]) != s->view) return TRUE;
    auto* context = static_cast<GdkDragContext*>(g_value_get_object(&values[1]));
    if (context != s->drag.context || s->drag.paths.empty()) return TRUE;
    Json payload = Json::object();
    payload["paths"] = s->drag.paths;
    payload["position"] = position(g_value_get_int(&values[2]), g_value_get_int(&values[3]));
    forget(s->drag);
    emit_event(*s, "drag:drop", payload);
    return TRUE;  // keep the hook
}

}  // namespace

void install_drag_drop(Shell& s) {
    g_signal_connect(s.view, "drag-motion", G_CALLBACK(on_drag_motion), &s);
    g_signal_connect(s.view, "drag-data-received", G_CALLBACK(on_drag_data_received), &s);
    g_signal_connect(s.view, "drag-leave", G_CALLBACK(on_drag_leave), &s);
    static gulong hook = 0;
    if (hook == 0) hook = g_signal_add_emission_hook(g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), 0, drop_hook, nullptr, nullptr);
}

}  // namespace kestrin::shell
