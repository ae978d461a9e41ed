// Dialog filters match an extension in any case (checked with the C library's fnmatch).

#include <gtest/gtest.h>

#include <fnmatch.h>

#include "platform/webview/file_filter.hpp"

namespace kestrin::webview {
namespace {

// Checks the glob that extension_pattern builds from a file extension, first as text and then by
// matching real names with fnmatch. Letters become two-case brackets and digits stay as they are.
TEST(FileFilter, ExtensionsMatchInAnyCase) {
    EXPECT_EQ(extension_pattern("jpg"), "*.[jJ][pP][gG]");
    // The star gives a bare * and not *.*, so names without a dot match too.
    EXPECT_EQ(extension_pattern("*"), "*");
    struct Case {
        const char* ext;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"jpg", "Holiday Photo.JPG", true}, {"jpg", "a.jpg", true},   {"jpg", "a.Jpg", true},
        {"jpg", "a.jpeg", false},           {"jpg", "ajpg", false},   {"jpg", "a.jpg.txt", false},
        {"mp3", "song.MP3", true},          {"mp3", "song.mp4", false}, {"tar.gz", "x.TAR.GZ", true},
        {"m4a", "voice.M4A", true},         {"*", "anything", true},
    };
    for (const auto& c : cases) {
        const auto pattern = extension_pattern(c.ext);
        ASSERT_TRUE(pattern) << c.ext;
        EXPECT_EQ(fnmatch(pattern->c_str(), c.name, 0) == 0, c.matches) << *pattern << " " << c.name;
    }
    // Glob characters, a slash, a space or an empty text yield no pattern at all.
    for (const char* bad : {"", "[ab]", "j?g", "a/b", "j*", "jp g"}) EXPECT_FALSE(extension_pattern(bad)) << bad;
}

}  // namespace
}  // namespace kestrin::webview
