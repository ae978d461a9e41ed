// File helpers: new files named only when complete, replacing a file whole, complete writes, the
// removal of temporary files left behind, the regular-file open, and the small opens, status and
// folder calls.

#include "platform/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <thread>

#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sorted because directory_iterator promises no order. Hidden files and dangling links are listed
// too, which the checks for leftover temporaries rely on.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// "out.txt", "out (2).txt", ... "out (4).txt".
std::optional<std::string> out_names(int n) {
    // The number starts at 0 for the plain name, and n = 1 gives "out (2).txt". At n = 4 there is
    // no further name, which ends the search and makes the caller report EEXIST.
    if (n == 0) return "out.txt";
    if (n < 4) return "out (" + std::to_string(n + 1) + ").txt";
    return std::nullopt;
}

// Looser than the form the cleanup accepts, which also requires 16 lower-case hex digits in the
// middle.
bool is_temporary(const std::string& name) { return name.starts_with(".kestrin-") && name.ends_with(".tmp"); }

TEST(StagedFileTest, IsHiddenWhileWrittenAndTakesTheFirstFreeNameWithoutReplacingOrFollowing) {
    struct Case {
        std::string taken_by;  // what is at out.txt already
        std::string expected;
    };
    // Whatever sits at out.txt counts as taken, a dangling link included, although a check that
    // follows links would call that name free.
    const Case cases[] = {
        {"", "out.txt"},
        {"file", "out (2).txt"},
        {"folder", "out (2).txt"},
        {"dangling link", "out (2).txt"},
        {"link to a file", "out (2).txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken_by);
        // Link targets lie in a second folder, so a file written through a link would show there
        // and would not disturb the listing of the first.
        TempDir d, elsewhere;
        if (c.taken_by == "file") test::write_file(d / "out.txt", "earlier");
        if (c.taken_by == "folder") fs::create_directory(d / "out.txt");
        if (c.taken_by == "dangling link") fs::create_symlink(elsewhere / "missing", d / "out.txt");
        if (c.taken_by == "link to a file") {
            test::write_file(elsewhere / "target", "earlier");
            fs::create_symlink(elsewhere / "target", d / "out.txt");
        }
        const auto before = names_in(d.path());

        platform::StagedFile f;
        ASSERT_EQ(f.create(d.path(), 0644), 0);
        ASSERT_EQ(platform::write_all(f.fd(), "complete"), 0);
        // Until it is placed the only new name is the hidden temporary one.
        auto during = names_in(d.path());
        // An assertion and not an expectation, because the later checks mean nothing if the file
        // has already appeared under its final name or not at all.
        ASSERT_EQ(during.size(), before.size() + 1);
        // The temporary must be in the target folder because a hard link cannot cross file
        // systems.
        EXPECT_EQ(f.temp_path().parent_path(), d.path());
        EXPECT_TRUE(is_temporary(f.temp_path().filename().string())) << f.temp_path();

        fs::path placed;
        // Asks out_names for 0, 1 and so on until a name is free. With out.txt taken, the second
        // try gives "out (2).txt".
        ASSERT_EQ(f.link_at_free_name(out_names, placed), 0);
        EXPECT_EQ(placed, d / c.expected);
        EXPECT_EQ(test::read_file(placed), "complete");
        // The listing must be the earlier one plus the new name. The temporary has to be gone
        // already, although the StagedFile is still in scope.
        auto after = before;
        after.push_back(c.expected);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(names_in(d.path()), after);
        if (c.taken_by == "file" || c.taken_by == "link to a file") {
            EXPECT_EQ(test::read_file(d / "out.txt"), "earlier");
        }
        if (c.taken_by == "dangling link") {
            // The link is unchanged and its target was not created, so the write neither replaced
            // nor followed it.
            EXPECT_EQ(fs::read_symlink(d / "out.txt"), elsewhere / "missing");
            EXPECT_FALSE(fs::exists(elsewhere / "missing"));
        }
    }
}

TEST(StagedFileTest, EveryNameTakenOrNeverPlacedLeavesNoTemporary) {
    TempDir d;
    // Takes all four names. Dereferencing is valid here because out_names has a value for 0 to 3.
    for (int n = 0; n < 4; ++n) test::write_file(d / *out_names(n), "earlier");
    const auto before = names_in(d.path());
    {
        // The inner scopes matter: the destructor removes a temporary that was never placed, and
        // it has to run before the folder is listed again.
        platform::StagedFile f;
        ASSERT_EQ(f.create(d.path(), 0644), 0);
        fs::path placed;
        // A failed placement leaves the file unplaced, so its cleanup falls to the destructor just
        // as for the abandoned file in the next block.
        EXPECT_EQ(f.link_at_free_name(out_names, placed), EEXIST);
    }
    {
        platform::StagedFile f;
        ASSERT_EQ(f.create(d.path(), 0644), 0);
        ASSERT_EQ(platform::write_all(f.fd(), "abandoned"), 0);
    }
    EXPECT_EQ(names_in(d.path()), before);
    platform::StagedFile f;
    EXPECT_EQ(f.create(d / "missing", 0644), ENOENT);
}

// There are as many writers as names, so each must succeed. If finding a free name and taking it
// were separate steps, two threads could choose the same one.
TEST(StagedFileTest, WritersAtOnceEachGetANameOfTheirOwn) {
    TempDir d;
    // Sized before the threads start, so each thread writes only its own elements and no lock is
    // needed. The results begin at -1, which no successful call returns.
    std::vector<fs::path> placed(4);
    std::vector<int> results(placed.size(), -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < placed.size(); ++i)
        threads.emplace_back([&, i] {
            results[i] = platform::write_new_file(d.path(), "writer " + std::to_string(i), out_names, placed[i]);
        });
    for (auto& t : threads) t.join();
    std::set<fs::path> distinct;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(results[i], 0);
        // Ties the returned path to the writer's own text, so two writers given each other's names
        // would be noticed.
        EXPECT_EQ(test::read_file(placed[i]), "writer " + std::to_string(i));
        distinct.insert(placed[i]);
    }
    EXPECT_EQ(distinct.size(), placed.size());
    // A space sorts before a dot, which is why "out.txt" comes last.
    EXPECT_EQ(names_in(d.path()), (std::vector<std::string>{"out (2).txt", "out (3).txt", "out (4).txt", "out.txt"}));
    fs::path fifth;
    EXPECT_EQ(platform::write_new_file(d.path(), "x", out_names, fifth), EEXIST);
}

