// File helpers: replacing a file whole, complete writes, and the regular-file open.

#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

TEST(ReplaceFileTest, ReplacesTheTargetAndLeavesNothingElse) {
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        TempDir d;
        test::write_file(d / "out.json", "old contents that are longer");
        EXPECT_EQ(platform::replace_file(d / "out.json", "new", sync), 0);
        EXPECT_EQ(test::read_file(d / "out.json"), "new");
        EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"out.json"});
    }
}

TEST(ReplaceFileTest, FailuresGiveTheErrnoAndRemoveTheTemporary) {
    TempDir d;
    EXPECT_EQ(platform::replace_file(d / "missing" / "out.json", "x", false), ENOENT);
    fs::create_directory(d / "taken");
    test::write_file(d / "taken" / "inside", "");
    EXPECT_NE(platform::replace_file(d / "taken", "x", true), 0);  // rename over a folder fails
    EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"taken"});
}

TEST(WriteAllTest, ReportsTheErrnoAndWritesAtTheOffset) {
    const platform::UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full);
    EXPECT_EQ(platform::write_all(full.get(), "x"), ENOSPC);

    TempDir d;
    platform::UniqueFd fd(::open((d / "f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    EXPECT_EQ(platform::write_all(fd.get(), "abcdef"), 0);
    EXPECT_EQ(platform::write_all_at(fd.get(), "XY", 2), 0);
    EXPECT_EQ(platform::write_all(fd.get(), "gh"), 0);  // the position is still at the end
    EXPECT_EQ(fd.close(), 0);
    EXPECT_EQ(test::read_file(d / "f"), "abXYefgh");
}

TEST(OpenRegularTest, OnlyRegularFilesAreOpenAndAFifoDoesNotBlock) {
    TempDir d;
    test::write_file(d / "file", "12345");
    fs::create_directory(d / "dir");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);

    const auto file = platform::open_regular_nonblocking(d / "file");
    EXPECT_EQ(file.error, 0);
    EXPECT_TRUE(file.fd);
    EXPECT_EQ(file.st.st_size, 5);

    const auto dir = platform::open_regular_nonblocking(d / "dir");
    EXPECT_EQ(dir.error, 0);
    EXPECT_FALSE(dir.fd);
    EXPECT_TRUE(S_ISDIR(dir.st.st_mode));

    const auto fifo = platform::open_regular_nonblocking(d / "fifo");
    EXPECT_EQ(fifo.error, 0);
    EXPECT_FALSE(fifo.fd);
    EXPECT_TRUE(S_ISFIFO(fifo.st.st_mode));

    EXPECT_EQ(platform::open_regular_nonblocking(d / "missing").error, ENOENT);
}

}  // namespace
}  // namespace kestrin
