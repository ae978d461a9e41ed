#pragma once
// The embedded front end: a read-only table of files, each one brotli stream, and the rules
// by which the webview's requests are answered from it.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrin::webview {

struct EmbeddedAsset {
    std::string_view path;  // "/index.html", "/assets/index-abc.js"
    const unsigned char* data;
    std::size_t size;
};

class AssetStore {
public:
    // The table must be sorted by path with no duplicates (the build writes it so).
    explicit AssetStore(std::span<const EmbeddedAsset> table);

    // Exact lookup.
    const EmbeddedAsset* find(std::string_view path) const;
    // The decoded file; nullopt when the path is missing or its stream does not decode.
    std::optional<std::vector<unsigned char>> get(std::string_view path) const;
    std::span<const EmbeddedAsset> entries() const { return table_; }

private:
    std::span<const EmbeddedAsset> table_;
};

// Decodes one whole brotli stream; nullopt when it is not one complete valid stream.
std::optional<std::vector<unsigned char>> brotli_decode(const unsigned char* data, std::size_t size);

struct ServedAsset {
    std::string asset_path;  // the entry that answered
    std::string mime;
    std::vector<unsigned char> body;
};

// The asset path a request path maps to before fallbacks: one trailing "/" removed,
// percent-decoded, empty parts dropped, "." and ".." kept; "" gives "/index.html".
std::string asset_path_for_request(std::string_view request_path);

// The content type for a decoded file requested under request_path.
std::string content_type_for(std::string_view request_path, std::span<const unsigned char> body);

// Answers a request path: the exact asset, else the path + ".html", + "/index.html", else
// "/index.html". The error text is "asset not found: " and the requested path.
std::variant<ServedAsset, std::string> serve_request(const AssetStore& store, std::string_view request_path);

}  // namespace kestrin::webview