TEST(StaleTemporariesTest, AKilledWriterLeavesOnlyATemporaryThatIsRemovedLater) {
    TempDir d;
    // A separate process is needed because SIGKILL ends it without running destructors, which is
    // the only way to leave a temporary behind here.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::StagedFile f;
        // _exit is used and not a return, so the child never runs the parent's test teardown or
        // the destructor of TempDir, which it inherited. Code 1 tells a failed setup from the
        // intended kill.
        if (f.create(d.path(), 0644) != 0) ::_exit(1);
        if (platform::write_all(f.fd(), std::string(1 << 20, 'x')) != 0) ::_exit(1);
        ::kill(::getpid(), SIGKILL);  // before the file is placed
        ::_exit(1);
    }
    int status = 0;
    // The child must be gone before the cleanup runs, since a temporary still held by a writer is
    // kept.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const auto left = names_in(d.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(is_temporary(left[0])) << left[0];
    // The return value is the number of files removed.
    EXPECT_EQ(platform::remove_stale_temporaries(d.path()), 1);
    EXPECT_TRUE(names_in(d.path()).empty());
}

TEST(StaleTemporariesTest, OnlyFilesOfTheOwnNameFormThatNoWriterHoldsAreRemoved) {
    TempDir d, elsewhere;
    // The exact form: the prefix, 16 lower-case hex digits and the suffix.
    const std::string leftover = ".kestrin-0123456789abcdef.tmp";
    test::write_file(d / leftover, "partial");
    // Names that are not of the form, and entries that are not regular files, stay.
    const std::vector<std::string> kept_files = {
        ".kestrin-0123456789abcde.tmp",  ".kestrin-0123456789ABCDEF.tmp", "kestrin-0123456789abcdef.tmp",
        ".kestrin-0123456789abcdef.tmp~", ".kestrin-0123456789abcdeg.tmp", "photo.jpg"};
    // Each of these misses the form in one way: 15 digits, capitals, no leading dot, a trailing
    // tilde, the letter g. The last one is an ordinary file.
    for (const auto& name : kept_files) test::write_file(d / name, "not ours");
    // The name has the right form, but the entry is a folder. The link below has such a name as
    // well, and neither it nor its target may be touched.
    fs::create_directory(d / ".kestrin-00000000000000aa.tmp");
    test::write_file(elsewhere / "target", "linked");
    fs::create_symlink(elsewhere / "target", d / ".kestrin-00000000000000bb.tmp");
    // A file still being written, here or by another process, is held and stays.
    platform::StagedFile live;
    // The writer is in the same process as the cleanup, so its hold must count there as well.
    // Classic POSIX record locks would not do, as they never conflict within one process.
    ASSERT_EQ(live.create(d.path(), 0644), 0);
    const std::string live_name = live.temp_path().filename().string();

    EXPECT_EQ(platform::remove_stale_temporaries(d.path()), 1);
    std::vector<std::string> expected = kept_files;
    expected.insert(expected.end(), {".kestrin-00000000000000aa.tmp", ".kestrin-00000000000000bb.tmp", live_name});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(d.path()), expected);
    EXPECT_EQ(test::read_file(elsewhere / "target"), "linked");

    // The live file is still usable after the cleanup: it can be written and then placed under its
    // final name.
    ASSERT_EQ(platform::write_all(live.fd(), "done"), 0);
    fs::path placed;
    ASSERT_EQ(live.link_at_free_name(out_names, placed), 0);
    EXPECT_EQ(test::read_file(placed), "done");
    // A missing folder has nothing to remove and is not reported as an error.
    EXPECT_EQ(platform::remove_stale_temporaries(d / "missing"), 0);
}

