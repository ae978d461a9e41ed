// Dropped URI lists become the real local paths.

#include <gtest/gtest.h>

#include <glib.h>

#include "platform/webview/drop_paths.hpp"

namespace kestrin::webview {
namespace {

// Passes one mixed URI list to paths_from_uri_list and compares the whole result, so order and
// omissions count too.
TEST(DropPaths, LocalFileUrisBecomeExactPaths) {
    const std::string host = std::string("file://") + g_get_host_name() + "/tmp/on-this-host";
    const auto paths = paths_from_uri_list({
        "file:///tmp/drop%20files/%C3%BCber%231.txt",
        "file:///tmp/100%25%20real.png",
        "file://localhost/tmp/local",
        host,
        "file://elsewhere.example/tmp/remote",
        "https://example.com/a.png",
        "file:///tmp/%FF.bin",
        "not a uri",
        "",
    });
    // Nine entries give five paths: the remote host, the web address, the plain text and the empty
    // entry vanish. The byte %FF is not valid UTF-8 and becomes U+FFFD, EF BF BD.
    const std::vector<std::string> expected = {
        "/tmp/drop files/\xC3\xBC" "ber#1.txt", "/tmp/100% real.png", "/tmp/local", "/tmp/on-this-host",
        "/tmp/\xEF\xBF\xBD.bin",
    };
    EXPECT_EQ(paths, expected);
}

}  // namespace
}  // namespace kestrin::webview
