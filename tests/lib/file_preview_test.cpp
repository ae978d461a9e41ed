// file_preview: which paths may be previewed, what a preview holds, and its cache.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/dispatch.hpp"
#include "lib/previews/preview_state.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The application's state and dispatch in this process, with its own database.
class PreviewTest : public ::testing::Test {
protected:
    TempDir data;
    TempDir files;
    std::shared_ptr<AppState> state = make_app_state(open_audit_db_in(data.path()));
    Dispatcher dispatcher{CommandTable::with_handlers(), CommandContext{state, nullptr}};

    Reply preview(const std::string& path) { return dispatcher.call("file_preview", {{"filePath", path}}); }
    Json preview_ok(const std::string& path) {
        auto r = preview(path);
        EXPECT_TRUE(r.ok) << r.value.dump();
        return r.value;
    }
    static Json nulls(std::uint64_t size) {
        return {{"sizeBytes", size}, {"width", nullptr}, {"height", nullptr}, {"thumbnail", nullptr}};
    }
};

TEST_F(PreviewTest, OnlyPathsScannedOrGrantedInThisRunOrRecordedArePreviewed) {
    const auto file = files / "clip.mp3";
    test::write_file(file, "ID3 a few bytes");
    const std::string path = file.string();
    auto refused = preview(path);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "file not found: " + path);

    auto scanned = dispatcher.call("scan_file", {{"filePath", path}});
    ASSERT_TRUE(scanned.ok) << scanned.value.dump();
    EXPECT_EQ(preview_ok(path), nulls(15));

    // A path granted without a log entry, as the guided flow does.
    test::write_file(files / "granted.wav", "RIFF");
    allow_preview_path(*state->previews, (files / "granted.wav").string());
    EXPECT_EQ(preview_ok((files / "granted.wav").string()), nulls(4));

    // In a later run only the log counts, and it compares the path text exactly.
    auto later = make_app_state(open_audit_db_in(data.path()));
    Dispatcher next{CommandTable::with_handlers(), CommandContext{later, nullptr}};
    const std::string other_spellings[] = {files.path().string() + "//clip.mp3", files.path().string() + "/./clip.mp3",
                                           files.path().string() + "/CLIP.mp3", (files / "granted.wav").string()};
    for (const auto& p : other_spellings) {
        SCOPED_TRACE(p);
        auto r = next.call("file_preview", {{"filePath", p}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, "file not found: " + p);
    }
    auto r = next.call("file_preview", {{"filePath", path}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    EXPECT_EQ(r.value, nulls(15));
}

TEST_F(PreviewTest, AGrantedPathThatIsNotARegularFileIsNotFound) {
    fs::create_directories(files / "folder");
    ASSERT_EQ(::mkfifo((files / "pipe.png").c_str(), 0600), 0);  // would block a reader
    const std::string paths[] = {(files / "missing.png").string(), (files / "folder").string(),
                                 (files / "pipe.png").string()};
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        allow_preview_path(*state->previews, p);
        auto r = preview(p);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, "file not found: " + p);
    }
}

TEST_F(PreviewTest, TheCacheIsEmptiedWhenItHoldsFourHundredPreviews) {
    auto cached = [&] {
        std::lock_guard<std::mutex> lock(state->previews->cache_mutex);
        return state->previews->thumbnail_cache.size();
    };
    for (int i = 0; i < 400; ++i) {
        const auto p = (files / ("f" + std::to_string(i) + ".txt")).string();
        test::write_file(p, "x");
        build_preview(*state->previews, p);
    }
    EXPECT_EQ(cached(), 400u);
    build_preview(*state->previews, (files / "f0.txt").string());  // a hit adds nothing
    EXPECT_EQ(cached(), 400u);
    test::write_file(files / "one more.txt", "y");
    build_preview(*state->previews, (files / "one more.txt").string());
    EXPECT_EQ(cached(), 1u);
}

}  // namespace
}  // namespace kestrin
