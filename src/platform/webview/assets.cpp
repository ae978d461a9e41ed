// The embedded front end: finding a request's file, decompressing it and its content type.

#include "platform/webview/assets.hpp"

#include <algorithm>
#include <stdexcept>

#include <brotli/decode.h>

#include "base/encoding.hpp"
#include "base/utf8.hpp"

namespace kestrin::webview {

namespace {

// "%XX" becomes its byte; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text: "%41" gives hi 4 and lo 1, so byte 65, "A", while
        // a final "%4" is copied as it stands. Output is not scanned again, so "%2541" ends as
        // "%41".
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_digit_value(s[i + 1]), lo = hex_digit_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Only the last path part counts: "/v1.2/app" has no extension and "/app.min.js" gives "js". The
// result is a view into the argument, which must outlive it.
std::string_view last_extension(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return name.substr(dot + 1);
}

// The size test comes first because std::equal reads magic.size() bytes of the body unchecked. The
// cast matters where char is signed: 0x89 would otherwise compare as a negative number and not
// match.
bool starts_with_bytes(std::span<const unsigned char> body, std::string_view magic) {
    return body.size() >= magic.size() && std::equal(magic.begin(), magic.end(), body.begin(),
                                                     [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// Step one of serving: one trailing "/" removed, then percent-decoded.
std::string decoded_request_path(std::string_view request_path) {
    std::string_view p = request_path;
    // The slash goes before decoding, so a trailing "%2F" is not removed here and turns into a "/"
    // afterwards.
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    return sanitize_utf8(percent_decode(p));
}

}  // namespace

// Strict "<" between neighbours refuses duplicates as well as disorder, since find relies on the
// order for its binary search. Only the span is kept, so the table must outlive the store and its
// copies.
AssetStore::AssetStore(std::span<const EmbeddedAsset> table) : table_(table) {
    for (std::size_t i = 1; i < table_.size(); ++i)
        if (!(table_[i - 1].path < table_[i].path))
            throw std::invalid_argument("asset table is not sorted by path: " + std::string(table_[i].path));
}

const EmbeddedAsset* AssetStore::find(std::string_view path) const {
    auto it = std::lower_bound(table_.begin(), table_.end(), path,
                               [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
    // lower_bound stops at the first path not less than the one sought, which may be a later
    // neighbour or the end, so equality is still to be checked.
    if (it == table_.end() || it->path != path) return nullptr;
    return &*it;
}

std::optional<std::vector<unsigned char>> AssetStore::get(std::string_view path) const {
    const EmbeddedAsset* a = find(path);
    if (a == nullptr) return std::nullopt;
    return brotli_decode(a->data, a->size);
}

std::optional<std::vector<unsigned char>> brotli_decode(const unsigned char* data, std::size_t size) {
    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (st == nullptr) throw std::bad_alloc();
    // At least 64 bytes, because doubling an empty buffer would never make room.
    std::vector<unsigned char> out(std::max<std::size_t>(size, 64));
    std::size_t avail_in = size;
    const uint8_t* next_in = data;
    std::size_t total = 0;
    BrotliDecoderResult r;
    for (;;) {
        // The decoder keeps total as the count of all bytes written so far. Room and write pointer
        // are worked out anew each round, since resize may have moved the buffer.
        std::size_t avail_out = out.size() - total;
        uint8_t* next_out = out.data() + total;
        r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, &total);
        // The whole input is given at once, so a request for more input means a truncated stream;
        // it leaves the loop like an error and ends in nullopt.
        if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
        out.resize(out.size() * 2);
    }
    BrotliDecoderDestroyInstance(st);
    // Trailing bytes after the end of the stream make it invalid too.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    out.resize(total);
    return out;
}

std::string asset_path_for_request(std::string_view request_path) {
    const std::string decoded = decoded_request_path(request_path);
    std::string_view rest = decoded;
    if (rest.empty()) return "/index.html";
    if (rest.front() == '/') rest.remove_prefix(1);
    std::string out;
    std::size_t start = 0;
    // For "/a//b" rest is "a//b": the parts are "a", an empty one that is skipped, and "b", giving
    // "/a/b". At the last part end is rest.size(), so start passes it and the loop ends.
    while (start <= rest.size()) {
        auto end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        if (end > start) {
            out += '/';
            out.append(rest.substr(start, end - start));
        }
        start = end + 1;
    }
    return out.empty() ? "/index.html" : out;
}

std::string content_type_for(std::string_view request_path, std::span<const unsigned char> body) {
    const std::string_view ext = last_extension(request_path);
    // Leading bytes win over the extension, so a PNG requested as "x.ico" is image/png. A request
    // for svg goes by its extension alone.
    if (ext != "svg") {
        if (starts_with_bytes(body, "\x89PNG\r\n\x1a\n")) return "image/png";
        if (starts_with_bytes(body, "wOF2")) return "application/font-woff";
    }
    if (ext == "html") return "text/html";
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "css") return "text/css";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "json") return "application/json";
    if (ext == "ico") return "image/vnd.microsoft.icon";
    if (ext == "txt") return "text/plain";
    return "text/html";
}

std::variant<ServedAsset, std::string> serve_request(const AssetStore& store, std::string_view request_path) {
    const std::string base = asset_path_for_request(request_path);
    const std::string candidates[] = {base, base + ".html", base + "/index.html", "/index.html"};
    for (const auto& c : candidates) {
        auto body = store.get(c);
        // An entry that does not decode counts as missing, and the next candidate is tried.
        if (!body) continue;
        ServedAsset out;
        out.asset_path = c;
        // The type follows the requested path, not the entry that answered: "/about" served from
        // "/about.html" has no extension and gets the text/html default.
        out.mime = content_type_for(decoded_request_path(request_path), *body);
        if (c.size() >= 5 && c.compare(c.size() - 5, 5, ".html") == 0) {
            // HTML alone is passed through the UTF-8 clean-up; other bodies go out byte for byte,
            // as binary data must.
            const std::string text = sanitize_utf8(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
            out.body.assign(text.begin(), text.end());
        } else {
            out.body = std::move(*body);
        }
        return out;
    }
    return "asset not found: " + std::string(request_path);
}

}  // namespace kestrin::webview
