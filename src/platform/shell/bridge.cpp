// The command bridge: JSON string messages from the page's channel, promise replies, plug-in
// commands behind their grants, and events from the shell to the page.

#include <cstdio>

#include "platform/shell/shell_internal.hpp"
#include "platform/webview/permissions.hpp"

namespace kestrin::shell {

namespace {

// Runs in the top frame of the application's own pages before any page script. The token
// stays inside this closure: a message without it is not from this channel.
constexpr const char* kChannelScript = R"JS((() => {
  if (window.__kestrinShell) return;
  const token = '@TOKEN@';
  const port = window.webkit.messageHandlers.kestrin;
  const callbacks = new Map();
  let next = 1;
  const channel = {
    invoke(cmd, args) {
      let text;
      try {
        text = JSON.stringify({ token, cmd, args: args === undefined ? {} : args });
      } catch (e) {
        return Promise.reject(e);
      }
      return port.postMessage(text).then((reply) => {
        const r = JSON.parse(reply);
        if (r.ok) return r.result;
        throw r.error;
      });
    },
    callback(fn) {
      const id = next++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback(id) {
      callbacks.delete(id);
    },
    deliver(id, event) {
      const fn = callbacks.get(id);
      if (fn) fn(event);
    },
  };
  Object.defineProperty(window, '__kestrinShell', { value: Object.freeze(channel) });
})();)JS";

// The channel script reads this shape: ok true resolves the promise with result, ok false rejects
// it with error.
Json envelope(bool ok, Json value) {
    Json e = Json::object();
    e["ok"] = ok;
    e[ok ? "result" : "error"] = std::move(value);
    return e;
}

std::string invalid_arg(const std::string& cmd, const char* key, const char* expected) {
    return "invalid args `" + std::string(key) + "` for command `" + cmd + "`: expected " + expected;
}

// JSON null counts as absent, so an optional argument may be sent as null. The pointer refers into
// args and is valid while args is.
const Json* find(const Json& args, const char* key) {
    auto it = args.find(key);
    return it == args.end() || it->is_null() ? nullptr : &*it;
}

// Hands one event to the page's callback. The values travel as arguments, never as source text.
void deliver(Shell& s, const webview::EventDelivery& d) {
    const std::string text = json::dump(d.event);
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    // The page's callback ids are JavaScript numbers, which are doubles, so the id matches its key
    // in the callbacks map.
    g_variant_dict_insert(&dict, "handler", "d", static_cast<double>(d.handler));
    g_variant_dict_insert(&dict, "event", "s", text.c_str());
    // Nothing waits for the result: a handler that the page has already dropped is skipped by the
    // script's deliver.
    webkit_web_view_call_async_javascript_function(s.view, "window.__kestrinShell.deliver(handler, JSON.parse(event));",
                                                   -1, g_variant_dict_end(&dict), nullptr, "app://localhost/__event",
                                                   nullptr, nullptr, nullptr);
}

