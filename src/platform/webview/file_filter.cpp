/*
 * Builds a case-insensitive glob one character at a time; a single unusable character voids the
 * whole extension. The ASCII helpers keep the result independent of the locale.
 */
#include "platform/webview/file_filter.hpp"

namespace kestrin::webview {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<std::string> extension_pattern(const std::string& ext) {
    if (ext == "*") return std::string("*");
    if (ext.empty()) return std::nullopt;
    std::string out = "*.";
    // "mp4" and "MP4" both give "*.[mM][pP]4"; an inner dot is kept, so "tar.gz" works too.
    for (char c : ext) {
        if (is_ascii_alpha(c)) {
            out += '[';
            out += lower(c);
            out += upper(c);
            out += ']';
        } else if (is_ascii_digit(c) || c == '.' || c == '+' || c == '-' || c == '_') {
            out += c;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace kestrin::webview
