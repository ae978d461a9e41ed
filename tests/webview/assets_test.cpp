// Serving the embedded front end: lookup, path rules, fallbacks, content types, bad streams.

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/webview/assets.hpp"

namespace kestrin::webview {
namespace {

std::vector<unsigned char> compress(const std::string& data) {
    // The encoder needs the capacity up front: size goes in as the room available and comes back
    // as the bytes written, to which the vector is then cut.
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                      reinterpret_cast<const uint8_t*>(data.data()), &size, out.data()));
    out.resize(size);
    return out;
}

using Files = std::map<std::string, std::string>;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a png";
const std::string kWoff2 = "wOF2\x00\x01\x00\x00 font";

// A small store: every file one brotli stream, except "/broken.js", whose stream is cut short.
class Store {
public:
    // Compresses the files, adds the damaged one if wanted, and only then builds the table. The
    // table entries hold raw pointers into streams_, so the streams must stay in place for as long
    // as the store is used.
    explicit Store(std::map<std::string, std::string> files, bool with_broken = true) {
        for (const auto& [path, data] : files) {
            paths_.push_back(path);
            streams_.push_back(compress(data));
        }
        if (with_broken) {
            // Half of a valid stream starts well but never reaches its end, so decoding it has to
            // fail.
            auto s = compress(std::string(5000, 'x') + "tail");
            s.resize(s.size() / 2);
            paths_.push_back("/broken.js");
            streams_.push_back(s);
        }
        // AssetStore refuses a table out of order, and "/broken.js" was appended after names such
        // as "/index.html". Sorting indexes instead of the paths keeps each path paired with its
        // stream.
        std::vector<std::size_t> order(paths_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return paths_[a] < paths_[b]; });
        for (auto i : order) table_.push_back({paths_[i], streams_[i].data(), streams_[i].size()});
        store_ = std::make_unique<AssetStore>(table_);
    }
    // Lets a test write *store where an AssetStore is expected; the reference is valid only while
    // this Store lives.
    const AssetStore& operator*() const { return *store_; }

private:
    std::vector<std::string> paths_;
    std::vector<std::vector<unsigned char>> streams_;
    std::vector<EmbeddedAsset> table_;
    std::unique_ptr<AssetStore> store_;
};

const std::string kIndex = "<!doctype html><title>index</title><div id=root></div>";

// Builds a new map on each call, so a test can look up expected contents without sharing state
// with the store. The odd names are there for percent-decoding, replacement characters and a
// literal percent sign.
std::map<std::string, std::string> front_end_files() {
    return {
        {"/index.html", kIndex},
        {"/favicon.png", kPng},
        {"/assets/index-AbC_12-x.js", "console.log(1)"},
        {"/assets/index-Zz9.css", "body{}"},
        {"/assets/inter-latin-400-normal-C38fXH4l.woff2", kWoff2},
        {"/assets/lazy.mjs", "export {}"},
        {"/img/logo.svg", kPng},  // an SVG path is typed by its extension, whatever it holds
        {"/assets/blob.bin", kPng},
        {"/licences.html", "<p>licences</p>"},
        {"/guide/index.html", "<p>guide</p>"},
        {"/data.json", "{}"},
        {"/app.ico", "ico"},
        {"/notes.txt", "notes"},
        {"/readme.md", "# readme"},
        {"/secret.txt", "secret"},
        {"/a b/\xC3\xBC#1.txt", "umlaut"},
        {"/\xEF\xBF\xBD.txt", "replacement"},
        {"/100%.txt", "percent"},
    };
}