// Registers a page callback for an event. handler is the number that the channel's callback() gave
// out, while the reply carries the registration id that unlisten expects as eventId.
void listen(Shell& s, const std::string& cmd, const Json& args, const ReplyPtr& reply) {
    const Json* event = find(args, "event");
    const Json* handler = find(args, "handler");
    if (event == nullptr || !event->is_string() || event->get_ref<const std::string&>().empty())
        return reply->fail(invalid_arg(cmd, "event", "a non-empty string"));
    for (char c : event->get_ref<const std::string&>())
        if (!g_ascii_isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_')
            return reply->fail(invalid_arg(cmd, "event", "letters, digits, '-', '/', ':' and '_'"));
    if (handler == nullptr || !handler->is_number_integer()) return reply->fail(invalid_arg(cmd, "handler", "an integer"));
    const Json* target = find(args, "target");
    if (target != nullptr && !(target->is_string() && *target == s.context.window.label))
        return reply->fail(invalid_arg(cmd, "target", "the label of the main window"));
    // Filled by the registry with events this new handler should get at once; they are sent after
    // the reply has been issued.
    std::vector<webview::EventDelivery> held;
    const auto id = s.events.listen(event->get<std::string>(), handler->get<std::int64_t>(), held);
    reply->ok(id);
    for (const auto& d : held) deliver(s, d);
}

void unlisten(Shell& s, const std::string& cmd, const Json& args, const ReplyPtr& reply) {
    const Json* event = find(args, "event");
    const Json* id = find(args, "eventId");
    if (event == nullptr || !event->is_string()) return reply->fail(invalid_arg(cmd, "event", "a string"));
    if (id == nullptr || !id->is_number_integer()) return reply->fail(invalid_arg(cmd, "eventId", "an integer"));
    s.events.unlisten(event->get_ref<const std::string&>(), id->get<std::int64_t>());
    reply->ok(nullptr);
}

// Only the system's default program opens things: a named program ("with") is refused.
bool refuses_with(const std::string& cmd, const Json& args, const ReplyPtr& reply) {
    if (find(args, "with") == nullptr) return false;
    reply->fail(invalid_arg(cmd, "with", "nothing: only the default program opens addresses and files"));
    return true;
}

// Checks the arguments of a granted command and carries it out. Each case must answer reply or
// pass it on, and argument types are tested before get_ref, which requires a string.
void run_plugin(Shell& s, webview::PluginCommand command, const std::string& cmd, const Json& args,
                const ReplyPtr& reply) {
    using webview::PluginCommand;
    switch (command) {
        case PluginCommand::AppVersion:
            return reply->ok(s.context.version.text);
        case PluginCommand::EventListen:
            return listen(s, cmd, args, reply);
        case PluginCommand::EventUnlisten:
            return unlisten(s, cmd, args, reply);
        case PluginCommand::DialogOpen: {
            const Json* options = find(args, "options");
            if (options != nullptr && !options->is_object()) return reply->fail(invalid_arg(cmd, "options", "an object"));
            return open_dialog(s, options == nullptr ? Json::object() : *options, reply);
        }
        case PluginCommand::OpenerOpenUrl: {
            const Json* url = find(args, "url");
            if (url == nullptr || !url->is_string()) return reply->fail(invalid_arg(cmd, "url", "a string"));
            if (refuses_with(cmd, args, reply)) return;
            const auto& text = url->get_ref<const std::string&>();
            if (!webview::url_in_opener_scope(text)) return reply->fail(webview::url_refusal_text(text));
            return open_uri(text, reply);
        }
        case PluginCommand::OpenerOpenPath: {
            const Json* path = find(args, "path");
            if (path == nullptr || !path->is_string()) return reply->fail(invalid_arg(cmd, "path", "a string"));
            if (refuses_with(cmd, args, reply)) return;
            const auto& text = path->get_ref<const std::string&>();
            if (!webview::path_in_report_scope(text, webview::report_dirs()))
                return reply->fail(webview::path_refusal_text(text));
            // Returns null for a path that is not absolute; otherwise the string is ours to free.
            gchar* uri = g_filename_to_uri(text.c_str(), nullptr, nullptr);
            if (uri == nullptr) return reply->fail(webview::path_refusal_text(text));
            open_uri(uri, reply);
            g_free(uri);
            return;
        }
    }
}

// Plug-in names are settled here and do not fall through to the dispatcher, so an ungranted one
// gets the refusal text rather than a not-found answer.
void handle(Shell& s, const std::string& cmd, const Json& args, const ReplyPtr& reply) {
    if (webview::is_plugin_command(cmd)) {
        const auto granted = webview::granted_plugin_command(cmd);
        if (!granted) return reply->fail(webview::acl_refusal_text(cmd));
        return run_plugin(s, *granted, cmd, args, reply);
    }
    // The callback shares ownership of reply, so the command can answer after this function has
    // returned.
    const bool known = s.dispatcher->invoke(cmd, args, [reply](Reply r) {
        if (r.ok)
            reply->ok(std::move(r.value));
        else
            reply->fail(std::move(r.value));
    });
    if (!known) reply->fail(command_not_found_text(cmd));
}

// Entry point for the page's messages. The page and the token are checked before cmd and args are
// looked at, and these early refusals reject the promise directly; from then on PendingReply
// answers with an envelope. TRUE tells WebKit that the reply is taken care of.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    if (!shows_own_page(*s) || !jsc_value_is_string(message)) {
        webkit_script_message_reply_return_error_message(reply, "bridge message refused");
        return TRUE;
    }
    gchar* text = jsc_value_to_string(message);
    auto parsed = json::parse_strict(text == nullptr ? "" : text);
    g_free(text);
    const Json* token = parsed && parsed->is_object() ? find(*parsed, "token") : nullptr;
    if (token == nullptr || !token->is_string() || *token != s->token) {
        webkit_script_message_reply_return_error_message(reply, "bridge message refused");
        return TRUE;
    }
    const Json* cmd = find(*parsed, "cmd");
    const Json* args = find(*parsed, "args");
    // Absent args become an empty object below, while an array or string is refused.
    if (cmd == nullptr || !cmd->is_string() || (args != nullptr && !args->is_object())) {
        webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
        return TRUE;
    }
    // Holds its own references to the reply and the context, because a command may finish after
    // this handler returns.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    // An exception must not pass into the C code that called this handler. If the command had
    // already answered, the fail below does nothing.
    try {
        handle(*s, cmd->get<std::string>(), args == nullptr ? Json::object() : *args, pending);
    } catch (const std::exception& e) {
        pending->fail(std::string("internal error: ") + e.what());
    }
    return TRUE;
}

}  // namespace

