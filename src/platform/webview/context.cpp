// The application context: identity, the main window, the window icon and the embedded front end.

#include "platform/webview/context.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

#include "base/json.hpp"

namespace kestrin::webview {

namespace {

// "0" passes, "01" and the empty string do not.
bool is_numeric_identifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return s.size() == 1 || s[0] != '0';
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric ones without leading zeros when strict.
bool valid_identifiers(std::string_view s, bool strict_numbers) {
    // An empty part fails wherever it stands, so "a..b", ".a" and "a." are all refused. In strict
    // mode "rc.01" fails for its leading zero, while "0a" passes because a letter makes the part
    // non-numeric.
    if (s.empty()) return false;
    std::size_t start = 0;
    while (true) {
        auto end = s.find('.', start);
        const auto part = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty()) return false;
        bool numeric = true;
        for (char c : part) {
            const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            if (!alnum) return false;
            if (c < '0' || c > '9') numeric = false;
        }
        if (strict_numbers && numeric && !is_numeric_identifier(part)) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Nineteen digits are at most 9999999999999999999, which fits in 64 unsigned bits, so stoull
// cannot overflow here. The whole text is passed along just for the error message.
std::uint64_t parse_number(std::string_view s, std::string_view whole) {
    if (!is_numeric_identifier(s) || s.size() > 19)
        throw std::invalid_argument("invalid version " + std::string(whole));
    return std::stoull(std::string(s));
}

const Json& member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) throw std::invalid_argument(std::string("configuration lacks \"") + key + "\"");
    return *it;
}

std::string text_member(const Json& obj, const char* key) {
    const Json& v = member(obj, key);
    if (!v.is_string()) throw std::invalid_argument(std::string("configuration value \"") + key + "\" is not text");
    return v.get<std::string>();
}

// Only an absent key takes the fallback; a present value of another type, null included, is an
// error.
bool bool_member(const Json& obj, const char* key, bool fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_boolean()) throw std::invalid_argument(std::string("configuration value \"") + key + "\" is not a boolean");
    return it->get<bool>();
}

// Accepts 1 to 100000, so the narrowing to int loses nothing.
int size_member(const Json& obj, const char* key) {
    const Json& v = member(obj, key);
    if (!v.is_number_integer() || v.get<std::int64_t>() <= 0 || v.get<std::int64_t>() > 100000)
        throw std::invalid_argument(std::string("configuration value \"") + key + "\" is not a window size");
    return static_cast<int>(v.get<std::int64_t>());
}

// The window's address: a relative path inside the application's origin.
std::string window_url(const Json& w) {
    std::string url = text_member(w, "url");
    // build_app_context looks this text up as an asset path after putting "/" in front, so a
    // leading slash, a query or a fragment has no place in it.
    if (url.empty() || url.front() == '/' || url.find(':') != std::string::npos || url.find("..") != std::string::npos ||
        url.find_first_of(" \\?#") != std::string::npos)
        throw std::invalid_argument("invalid window url " + url);
    return url;
}

// Lives on the stack of build_context_on_own_thread and is shared with the new thread without a
// lock; the join orders the thread's writes before the reads. An empty result means failure, with
// the reason in error.
struct ThreadJob {
    const std::function<AppContext()>* build;
    std::optional<AppContext> result;
    std::string error;
};

void* run_job(void* p) {
    auto* job = static_cast<ThreadJob*>(p);
    // An exception leaving a thread's start routine would end the process through std::terminate,
    // so each one is turned into text for the waiting thread to report.
    try {
        job->result = (*job->build)();
    } catch (const std::exception& e) {
        job->error = e.what();
    } catch (...) {
        job->error = "unknown failure";
    }
    return nullptr;
}

// _Exit runs no destructors or atexit handlers and need not flush streams, hence the explicit
// fflush.
[[noreturn]] void fail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace

Version parse_version(std::string_view text) {
    Version v;
    v.text = std::string(text);
    std::string_view core = text;
    // The build part is cut off first because it may contain "-": in "1.2.3+a-b" the dash belongs
    // to the build. After that the first "-" starts the pre-release, which may hold more dashes:
    // "1.2.3-x-y" has pre "x-y".
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        v.build = std::string(core.substr(plus + 1));
        if (!valid_identifiers(v.build, false)) throw std::invalid_argument("invalid version " + v.text);
        core = core.substr(0, plus);
    }
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(core.substr(dash + 1));
        if (!valid_identifiers(v.pre, true)) throw std::invalid_argument("invalid version " + v.text);
        core = core.substr(0, dash);
    }
    const auto d1 = core.find('.');
    const auto d2 = d1 == std::string_view::npos ? d1 : core.find('.', d1 + 1);
    if (d1 == std::string_view::npos || d2 == std::string_view::npos)
        throw std::invalid_argument("invalid version " + v.text);
    v.major = parse_number(core.substr(0, d1), text);
    v.minor = parse_number(core.substr(d1 + 1, d2 - d1 - 1), text);
    v.patch = parse_number(core.substr(d2 + 1), text);
    return v;
}

// Throws std::invalid_argument for a configuration it refuses, so the caller gets a complete
// context or none. The context's asset store refers to the caller's table, which must stay alive
// as long as the context does.
AppContext build_app_context(std::string_view config_json, std::span<const EmbeddedAsset> assets,
                             std::span<const unsigned char> icon_rgba) {
    auto parsed = json::parse_strict(config_json);
    if (!parsed || !parsed->is_object()) throw std::invalid_argument("the application configuration is not a JSON object");
    const Json& c = *parsed;
    AppContext ctx;
    ctx.product_name = text_member(c, "productName");
    ctx.version = parse_version(text_member(c, "version"));
    ctx.identifier = text_member(c, "identifier");
    ctx.package_name = text_member(c, "packageName");
    const Json& windows = member(c, "windows");
    if (!windows.is_array() || windows.size() != 1 || !windows[0].is_object())
        throw std::invalid_argument("the configuration must declare exactly one window");
    const Json& w = windows[0];
    WindowConfig& win = ctx.window;
    win.label = text_member(w, "label");
    win.url = window_url(w);
    win.title = text_member(w, "title");
    win.width = size_member(w, "width");
    win.height = size_member(w, "height");
    win.min_width = size_member(w, "minWidth");
    win.min_height = size_member(w, "minHeight");
    // Equal sizes are allowed; the four values have already passed size_member, so they are
    // positive.
    if (win.min_width > win.width || win.min_height > win.height)
        throw std::invalid_argument("the window's minimum size exceeds its size");
    win.center = bool_member(w, "center", false);
    auto theme = w.find("theme");
    // The test against end() comes first, as the iterator must not be dereferenced without a
    // value. A missing theme is accepted and leaves dark false.
    if (theme != w.end() && !(theme->is_string() && (*theme == "dark" || *theme == "light")))
        throw std::invalid_argument("invalid window theme");
    win.dark = theme != w.end() && *theme == "dark";
    win.resizable = bool_member(w, "resizable", true);
    win.decorations = bool_member(w, "decorations", true);
    win.drag_drop = bool_member(w, "dragDropEnabled", true);
    win.incognito = bool_member(w, "incognito", false);
    // The length must match exactly before memcpy, which copies by the source's size into the
    // context's fixed-size icon.
    if (icon_rgba.size() != ctx.icon_rgba.size()) throw std::invalid_argument("the window icon is not 16x16 RGBA");
    std::memcpy(ctx.icon_rgba.data(), icon_rgba.data(), icon_rgba.size());
    ctx.assets = AssetStore(assets);
    // Needs both the checked url and the new store, so it comes last: url "index.html" is looked
    // up as "/index.html", with an exact match and no fallbacks.
    if (ctx.assets.find("/" + win.url) == nullptr)
        throw std::invalid_argument("the window's document is not in the asset store: " + win.url);
    return ctx;
}

// Blocks until the build is done. Failures of the thread or of the build do not reach the caller
// as exceptions; they print one line and end the process with status 101.
AppContext build_context_on_own_thread(const std::function<AppContext()>& build) {
    ThreadJob job{&build, std::nullopt, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
    pthread_t thread{};
    // pthread calls return their error code instead of setting errno, so one rc carries the first
    // failure, and no thread is started if the stack size was refused.
    if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        fail(std::string("cannot create the thread with an 8 MiB stack that builds the application context: ") +
             std::strerror(rc));
    // job and build are used by the thread through pointers, so this frame must not be left before
    // the join.
    pthread_join(thread, nullptr);
    if (!job.result) fail("building the generated application context failed: " + job.error);
    return std::move(*job.result);
}

}  // namespace kestrin::webview
