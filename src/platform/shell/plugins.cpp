// The dialog and opener plug-ins: the native open dialog and the system's default programs.

#include <cstdio>

#include "base/utf8.hpp"
#include "platform/shell/shell_internal.hpp"
#include "platform/webview/file_filter.hpp"

namespace kestrin::shell {

namespace {

// Carries the caller's reply across the wait for the person. open_dialog makes it on the heap, and
// on_dialog_response deletes it after answering.
struct DialogJob {
    ReplyPtr reply;
    bool multiple;
};

// The reply's shape follows the request, not the number of files picked: with multiple set, one
// chosen file still gives a list of one. Cancelling or closing the dialog gives null, which is a
// success and not an error.
void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* job = static_cast<DialogJob*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (response != GTK_RESPONSE_ACCEPT) {
        job->reply->ok(nullptr);
    } else if (job->multiple) {
        Json list = Json::array();
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        // File names on Linux may hold any bytes, while JSON text must be UTF-8, so each name is
        // sanitized first.
        for (GSList* l = names; l != nullptr; l = l->next) list.push_back(sanitize_utf8(static_cast<char*>(l->data)));
        g_slist_free_full(names, g_free);
        job->reply->ok(std::move(list));
    } else {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        job->reply->ok(name == nullptr ? Json(nullptr) : Json(sanitize_utf8(name)));
        g_free(name);
    }
    delete job;
    // A native dialog belongs to whoever created it. This drops the reference from
    // gtk_file_chooser_native_new that kept it alive since open_dialog returned.
    g_object_unref(dialog);
}

struct OpenJob {
    ReplyPtr reply;
    std::string uri;
};

// The reply may be null, as it is for links opened by on_decide_policy. Success then passes
// silently and a failure goes to stderr, the one use of the stored uri.
void on_opened(GObject*, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<OpenJob*>(data);
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) {
        if (job->reply) job->reply->ok(nullptr);
    } else {
        // The message is copied because g_clear_error below frees the original.
        const std::string text = error != nullptr ? error->message : "the default program could not be started";
        if (job->reply)
            job->reply->fail(text);
        else
            std::fprintf(stderr, "opener: %s: %s\n", job->uri.c_str(), text.c_str());
        g_clear_error(&error);
    }
    delete job;
}

}  // namespace

// Returns as soon as the dialog is shown; the answer comes later from on_dialog_response. Options
// that are missing or of the wrong type are ignored, not reported.
void open_dialog(Shell& s, const Json& options, ReplyPtr reply) {
    // Only a real JSON true counts: "true" as a string, or 1, reads as false.
    auto flag = [&](const char* key) {
        auto it = options.find(key);
        return it != options.end() && it->is_boolean() && it->get<bool>();
    };
    const bool multiple = flag("multiple");
    const bool directory = flag("directory");
    std::string title = directory ? "Open Folder" : "Open File";
    if (auto t = options.find("title"); t != options.end() && t->is_string()) title = t->get<std::string>();

    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), GTK_WINDOW(s.window),
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (auto filters = options.find("filters"); filters != options.end() && filters->is_array()) {
        for (const auto& f : *filters) {
            if (!f.is_object()) continue;
            GtkFileFilter* filter = gtk_file_filter_new();
            if (auto name = f.find("name"); name != f.end() && name->is_string())
                gtk_file_filter_set_name(filter, name->get_ref<const std::string&>().c_str());
            if (auto exts = f.find("extensions"); exts != f.end() && exts->is_array())
                for (const auto& e : *exts)
                    if (e.is_string())
                        if (auto p = webview::extension_pattern(e.get<std::string>())) gtk_file_filter_add_pattern(filter, p->c_str());
            gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
        }
    }
    if (auto d = options.find("defaultPath"); d != options.end() && d->is_string()) {
        const std::string& path = d->get_ref<const std::string&>();
        // An existing folder is opened itself. Any other path is taken as a file to preselect.
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, path.c_str());
        else
            gtk_file_chooser_select_filename(chooser, path.c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* job = new DialogJob{std::move(reply), multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), job);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// The launch is asynchronous, and on_opened frees the job. The scheme is not checked here:
// on_decide_policy tests it before calling.
void open_uri(const std::string& uri, ReplyPtr reply) {
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri_async(uri.c_str(), G_APP_LAUNCH_CONTEXT(launch), nullptr, on_opened,
                                            new OpenJob{std::move(reply), uri});
    g_object_unref(launch);
}

}  // namespace kestrin::shell