// The two references taken here are released by the task that send posts, so send must run exactly
// once.
PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PendingReply::~PendingReply() {
    // Runs when the last holder lets go. The exchange lets just the first answer through, so the
    // page's promise is settled even when a command ends without replying, and a late second
    // answer is dropped.
    if (!answered_.exchange(true)) send(envelope(false, "internal error: the command ended without a reply"));
}

void PendingReply::ok(Json result) {
    if (!answered_.exchange(true)) send(envelope(true, std::move(result)));
}

void PendingReply::fail(Json error) {
    if (!answered_.exchange(true)) send(envelope(false, std::move(error)));
}

void PendingReply::send(Json env) {
    std::string text;
    try {
        // A result that cannot be written as JSON turns into an error envelope, so the page still
        // hears back.
        text = json::dump(env);
    } catch (const std::exception& e) {
        text = json::dump(envelope(false, std::string("internal error: the reply could not be written: ") + e.what()));
    }
    // Copied to locals so that the task does not capture this: the destructor also calls send, and
    // the object may be gone when the task runs.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    post_to_main([reply, context, text = std::move(text)] {
        JSCValue* value = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    });
}

// Sets up both ends of the channel. s.token must be set beforehand, and s must outlive the signal
// connection, which keeps a plain pointer to it.
void install_bridge(Shell& s, WebKitUserContentManager* ucm) {
    std::string source = kChannelScript;
    // 7 is the length of @TOKEN@. The token lands inside a single-quoted JavaScript string, so it
    // must hold no quote, backslash or line break.
    source.replace(source.find("@TOKEN@"), 7, s.token);
    const char* allow[] = {"app://*/*", nullptr};
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
    // The name must match messageHandlers.kestrin in the script and the detail of the signal
    // below.
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "kestrin", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::kestrin", G_CALLBACK(on_message), &s);
}

void emit_event(Shell& s, const std::string& name, const Json& payload) {
    // The registry gets the event even when a foreign page is shown; just the delivery is skipped
    // then.
    auto deliveries = s.events.emit(name, payload);
    if (!shows_own_page(s)) return;
    for (const auto& d : deliveries) deliver(s, d);
}

}  // namespace kestrin::shell
