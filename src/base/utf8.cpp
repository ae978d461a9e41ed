/*
 * Decodes, counts and repairs UTF-8. utf8_scalar_at strictly decodes one sequence; sanitize_utf8
 * walks a text with it, copying what decodes and replacing what does not.
 */
#include "base/utf8.hpp"

namespace kestrin {

// at must lie below s.size(); length is set only on success.
std::optional<char32_t> utf8_scalar_at(std::string_view s, std::size_t at, std::size_t& length) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (c < 0x80) {
        length = 1;
        return c;
    }
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    // min is the smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
    if (len == 0 || at + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[at + k]);
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    length = len;
    return cp;
}

std::size_t utf8_scalar_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string sanitize_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        if (utf8_scalar_at(s, i, len)) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Passing over a single byte keeps a valid character that follows a bad lead byte.
            ++i;
        }
    }
    return out;
}

}  // namespace kestrin
