// hash_file, classification by extension and the path helpers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "audit/db/entries.hpp"
#include "audit/hash/hash.hpp"
#include "base/file_names.hpp"
#include "base/sha256.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

// Checks the hashing of files, the sorting of extensions into file types and the splitting of
// paths, with no database involved. Digests are compared with those of the sha256sum program, so a
// mistake in the project's own SHA-256 can't confirm itself. The other tests are mostly tables of
// inputs whose edge cases fix the rules.
TEST(HashFile, MatchesAnIndependentDigestForSeveralSizes) {
    test::TempDir dir;
    // The sizes straddle 64 KiB by one byte each way, where reading in blocks could drop or repeat
    // a byte, and include the empty file.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                             std::size_t{65537}, std::size_t{1'000'003}}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
        const auto path = dir / ("f" + std::to_string(size));
        test::write_file(path, bytes);
        auto r = test::run_process({"sha256sum", path.string()});
        // sha256sum prints 64 hex digits, then the file name.
        EXPECT_EQ(hash_file(path), r.out.substr(0, 64)) << size;
    }
}

TEST(HashFile, RefusesAnythingButARegularFile) {
    test::TempDir dir;
    const auto fifo = dir / "x.mp3";
    // Opening a FIFO for reading normally blocks until a writer comes, so hash_file has to refuse
    // it without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& p : {fifo, dir / "missing.png", dir.path()}) {
        try {
            hash_file(p);
            FAIL() << p;
        } catch (const AppError& e) {
            EXPECT_EQ(e.display(), "file not found: " + p.string());
        }
    }
    // A link to a regular file is followed.
    test::write_file(dir / "real.png", "abc");
    std::filesystem::create_symlink(dir / "real.png", dir / "link.png");
    EXPECT_EQ(hash_file(dir / "link.png"), sha256_hex("abc"));
}

TEST(FileTypes, ExtensionsClassifyCaseInsensitively) {
    struct Case {
        const char* ext;
        FileType type;
    };
    // The extension isn't trimmed: "jpg " with its space is Other.
    const Case cases[] = {
        {"jpg", FileType::Image}, {"JPEG", FileType::Image}, {"Png", FileType::Image}, {"heic", FileType::Image},
        {"avif", FileType::Image}, {"mp3", FileType::Audio}, {"OPUS", FileType::Audio}, {"m4a", FileType::Audio},
        {"mkv", FileType::Video}, {"M4V", FileType::Video}, {"webm", FileType::Video}, {"txt", FileType::Other},
        {"", FileType::Other}, {"jpg ", FileType::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(file_type_from_extension(c.ext), c.type) << c.ext;
}

TEST(PathHelpers, LastComponentAndExtension) {
    struct Case {
        const char* path;
        std::optional<std::string> name, ext;
    };
    // A final dot gives an empty extension, while a leading dot alone gives none. A last "." is
    // skipped to reach b.png, but ".." has no name.
    const Case cases[] = {
        {"/a/b/photo.JPG", "photo.JPG", "JPG"},
        {"archive.tar.gz", "archive.tar.gz", "gz"},
        {"/a/.hidden", ".hidden", std::nullopt},
        {"/a/noext", "noext", std::nullopt},
        {"/a/trailing.", "trailing.", ""},
        {"/a/dir/", "dir", std::nullopt},
        {"/a/b.png/.", "b.png", "png"},
        {"/", std::nullopt, std::nullopt},
        {"/a/..", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_name_of(c.path), c.name) << c.path;
        EXPECT_EQ(extension_of(c.path), c.ext) << c.path;
    }
    // The byte 0xff can't occur in UTF-8 and comes back as U+FFFD, encoded EF BF BD.
    EXPECT_EQ(file_name_of("/x/bad\xff.png"), "bad\xEF\xBF\xBD.png");
}

}  // namespace
}  // namespace kestrin
