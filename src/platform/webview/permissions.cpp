/*
 * Decides whether a request from the front end is allowed, using a fixed command table, a check of
 * URL schemes and a check of report files. The checks return plain answers, and separate functions
 * word the refusals, so callers must test first and act afterwards. Reports are matched by name,
 * folder and file type together, with the folders supplied by the caller, for which report_dirs
 * gathers the existing ones.
 */
#include "platform/webview/permissions.hpp"

#include <cctype>

#include "platform/paths.hpp"

namespace kestrin::webview {

namespace {

struct Grant {
    std::string_view name;
    PluginCommand command;
};

// The plug-in commands the front end sends; nothing else is admitted.
constexpr Grant kGrants[] = {
    {"plugin:app|version", PluginCommand::AppVersion},
    {"plugin:event|listen", PluginCommand::EventListen},
    {"plugin:event|unlisten", PluginCommand::EventUnlisten},
    {"plugin:dialog|open", PluginCommand::DialogOpen},
    {"plugin:opener|open_url", PluginCommand::OpenerOpenUrl},
    {"plugin:opener|open_path", PluginCommand::OpenerOpenPath},
};

// The cast is needed because std::tolower is undefined for negative char values other than EOF.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// An optional minus sign and decimal digits.
bool is_integer_text(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    return is_digits(s);
}

}  // namespace

// Tests the prefix alone, so a name can pass here and still have no grant.
bool is_plugin_command(std::string_view name) { return name.rfind("plugin:", 0) == 0; }

std::optional<PluginCommand> granted_plugin_command(std::string_view name) {
    // The match is exact and case-sensitive; there are no wildcards.
    for (const auto& g : kGrants)
        if (g.name == name) return g.command;
    return std::nullopt;
}

std::string acl_refusal_text(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }

bool url_in_opener_scope(std::string_view url) {
    // The scheme: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    const std::string scheme = lower(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "mailto" || scheme == "tel") return true;
    if (scheme == "http" || scheme == "https") return rest.rfind("//", 0) == 0;
    return false;
}

std::string url_refusal_text(std::string_view url) { return "Not allowed to open url " + std::string(url); }

bool is_report_file_name(std::string_view name) {
    constexpr std::string_view prefix = "kestrin-report-", suffix = ".pdf";
    // The length test keeps prefix and suffix from overlapping and the subtraction for mid from
    // wrapping.
    if (name.size() < prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0) return false;
    if (name.substr(name.size() - suffix.size()) != suffix) return false;
    std::string_view mid = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // A report of a second whose name was taken: " (n)" with n from 2.
    if (mid.ends_with(")")) {
        const auto open = mid.rfind(" (");
        if (open == std::string_view::npos) return false;
        // For "entry-5-100 (2)" open is 11 and the size 15, so n is the 15 - 11 - 3 = 1 character
        // at 13, "2". is_digits refuses an empty n before front() is called.
        const std::string_view n = mid.substr(open + 2, mid.size() - open - 3);
        if (!is_digits(n) || n.front() == '0' || n == "1") return false;
        mid = mid.substr(0, open);
    }
    if (mid.rfind("entry-", 0) == 0)
        mid.remove_prefix(6);
    else if (mid.rfind("range-", 0) == 0)
        mid.remove_prefix(6);
    else
        return false;
    // "<id>-<time>": the id may carry a minus sign, so split at a "-" that follows a digit.
    for (std::size_t i = 1; i < mid.size(); ++i)
        if (mid[i] == '-' && std::isdigit(static_cast<unsigned char>(mid[i - 1])) &&
            is_integer_text(mid.substr(0, i)) && is_integer_text(mid.substr(i + 1)))
            return true;
    return false;
}

bool path_in_report_scope(const std::string& path, const std::vector<std::filesystem::path>& dirs) {
    const std::filesystem::path p(path);
    // An embedded NUL is refused because system calls would stop reading the path there, and so
    // see another file than the one checked.
    if (!p.is_absolute() || path.find('\0') != std::string::npos) return false;
    for (const auto& part : p) {
        const auto s = part.native();
        if (s == "." || s == "..") return false;
    }
    if (p.lexically_normal() != p) return false;
    if (!is_report_file_name(p.filename().native())) return false;
    bool in_dir = false;
    for (const auto& d : dirs) {
        auto dn = d.lexically_normal();
        // A folder written with a trailing slash has an empty last part, which parent_path() of
        // the file never has; dropping it lets the two compare equal.
        if (dn.has_parent_path() && dn.filename().empty()) dn = dn.parent_path();
        if (dn == p.parent_path()) in_dir = true;
    }
    if (!in_dir) return false;
    std::error_code ec;
    // symlink_status does not follow a link in the last part, so a link bearing a report's name is
    // refused. A missing file or an error is not of type regular either, so it also gives false.
    return std::filesystem::symlink_status(p, ec).type() == std::filesystem::file_type::regular;
}

// With neither folder available the list is empty, and path_in_report_scope then refuses every
// path.
std::vector<std::filesystem::path> report_dirs() {
    std::vector<std::filesystem::path> out;
    if (auto d = platform::downloads_dir()) out.push_back(*d);
    if (auto d = platform::documents_dir()) out.push_back(*d);
    return out;
}

std::string path_refusal_text(std::string_view path) { return "Not allowed to open path " + std::string(path); }

}  // namespace kestrin::webview
