// A window with one button that is a drag source for the files named on the command line,
// for dropping real files onto the application under Xvfb.
//   kestrin-dragsource X Y PATH...

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Filled by main before the main loop starts and not changed after that, so the drag handler can
// hand out pointers into these strings.
std::vector<std::string> g_uris;

// Answers a drop target that asks for the data. The URI list has to end in a null pointer, which
// is why one is pushed last. The array borrows the text of g_uris, and GTK copies it into the
// selection, so the array may go when the handler returns.
void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    std::vector<gchar*> list;
    for (auto& u : g_uris) list.push_back(u.data());
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer) {
    std::printf("drag ended\n");
    // A piped stdout is buffered, so without the flush a waiting reader would see the line only
    // when the program exits.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // GTK takes its own options out of argc and argv first, so the count is of what remains: the
    // program name, X, Y and at least one path. A missing display ends here too, with the same
    // text and status.
    if (!gtk_init_check(&argc, &argv) || argc < 4) {
        std::fprintf(stderr, "usage: kestrin-dragsource X Y PATH...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        GError* error = nullptr;
        // A relative path has no file URI: the call then gives null and sets the error.
        gchar* uri = g_filename_to_uri(argv[i], nullptr, &error);
        if (uri == nullptr) {
            std::fprintf(stderr, "kestrin-dragsource: %s\n", error->message);
            return 2;
        }
        g_uris.emplace_back(uri);
        g_free(uri);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "dragsource");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkWidget* button = gtk_button_new_with_label("drag me");
    gtk_drag_source_set(button, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    // The button was made a drag source with an empty target list; this adds the URI types, and
    // needs that earlier call.
    gtk_drag_source_add_uri_targets(button);
    g_signal_connect(button, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
    g_signal_connect(button, "drag-end", G_CALLBACK(on_drag_end), nullptr);
    gtk_container_add(GTK_CONTAINER(window), button);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