TEST(ReplaceFileTest, ReplacesTheTargetAndLeavesNothingElse) {
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        TempDir d;
        // Longer than the new text on purpose: overwriting in place without truncation would leave
        // "new contents that are longer".
        test::write_file(d / "out.json", "old contents that are longer");
        EXPECT_EQ(platform::replace_file(d / "out.json", "new", sync), 0);
        EXPECT_EQ(test::read_file(d / "out.json"), "new");
        EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"out.json"});
    }
}

TEST(ReplaceFileTest, FailuresGiveTheErrnoAndRemoveTheTemporary) {
    TempDir d;
    // The temporary belongs beside the target, so a missing parent folder already fails at its
    // creation.
    EXPECT_EQ(platform::replace_file(d / "missing" / "out.json", "x", false), ENOENT);
    fs::create_directory(d / "taken");
    test::write_file(d / "taken" / "inside", "");
    // Unlike the missing folder, this fails only at the last step, when the temporary is already
    // written, so the listing below shows that it is removed again.
    EXPECT_NE(platform::replace_file(d / "taken", "x", true), 0);  // rename over a folder fails
    EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"taken"});
}

TEST(WriteAllTest, ReportsTheErrnoAndWritesAtTheOffset) {
    // Linux fails every write to this device with ENOSPC, which gives a full disk without filling
    // one.
    const platform::UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full);
    EXPECT_EQ(platform::write_all(full.get(), "x"), ENOSPC);

    TempDir d;
    platform::UniqueFd fd(::open((d / "f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    EXPECT_EQ(platform::write_all(fd.get(), "abcdef"), 0);
    // "abcdef" becomes "abXYef". The positioned write does not move the file position, so "gh"
    // follows at 6 and the result is "abXYefgh".
    EXPECT_EQ(platform::write_all_at(fd.get(), "XY", 2), 0);
    EXPECT_EQ(platform::write_all(fd.get(), "gh"), 0);  // the position is still at the end
    EXPECT_EQ(fd.close(), 0);
    EXPECT_EQ(test::read_file(d / "f"), "abXYefgh");
}

TEST(OpenRegularTest, OnlyRegularFilesAreOpenAndAFifoDoesNotBlock) {
    TempDir d;
    test::write_file(d / "file", "12345");
    fs::create_directory(d / "dir");
    // The FIFO has no writer, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);

    const auto file = platform::open_regular_nonblocking(d / "file");
    EXPECT_EQ(file.error, 0);
    EXPECT_TRUE(file.fd);
    EXPECT_EQ(file.st.st_size, 5);

    // Something that is not a regular file is no error: the error is 0 and the status is filled
    // in, but there is no descriptor. Callers must therefore check the descriptor and not only the
    // error.
    const auto dir = platform::open_regular_nonblocking(d / "dir");
    EXPECT_EQ(dir.error, 0);
    EXPECT_FALSE(dir.fd);
    EXPECT_TRUE(S_ISDIR(dir.st.st_mode));

    const auto fifo = platform::open_regular_nonblocking(d / "fifo");
    EXPECT_EQ(fifo.error, 0);
    EXPECT_FALSE(fifo.fd);
    EXPECT_TRUE(S_ISFIFO(fifo.st.st_mode));

    EXPECT_EQ(platform::open_regular_nonblocking(d / "missing").error, ENOENT);
    // The status comes from what was read at the open, so it works for the folder although no
    // descriptor was kept.
    EXPECT_TRUE(dir.status().directory);
    EXPECT_TRUE(file.status().regular);
    EXPECT_EQ(file.status().size, 5);
}

TEST(OpenTest, ReadAndWriteOpensKeepTheirFlags) {
    TempDir d;
    test::write_file(d / "file", "abcdef");
    fs::create_symlink(d / "file", d / "link");
    fs::create_symlink(d / "missing", d / "dangling");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);

    // One variable serves every open below. A successful open replaces what it held, and a failed
    // one leaves it empty, as the ELOOP case shows.
    platform::UniqueFd fd;
    EXPECT_EQ(platform::open_for_reading(d / "link", fd), 0);
    EXPECT_EQ(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // The same link opened a moment ago, so the refusal comes only from not following it.
    EXPECT_EQ(platform::open_for_reading(d / "link", fd, {.follow_links = false, .nonblocking = false}), ELOOP);
    EXPECT_FALSE(fd);
    EXPECT_EQ(platform::open_for_reading(d / "missing", fd), ENOENT);
    // Without a writer a blocking open of the FIFO would never return.
    ASSERT_EQ(platform::open_for_reading(d / "fifo", fd, {.follow_links = true, .nonblocking = true}), 0);
    // The flag stays on the descriptor after the open, so later reads will not block either.
    EXPECT_NE(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);

    ASSERT_EQ(platform::open_for_reading(d / "file", fd), 0);
    // Smaller than the six-byte file, so reading it takes several calls and ends in a short one.
    char buf[4];
    // A value that no read here can give, so a call that failed to set it would be seen.
    std::size_t got = 99;
    // Only two bytes are left from offset 4. A short read is a success, and the count says how
    // much of the buffer is valid.
    EXPECT_EQ(platform::read_some_at(fd.get(), buf, sizeof buf, 4, got), 0);
    EXPECT_EQ(std::string(buf, got), "ef");
    EXPECT_EQ(platform::read_some(fd.get(), buf, sizeof buf, got), 0);  // pread left the position at 0
    EXPECT_EQ(std::string(buf, got), "abcd");
    EXPECT_EQ(platform::read_some(fd.get(), buf, sizeof buf, got), 0);
    EXPECT_EQ(std::string(buf, got), "ef");
    // The end of the file is a success with a count of 0.
    EXPECT_EQ(platform::read_some(fd.get(), buf, sizeof buf, got), 0);
    EXPECT_EQ(got, 0u);

    // With true the file keeps its contents and "g" goes to the end. With false, below, it is
    // emptied by the open itself, before anything is written.
    ASSERT_EQ(platform::open_for_writing(d / "file", true, 0600, fd), 0);
    EXPECT_EQ(platform::write_all(fd.get(), "g"), 0);
    EXPECT_EQ(test::read_file(d / "file"), "abcdefg");
    ASSERT_EQ(platform::open_for_writing(d / "file", false, 0600, fd), 0);
    EXPECT_EQ(test::read_file(d / "file"), "");
    ASSERT_EQ(platform::open_for_writing(d / "new", false, 0600, fd), 0);
    EXPECT_EQ(platform::set_mode(fd.get(), 0751), 0);  // exactly, whatever the umask
    struct stat st {};
    ASSERT_EQ(::stat((d / "new").c_str(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits as well, so an unwanted one would show.
    EXPECT_EQ(st.st_mode & 07777, 0751u);

    // A new file is never made through a link, nor over anything that is there.
    EXPECT_EQ(platform::create_new_file(d / "created", 0600), 0);
    EXPECT_EQ(test::read_file(d / "created"), "");
    EXPECT_EQ(platform::create_new_file(d / "created", 0600), EEXIST);
    // The link itself occupies the name, even though its target does not exist.
    EXPECT_EQ(platform::create_new_file(d / "dangling", 0600), EEXIST);
    EXPECT_FALSE(fs::exists(d / "missing"));
}

TEST(StatusTest, FollowsLinksOrNotAndNamesTheErrno) {
    TempDir d;
    test::write_file(d / "file", "12345");
    fs::create_directory(d / "dir");
    fs::create_symlink(d / "missing", d / "dangling");
    struct stat st {};
    ASSERT_EQ(::stat((d / "file").c_str(), &st), 0);

    platform::FileStatus s;
    ASSERT_EQ(platform::status_of(d / "file", s), 0);
    EXPECT_TRUE(s.regular);
    EXPECT_FALSE(s.directory);
    EXPECT_EQ(s.size, 5);
    // Seconds and nanoseconds are kept apart and compared with what stat reports, so two changes
    // within one second can still be told apart.
    EXPECT_EQ(s.mtime_seconds, st.st_mtim.tv_sec);
    EXPECT_EQ(s.mtime_nanos, st.st_mtim.tv_nsec);
    ASSERT_EQ(platform::status_of(d / "dir", s), 0);
    EXPECT_TRUE(s.directory);
    EXPECT_FALSE(s.regular);
    EXPECT_EQ(platform::status_of(d / "dangling", s), ENOENT);
    // A path that leads through a regular file gives ENOTDIR and not ENOENT, so a caller asking
    // whether something is absent has to expect both.
    EXPECT_EQ(platform::status_of(d / "file" / "below", s), ENOTDIR);
    // The same dangling link that just gave ENOENT: this call describes the link itself, which is
    // neither a regular file nor a folder.
    ASSERT_EQ(platform::link_status_of(d / "dangling", s), 0);
    EXPECT_FALSE(s.regular);
    EXPECT_FALSE(s.directory);

    std::FILE* stream = std::fopen((d / "file").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    platform::FileStatus of_stream;
    // The overload for an open stream needs no path.
    EXPECT_EQ(platform::status_of(stream, of_stream), 0);
    std::fclose(stream);
    EXPECT_EQ(of_stream.size, 5);

    std::uint64_t free = 0;
    EXPECT_EQ(platform::free_space(d.path(), free), 0);
    EXPECT_GT(free, 0u);
    EXPECT_EQ(platform::free_space(d / "missing", free), ENOENT);
}

TEST(FolderCallsTest, MakeSyncAndRemoveNameTheErrno) {
    TempDir d;
    test::write_file(d / "file", "x");
    EXPECT_EQ(platform::make_folder(d / "sub", 0700), 0);
    EXPECT_TRUE(fs::is_directory(d / "sub"));
    // An existing folder is an error here, so a caller that only wants it to be there must accept
    // EEXIST.
    EXPECT_EQ(platform::make_folder(d / "sub", 0700), EEXIST);
    EXPECT_EQ(platform::make_folder(d / "missing" / "sub", 0700), ENOENT);

    // The call writes the chosen name into this string, so it must be a variable ending in six X
    // characters. Without them, as in the case below, the result is EINVAL.
    std::string made = (d / "work-XXXXXX").string();
    ASSERT_EQ(platform::make_temp_folder(made), 0);
    EXPECT_FALSE(made.ends_with("XXXXXX"));
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string bad = (d / "work").string();
    EXPECT_EQ(platform::make_temp_folder(bad), EINVAL);

    EXPECT_EQ(platform::sync_folder(d.path()), 0);
    EXPECT_EQ(platform::sync_folder(d / "missing"), ENOENT);
    // A regular file is refused even though it could be synced: the path must name a folder.
    EXPECT_EQ(platform::sync_folder(d / "file"), ENOTDIR);

    fs::create_symlink(d / "file", d / "link");
    EXPECT_EQ(platform::remove_file(d / "link"), 0);
    EXPECT_TRUE(fs::exists(d / "file"));  // the link goes, not its target
    // Folders are not removed by this call, not even an empty one such as this. EISDIR is what
    // Linux gives.
    EXPECT_EQ(platform::remove_file(d / "sub"), EISDIR);
    EXPECT_EQ(platform::remove_file(d / "missing"), ENOENT);
}

}  // namespace
}  // namespace kestrin