TEST(AssetServing, RequestPathsFindTheirFilesWithFallbacksAndTypes) {
    Store store(front_end_files());
    struct Case {
        const char* request;
        const char* asset;
        const char* mime;
    };
    // Each row gives a request, the file whose bytes must come back, and the type. The type
    // follows the requested path even when a fallback is served: "/assets/index-Missing.js"
    // returns the index document as text/javascript. For "/assets/blob.bin" the extension settles
    // nothing, and the PNG signature in the content leads to image/png.
    const Case cases[] = {
        {"/", "/index.html", "text/html"},
        {"", "/index.html", "text/html"},
        {"/index.html", "/index.html", "text/html"},
        {"/index.html/", "/index.html", "text/html"},
        {"/assets/index-AbC_12-x.js", "/assets/index-AbC_12-x.js", "text/javascript"},
        {"/assets/index-AbC_12-x.js/", "/assets/index-AbC_12-x.js", "text/javascript"},
        {"/assets/index%2DAbC_12-x.js", "/assets/index-AbC_12-x.js", "text/javascript"},
        {"//assets//index-Zz9.css", "/assets/index-Zz9.css", "text/css"},
        {"/assets/lazy.mjs", "/assets/lazy.mjs", "text/javascript"},
        {"/favicon.png", "/favicon.png", "image/png"},
        {"/assets/inter-latin-400-normal-C38fXH4l.woff2", "/assets/inter-latin-400-normal-C38fXH4l.woff2",
         "application/font-woff"},
        {"/img/logo.svg", "/img/logo.svg", "image/svg+xml"},
        {"/assets/blob.bin", "/assets/blob.bin", "image/png"},
        {"/data.json", "/data.json", "application/json"},
        {"/app.ico", "/app.ico", "image/vnd.microsoft.icon"},
        {"/notes.txt", "/notes.txt", "text/plain"},
        {"/readme.md", "/readme.md", "text/html"},
        {"/a%20b/%C3%BC%231.txt", "/a b/\xC3\xBC#1.txt", "text/plain"},
        {"/%FF.txt", "/\xEF\xBF\xBD.txt", "text/plain"},  // bytes that are not UTF-8 become U+FFFD
        {"/100%.txt", "/100%.txt", "text/plain"},        // a "%" without two hex digits stays
        // Fallbacks: + ".html", + "/index.html", then the index document.
        {"/licences", "/licences.html", "text/html"},
        {"/guide", "/guide/index.html", "text/html"},
        {"/guide/", "/guide/index.html", "text/html"},
        {"/settings/general", "/index.html", "text/html"},
        {"/assets/index-Missing.js", "/index.html", "text/javascript"},
        // "." and ".." are not resolved: they never reach another file.
        {"/assets/../secret.txt", "/index.html", "text/plain"},
        {"/assets/%2e%2e/secret.txt", "/index.html", "text/plain"},
        {"/./notes.txt", "/index.html", "text/plain"},
        {"/Index.html", "/index.html", "text/html"},  // no case-insensitive match
        // A stream that does not decode counts as missing.
        {"/broken.js", "/index.html", "text/javascript"},
    };
    for (const auto& c : cases) {
        // Adds the request to any failure message below, since all rows share the same checks.
        SCOPED_TRACE(c.request);
        auto served = serve_request(*store, c.request);
        // The streamed part is evaluated only on failure, when the variant does hold the error
        // string; on success std::get would throw.
        ASSERT_TRUE(std::holds_alternative<ServedAsset>(served)) << std::get<std::string>(served);
        const auto& a = std::get<ServedAsset>(served);
        EXPECT_EQ(a.asset_path, c.asset);
        EXPECT_EQ(a.mime, c.mime);
        // The value is copied out, because the map it comes from is a temporary that is gone after
        // this statement.
        const auto expected = front_end_files().at(c.asset);
        EXPECT_EQ(std::string(a.body.begin(), a.body.end()), expected);
    }
}

TEST(AssetServing, MissingEverywhereIsAnErrorNamingTheRequest) {
    // This store still contains "/broken.js", but no index document, so the last fallback fails
    // too.
    Store no_index(Files{{"/app.js", "x"}});
    auto served = serve_request(*no_index, "/nowhere%20here");
    ASSERT_TRUE(std::holds_alternative<std::string>(served));
    // The error quotes the request as it was sent, with %20 left undecoded.
    EXPECT_EQ(std::get<std::string>(served), "asset not found: /nowhere%20here");

    // A corrupt index document leaves nothing to fall back on.
    Store corrupt(Files{{"/app.js", "x"}});
    // The copied entries still point to streams owned by corrupt, which therefore has to outlive
    // with_bad_index.
    std::vector<EmbeddedAsset> table(corrupt.operator*().entries().begin(), corrupt.operator*().entries().end());
    const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
    // "/index.html" sorts after "/app.js" and "/broken.js", so appending keeps the table in the
    // order AssetStore requires.
    table.push_back({"/index.html", junk, sizeof junk});
    AssetStore with_bad_index(table);
    EXPECT_EQ(std::get<std::string>(serve_request(with_bad_index, "/")), "asset not found: /");
    // One undecodable entry does not affect the others: the table is accepted and "/app.js" is
    // still served.
    ASSERT_TRUE(std::holds_alternative<ServedAsset>(serve_request(with_bad_index, "/app.js")));
}

