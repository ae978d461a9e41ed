#include "base/file_names.hpp"

#include "base/utf8.hpp"

namespace kestrin {

namespace {

// The last normal component, ignoring trailing separators and "." components.
std::optional<std::string> last_component(const std::filesystem::path& path) {
    std::string p = path.string();
    for (;;) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        if (p == ".") return std::nullopt;
        if (p.size() >= 2 && p.compare(p.size() - 2, 2, "/.") == 0) {
            p.resize(p.size() - 2);
            if (p.empty()) return std::nullopt;
            continue;
        }
        break;
    }
    const auto slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.empty() || name == "..") return std::nullopt;
    return name;
}

}  // namespace

std::optional<std::string> file_name_of(const std::filesystem::path& path) {
    auto name = last_component(path);
    if (!name) return std::nullopt;
    return sanitize_utf8(*name);
}

std::optional<std::string> extension_of(const std::filesystem::path& path) {
    auto name = last_component(path);
    if (!name) return std::nullopt;
    const auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return sanitize_utf8(name->substr(dot + 1));
}

}  // namespace kestrin