TEST(AssetServing, HtmlIsServedAsTextWithInvalidBytesReplaced) {
    // A lone E9 byte is not valid UTF-8. In the HTML file it must come back as U+FFFD, three bytes
    // long, while the same byte in the .bin file must pass through unchanged.
    Store store(Files{{"/index.html", "<p>caf\xE9</p>"}, {"/raw.bin", "caf\xE9"}});
    auto html = std::get<ServedAsset>(serve_request(*store, "/"));
    EXPECT_EQ(std::string(html.body.begin(), html.body.end()), "<p>caf\xEF\xBF\xBD</p>");
    auto raw = std::get<ServedAsset>(serve_request(*store, "/raw.bin"));
    EXPECT_EQ(std::string(raw.body.begin(), raw.body.end()), "caf\xE9");
}

TEST(AssetServing, AssetPathRules) {
    // These cases cover the path rewriting alone, without any lookup or fallback. "/%61%2Fb"
    // becomes "/a/b" because %61 is "a" and %2F is a slash; "/x%2" and "/x%zz" lack two hex digits
    // and stay as they are. The %00 case needs an explicit length of 2, since a plain literal
    // would end at the zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", "/index.html"},  {"/", "/index.html"},     {"//", "/index.html"},   {"a/b", "/a/b"},
        {"/a/b/", "/a/b"},    {"/a//b", "/a/b"},        {"/a/./b", "/a/./b"},    {"/a/../b", "/a/../b"},
        {"/%61%2Fb", "/a/b"}, {"/x%2", "/x%2"},         {"/x%zz", "/x%zz"},      {"/%00", std::string("/\0", 2)},
    };
    for (const auto& [request, expected] : cases) EXPECT_EQ(asset_path_for_request(request), expected) << request;
}

TEST(AssetStoreTable, RefusesAnUnsortedOrDuplicatedTable) {
    const unsigned char d[] = {0};
    // The order must be strictly ascending: a reversed pair is refused here, and two equal paths
    // below.
    const EmbeddedAsset unsorted[] = {{"/b", d, 1}, {"/a", d, 1}};
    EXPECT_THROW(AssetStore{unsorted}, std::invalid_argument);
    const EmbeddedAsset twice[] = {{"/a", d, 1}, {"/a", d, 1}};
    EXPECT_THROW(AssetStore{twice}, std::invalid_argument);
}

TEST(BrotliDecode, DecodesWholeStreamsOnly) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string big(3 * 1024 * 1024, '\0');
    for (auto& c : big) c = static_cast<char>(rng() % 16);  // compresses far, so the buffer must grow
    const auto stream = compress(big);
    auto decoded = brotli_decode(stream.data(), stream.size());
    // This has to be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), big);

    // Compressing nothing still yields a stream of some bytes. Its result is a present but empty
    // vector, unlike the absent result for a null pointer with length 0 below.
    const auto empty = compress("");
    ASSERT_TRUE(brotli_decode(empty.data(), empty.size()));
    EXPECT_TRUE(brotli_decode(empty.data(), empty.size())->empty());

    // Missing a single final byte is enough to reject the stream, even though nearly all of its
    // data could be decoded.
    EXPECT_FALSE(brotli_decode(stream.data(), stream.size() - 1)) << "truncated";
    EXPECT_FALSE(brotli_decode(nullptr, 0)) << "no stream at all";
    // The stream itself is intact here; one extra byte behind it must make the whole input fail.
    auto trailing = stream;
    trailing.push_back(0);
    EXPECT_FALSE(brotli_decode(trailing.data(), trailing.size())) << "bytes after the end";
}

}  // namespace
}  // namespace kestrin::webview
