// The inbox watcher: recording one dropped file, and the running watcher of the application.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"
#include "lib/inbox_watcher.hpp"
#include "support/background_process.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A noisy RGB PNG written by Pillow, so that it is some kilobytes long.
std::string png_bytes(int w, int h, int seed) {
    // The same size and seed give the same pixels, and each call in these tests uses its own seed
    // so that its image differs. Random pixels hardly compress, so even a small image has enough
    // bytes to be written in two real halves.
    TempDir tmp;
    const auto out = tmp / "x.png";
    auto r = test::run_python(
        "import sys, random\nfrom PIL import Image\nw, h, seed = map(int, sys.argv[1:4])\n"
        "rnd = random.Random(seed)\n"
        "Image.frombytes('RGB', (w, h), bytes(rnd.randrange(256) for _ in range(w * h * 3))).save(sys.argv[4])\n",
        {std::to_string(w), std::to_string(h), std::to_string(seed), out.string()});
    // A failed ASSERT returns without a value, which this function cannot do, so the failure is
    // only noted here and the read below still runs.
    EXPECT_EQ(r.status, 0) << r.err;
    return test::read_file(out);
}

// An inbox tree and a database of its own.
struct InboxTree {
    // The folder must be declared before the other members: their initialisers build on its path
    // in declaration order, and it is destroyed after them, once the database handle is gone.
    TempDir tmp;
    std::shared_ptr<SharedDb> db = std::make_shared<SharedDb>(open_audit_db_in(tmp / "data"));
    fs::path inbox = tmp / "inbox";
    fs::path outbox = tmp / "outbox";
    fs::path processed = inbox / "processed";

    InboxTree() {
        // `processed` lies inside the inbox, so this one call makes both folders.
        fs::create_directories(processed);
        fs::create_directories(outbox);
    }
    std::vector<AuditEntry> entries() {
        return db->with([](AuditDb& d) { return list_recent_entries(d, 1000); });
    }
    // Runs the recording step directly on the test's thread with no watcher around it, so an
    // exception reaches the test instead of being turned into a printed line.
    void process(const fs::path& file) { process_inbox_file(file, *db, outbox, processed); }
};

// Lists one level only, so a subfolder shows up as a plain name. The names are sorted because
// directory_iterator gives no fixed order. A missing folder gives an empty list, the same as an
// empty one, so a test that cares about the difference has to ask fs::exists.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(InboxFile, RecordsTheFileWritesItsPrettyRecordAndMovesIt) {
    InboxTree t;
    const std::string png = png_bytes(40, 30, 1);
    const auto file = t.inbox / "holiday photo.png";
    test::write_file(file, png);
    // The expected hash has to be taken first, since processing moves the file away from this
    // path.
    const std::string expected_sha = test::python_sha256(file);

    testing::internal::CaptureStderr();
    t.process(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "inbox watcher: processed holiday photo.png -> outbox JSON written\n");

    auto entries = t.entries();
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    EXPECT_EQ(e.file_name, "holiday photo.png");
    // The entry keeps the path where the file was dropped, not the one in `processed` where it
    // ends up.
    EXPECT_EQ(e.file_path, file.string());
    EXPECT_EQ(e.file_size, static_cast<std::int64_t>(png.size()));
    EXPECT_EQ(e.file_type, FileType::Image);
    EXPECT_EQ(e.status, EntryStatus::Recorded);
    EXPECT_EQ(e.sha256, expected_sha);

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test::read_file(t.processed / "holiday photo.png"), png);
    EXPECT_EQ(names_in(t.outbox), std::vector<std::string>{"holiday photo.png.json"});

    // The record is the entry, with its keys in order, written the way Python pretty-prints
    // it with two spaces, and with no line break at the end.
    const auto record = t.outbox / "holiday photo.png.json";
    // Python parses the record and dumps it again. Only identical text passes, which covers
    // indentation, separators, unescaped non-ASCII characters and the missing final newline in one
    // comparison. The two `None` values are JSON nulls: nothing has been analysed yet, and the
    // first entry of a new database has no predecessor to link to.
    auto r = test::run_python(
        "import json, sys\ntext = open(sys.argv[1], encoding='utf-8').read()\n"
        "doc = json.loads(text)\n"
        "assert json.dumps(doc, indent=2, ensure_ascii=False) == text, 'layout'\n"
        "print(','.join(doc.keys()))\nprint(doc['status'], doc['analysis'], doc['prevHash'])\n",
        {record.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "id,fileName,filePath,fileSize,fileType,sha256,timestamp,status,prevHash,chainHash,analysis\n"
              "recorded None None\n");
    EXPECT_EQ(test::read_file(record), entry_to_json_pretty(e));
}

TEST(InboxFile, ANameTakenInProcessedIsNeverReplaced) {
    struct Case {
        std::string dropped;
        std::vector<std::string> already_processed;
        std::string expected;
    };
    // The number goes before the last extension only, so my.trip.JPG becomes "my.trip (2).JPG".
    // Counting starts at 2 and takes the first free number: with take.wav and "take (3).wav"
    // present the result is "take (2).wav", not 4.
    const Case cases[] = {
        {"photo.png", {}, "photo.png"},
        {"photo.png", {"photo.png"}, "photo (2).png"},
        {"photo.png", {"photo.png", "photo (2).png"}, "photo (3).png"},
        {"my.trip.JPG", {"my.trip.JPG"}, "my.trip (2).JPG"},
        {"take.wav", {"take.wav", "take (3).wav"}, "take (2).wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped + " -> " + c.expected);
        InboxTree t;
        // Each earlier file holds its own name as content, so the check below notices both an
        // overwritten file and two files that changed places.
        for (const auto& name : c.already_processed) test::write_file(t.processed / name, "earlier " + name);
        test::write_file(t.outbox / (c.dropped + ".json"), "earlier record");
        test::write_file(t.inbox / c.dropped, "new content");
        testing::internal::CaptureStderr();
        t.process(t.inbox / c.dropped);
        testing::internal::GetCapturedStderr();

        EXPECT_EQ(test::read_file(t.processed / c.expected), "new content");
        for (const auto& name : c.already_processed)
            EXPECT_EQ(test::read_file(t.processed / name), "earlier " + name);
        // Exactly one more file than before: the drop was moved once and no stray copy was left
        // beside it.
        EXPECT_EQ(names_in(t.processed).size(), c.already_processed.size() + 1);
        // The record of the newest drop replaces the earlier record of that name.
        auto entries = t.entries();
        ASSERT_EQ(entries.size(), 1u);
        // The record is named after the dropped file, not after the numbered name in `processed`.
        // A file moved to "photo (2).png" still writes photo.png.json.
        EXPECT_EQ(test::read_file(t.outbox / (c.dropped + ".json")), entry_to_json_pretty(entries[0]));
        EXPECT_EQ(names_in(t.outbox).size(), 1u);
    }
}

TEST(InboxFile, ALongNameGetsAShortenedRecordNameAndTheFileIsMoved) {
    // A record name is at most 255 bytes: the stem is cut, never inside a UTF-8 sequence, so
    // that it ends in the file's extension and ".json".
    struct Case {
        std::string label;
        std::string stem, ext;
        // What the 255-byte limit leaves for the stem: with ".png" it is 255 - 5 - 4 = 246, with
        // ".jpeg" 255 - 5 - 5 = 245. Multi-byte stems round down to a whole character: "x" plus
        // 122 two-byte characters is 245, 82 three-byte characters are exactly 246, and 61
        // four-byte characters are 244.
        std::size_t record_stem_bytes;
        bool taken_in_processed = false;
    };
    std::string umlauts = "x", euros, faces;
    for (int i = 0; i < 125; ++i) umlauts += "\xc3\xa4";  // 255 bytes with ".png"
    for (int i = 0; i < 83; ++i) euros += "\xe2\x82\xac";  // 253
    for (int i = 0; i < 62; ++i) faces += "\xf0\x9f\x98\x80";
    const Case cases[] = {
        {"251 bytes", std::string(247, 'a'), ".png", 246},
        {"252 bytes", std::string(248, 'b'), ".jpg", 246},
        {"253 bytes", std::string(248, 'c'), ".jpeg", 245},
        {"254 bytes", std::string(250, 'd'), ".mp3", 246},
        {"255 bytes", std::string(251, 'e'), ".png", 246},
        {"two-byte characters", umlauts, ".png", 245},
        {"three-byte characters", euros, ".png", 246},
        {"four-byte characters", faces + "ab", ".png", 244},
        {"name taken in processed", std::string(251, 'f'), ".png", 246, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InboxTree t;
        const std::string name = c.stem + c.ext;
        // Linux file systems commonly allow 255 bytes in one name, so a longer case could not even
        // be created as a drop.
        ASSERT_LE(name.size(), 255u);
        test::write_file(t.inbox / name, "new content");
        if (c.taken_in_processed) test::write_file(t.processed / name, "earlier");
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(t.process(t.inbox / name));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "inbox watcher: processed " + name + " -> outbox JSON written\n");

        auto entries = t.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].file_name, name);
        // substr counts bytes, not characters, which is why the table gives the stem length in
        // bytes.
        const std::string record = c.stem.substr(0, c.record_stem_bytes) + c.ext + ".json";
        EXPECT_EQ(names_in(t.outbox), std::vector<std::string>{record});
        EXPECT_EQ(test::read_file(t.outbox / record), entry_to_json_pretty(entries[0]));

        EXPECT_FALSE(fs::exists(t.inbox / name));
        // The numbered name has to fit the same limit. The 251-byte stem loses four bytes to make
        // room for " (2)", and 247 + 4 + 4 is again 255.
        const std::string moved = c.taken_in_processed ? c.stem.substr(0, 247) + " (2)" + c.ext : name;
        EXPECT_EQ(test::read_file(t.processed / moved), "new content");
        EXPECT_EQ(names_in(t.processed).size(), c.taken_in_processed ? 2u : 1u);
    }
}

TEST(InboxFile, FilesThatAreNotRecordedStayWithoutATrace) {
    // One unsupported extension, one name without any, a dot file and an archive. By the
    // std::filesystem rules ".png" is all stem and has no extension, so it does not count as an
    // image.
    const char* names[] = {"notes.txt", "README", ".png", "archive.tar"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        InboxTree t;
        test::write_file(t.inbox / name, "some bytes");
        testing::internal::CaptureStderr();
        // A file of another kind is passed over silently: no exception, no message, no entry, and
        // it stays where it was dropped.
        EXPECT_NO_THROW(t.process(t.inbox / name));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(fs::exists(t.inbox / name));
        EXPECT_TRUE(t.entries().empty());
        EXPECT_TRUE(names_in(t.outbox).empty());
        EXPECT_TRUE(names_in(t.processed).empty());
    }
    InboxTree t;  // a file that vanished before its turn
    testing::internal::CaptureStderr();
    // A file can disappear between the event and its turn. That is treated like a file of no
    // interest, not as an error.
    EXPECT_NO_THROW(t.process(t.inbox / "gone.png"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(t.entries().empty());
}

TEST(InboxFile, AFailureAfterTheInsertKeepsTheEntryAndTheFile) {
    // Without an outbox nothing can be written or moved; without `processed` the record is
    // written but the file cannot move. Either way the file stays in the inbox.
    for (const bool remove_outbox : {true, false}) {
        SCOPED_TRACE(remove_outbox ? "no outbox" : "no processed folder");
        InboxTree t;
        // The two rounds break different steps. Together they show the order of the work: the
        // entry is inserted first, then the record is written, then the file is moved.
        fs::remove_all(remove_outbox ? t.outbox : t.processed);
        test::write_file(t.inbox / "clip.mp4", "not really a video");
        testing::internal::CaptureStderr();
        try {
            t.process(t.inbox / "clip.mp4");
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test through the framework.
            ADD_FAILURE() << "no error";
        } catch (const InboxIoError& e) {
            EXPECT_STREQ(e.what(), "No such file or directory");
        }
        // The step itself prints nothing when it fails; the error travels in the exception. In the
        // running application the same failure appears as an "error processing" line.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(t.entries().size(), 1u);
        // The content is plain text, so the kind can only have come from the .mp4 extension.
        EXPECT_EQ(t.entries()[0].file_type, FileType::Video);
        EXPECT_TRUE(fs::exists(t.inbox / "clip.mp4"));
        // The record that was already written is not taken back when the move fails.
        if (!remove_outbox) EXPECT_EQ(names_in(t.outbox), std::vector<std::string>{"clip.mp4.json"});
        else EXPECT_FALSE(fs::exists(t.outbox));
    }
}

// The application's watcher, running in a process of its own with HOME and the data folder
// in a temporary folder.
class RunningWatcher : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path home = tmp / "home";
    fs::path inbox = home / ".kestrin" / "inbox";
    fs::path outbox = home / ".kestrin" / "outbox";
    fs::path processed = inbox / "processed";
    // Declared last, so it is destroyed first, while the folders the process works in still have
    // their TempDir.
    std::unique_ptr<test::BackgroundProcess> app;

    // Only the home folder is made here. The folders under `.kestrin` are left for the application
    // to create, and several tests rely on that by dropping files without making the inbox
    // themselves.
    void SetUp() override { fs::create_directories(home); }

    void start(std::vector<std::string> env = {}) {
        // The default HOME is added only if the caller passed none. The prefix test also matches
        // the bare name "HOME", which a test passes to run without a home folder.
        // "XDG_DATA_HOME=..." does not match, because the prefix has to stand at position 0.
        if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("HOME", 0) == 0; }))
            env.push_back("HOME=" + home.string());
        env.push_back("XDG_DATA_HOME=" + (tmp / "data").string());
        app = std::make_unique<test::BackgroundProcess>(
            std::vector<std::string>{(test::build_dir() / "kestrin-headless").string()}, env, tmp.path());
    }
    // The watcher thread has its inotify watch in place.
    bool watching() const { return watching(*app); }
    // Linux lists each inotify watch of a descriptor as an "inotify wd:" line in its fdinfo file,
    // so the text appears only once a watch has been added, not when the descriptor is merely
    // opened. Tests wait for this before dropping anything, since inotify does not report earlier
    // changes. If the process has gone, the error code overload gives an empty listing and the
    // answer is false.
    static bool watching(const test::BackgroundProcess& process) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(process.pid()) + "/fdinfo", ec))
            if (test::read_file(e.path()).find("inotify wd:") != std::string::npos) return true;
        return false;
    }
    // Counts occurrences of the text in the stderr collected so far, not whole lines. Passing "\n"
    // therefore gives the number of lines printed.
    std::size_t lines(const std::string& text) const {
        const auto err = app->err();
        std::size_t n = 0;
        for (auto pos = err.find(text); pos != std::string::npos; pos = err.find(text, pos + 1)) ++n;
        return n;
    }
    // Opens the application's database a second time from the test process. The tests call it
    // after the application has exited, when its writes are finished.
    std::vector<AuditEntry> entries() {
        auto db = open_audit_db_in(tmp / "data" / "eu.kestrin.app");
        return list_recent_entries(*db, 1000);
    }
};

TEST_F(RunningWatcher, TakesAFileOnlyOnceItIsCompleteAndKeepsEarlierOnes) {
    fs::create_directories(inbox);
    test::write_file(inbox / "already here.png", "was here before the start");
    start();
    ASSERT_TRUE(test::wait_until([&] { return watching(); })) << app->err();

    // Neither a rename inside the inbox, nor writing to a file that was already there, nor a
    // kind of file the log does not take, is a drop.
    fs::rename(inbox / "already here.png", inbox / "renamed.png");
    {
        // Opened without O_CREAT, so this can only touch the existing file. Closing it raises the
        // same close-after-write event as a finished drop, so the event alone cannot be what makes
        // a file count as new.
        const int fd = ::open((inbox / "renamed.png").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "!", 1), 1);
        ::close(fd);
    }
    test::write_file(inbox / "notes.txt", "plain text");

    // A PNG written in two halves a second apart, through one open file.
    const std::string png = png_bytes(96, 64, 2);
    const auto half = png.size() / 2;
    {
        // The descriptor stays open across both writes, so the file exists half-written and
        // visible for a second. Only the close marks it as complete.
        const int fd = ::open((inbox / "photo.png").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, png.data(), half), static_cast<ssize_t>(half));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // By now the rename, the append and notes.txt have also had a second to cause a line, so
        // zero covers all of them as well as the half-written photo.
        EXPECT_EQ(lines("inbox watcher: "), 0u) << app->err();
        EXPECT_TRUE(fs::exists(inbox / "photo.png"));
        ASSERT_EQ(::write(fd, png.data() + half, png.size() - half), static_cast<ssize_t>(png.size() - half));
        ::close(fd);
    }
    const std::string processed_line = "inbox watcher: processed photo.png -> outbox JSON written\n";
    ASSERT_TRUE(test::wait_until([&] { return lines(processed_line) == 1; })) << app->err();
    EXPECT_EQ(test::read_file(processed / "photo.png"), png);
    const std::string whole_sha = test::python_sha256(processed / "photo.png");

    // A second photo.png, moved in from elsewhere, keeps the first one in `processed`.
    const std::string png2 = png_bytes(32, 32, 3);
    test::write_file(tmp / "photo.png", png2);
    // Written outside and renamed in, the file raises no write or close event inside the inbox,
    // only a move. Both folders lie under one temporary folder, so the rename stays on one file
    // system.
    fs::rename(tmp / "photo.png", inbox / "photo.png");
    ASSERT_TRUE(test::wait_until([&] { return lines(processed_line) == 2; })) << app->err();
    // Closing its standard input is how the application is told to end. The checks on complete
    // output, folders and database come after the wait, when nothing can change any more.
    app->close_stdin();
    EXPECT_EQ(app->wait(), 0);

    EXPECT_EQ(app->err(), processed_line + processed_line);
    EXPECT_EQ(test::read_file(processed / "photo.png"), png);
    EXPECT_EQ(test::read_file(processed / "photo (2).png"), png2);
    EXPECT_EQ(names_in(inbox), (std::vector<std::string>{"notes.txt", "processed", "renamed.png"}));

    auto log = entries();  // newest first
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].sha256, whole_sha);
    EXPECT_EQ(log[1].file_size, static_cast<std::int64_t>(png.size()));
    EXPECT_EQ(log[1].file_path, (inbox / "photo.png").string());
    EXPECT_EQ(log[0].sha256, test::python_sha256(processed / "photo (2).png"));
    // Both drops were called photo.png and share one record name, so only the newer entry, log[0],
    // is left in the outbox.
    EXPECT_EQ(names_in(outbox), std::vector<std::string>{"photo.png.json"});
    EXPECT_EQ(test::read_file(outbox / "photo.png.json"), entry_to_json_pretty(log[0]));
}

TEST_F(RunningWatcher, AFileHardLinkedIntoTheInboxIsTakenOnce) {
    start();
    ASSERT_TRUE(test::wait_until([&] { return watching(); })) << app->err();
    // A new link raises only a creation event: no write, no close, no move.
    const std::string png = png_bytes(48, 32, 4);
    // The file is written in full outside the inbox, so no write to it can be seen there. Linking
    // then adds a second name for the same data.
    test::write_file(tmp / "some.png", png);
    ASSERT_EQ(::link((tmp / "some.png").c_str(), (inbox / "x.png").c_str()), 0);
    const std::string linked = "inbox watcher: processed x.png -> outbox JSON written\n";
    ASSERT_TRUE(test::wait_until([&] { return lines(linked) == 1; })) << app->err();
    // A later drop is taken after it, and the link was not taken twice.
    test::write_file(inbox / "later.png", png_bytes(16, 16, 5));
    // The later drop works as a marker: once it has been handled, a second take of the link would
    // have had its chance to show up.
    ASSERT_TRUE(test::wait_until([&] { return lines("processed later.png") == 1; })) << app->err();
    app->close_stdin();
    EXPECT_EQ(app->wait(), 0);
    EXPECT_EQ(lines(linked), 1u) << app->err();
    EXPECT_EQ(lines("inbox watcher: "), 2u) << app->err();

    EXPECT_EQ(test::read_file(processed / "x.png"), png);
    // Moving x.png only renames one of the two links, so the source outside the inbox keeps its
    // name and content.
    EXPECT_EQ(test::read_file(tmp / "some.png"), png);
    auto log = entries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].file_name, "x.png");
    EXPECT_EQ(log[1].sha256, test::python_sha256(tmp / "some.png"));
    EXPECT_EQ(names_in(outbox), (std::vector<std::string>{"later.png.json", "x.png.json"}));
}

TEST_F(RunningWatcher, TemporaryFilesLeftByAKilledRunAreRemovedAtStart) {
    const fs::path downloads = home / "Downloads", documents = home / "Documents";
    for (const auto& dir : {outbox, downloads, documents}) {
        fs::create_directories(dir);
        // The two names share prefix and suffix and differ only in the middle. The first must go
        // and the second must stay, which shows that cleaning checks the whole form of the name.
        test::write_file(dir / ".kestrin-0123456789abcdef.tmp", "partial");
        test::write_file(dir / ".kestrin-report.tmp", "not of the temporary form");
    }
    // The config folder is pointed into the temporary folder and the two XDG folder variables are
    // passed as bare names, without a value, so that the desktop settings of the machine cannot
    // send the cleaning to other folders than the two made above.
    start({"XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DOWNLOAD_DIR", "XDG_DOCUMENTS_DIR"});
    ASSERT_TRUE(test::wait_until([&] { return watching(); })) << app->err();
    app->close_stdin();
    EXPECT_EQ(app->wait(), 0);
    EXPECT_EQ(app->err(), "");
    for (const auto& dir : {outbox, downloads, documents})
        EXPECT_EQ(names_in(dir), std::vector<std::string>{".kestrin-report.tmp"}) << dir;
}

TEST_F(RunningWatcher, ADeletedOutboxFailsTheDropButKeepsTheEntryAndTheFile) {
    start();
    ASSERT_TRUE(test::wait_until([&] { return watching(); })) << app->err();
    // The application made the outbox at its start, so it has to be removed after the watch is in
    // place.
    fs::remove_all(outbox);
    test::write_file(inbox / "song.mp3", "ID3 not much of a song");
    // An error line gives the full path, while a success line gives only the file name.
    const std::string line =
        "inbox watcher: error processing " + (inbox / "song.mp3").string() + ": No such file or directory\n";
    ASSERT_TRUE(test::wait_until([&] { return lines(line) == 1; })) << app->err();
    app->close_stdin();
    EXPECT_EQ(app->wait(), 0);
    // The failed drop is reported once and not retried, and the application still ends normally
    // with status 0.
    EXPECT_EQ(app->err(), line);
    EXPECT_TRUE(fs::exists(inbox / "song.mp3"));
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].file_name, "song.mp3");
}

TEST_F(RunningWatcher, OnlyOneProcessOfADataFolderWatches) {
    start();
    ASSERT_TRUE(test::wait_until([&] { return watching(); })) << app->err();
    test::BackgroundProcess second({(test::build_dir() / "kestrin-headless").string()},
                                   {"HOME=" + home.string(), "XDG_DATA_HOME=" + (tmp / "data").string()}, tmp.path());
    const std::string not_watching = "inbox watcher: another process is watching the inbox; not watching here\n";
    // Also ends as soon as the second process starts watching. A wrong second watcher then fails
    // quickly at the comparison of its output further down instead of running into the timeout.
    ASSERT_TRUE(test::wait_until([&] { return watching(second) || second.err() == not_watching; })) << second.err();
    for (int i = 0; i < 4; ++i)
        test::write_file(inbox / ("f" + std::to_string(i) + ".png"), "png " + std::to_string(i));
    ASSERT_TRUE(test::wait_until([&] { return lines("inbox watcher: processed") == 4; })) << app->err();
    second.close_stdin();
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(second.err(), not_watching);
    app->close_stdin();
    EXPECT_EQ(app->wait(), 0);
    // Four lines in all from the first process, one per file. Together with four entries and four
    // moved files this rules out a file being taken twice or lost between the two processes.
    EXPECT_EQ(lines("\n"), 4u) << app->err();
    EXPECT_EQ(entries().size(), 4u);
    EXPECT_EQ(names_in(processed).size(), 4u);
}

TEST_F(RunningWatcher, StartProblemsArePrintedAndTheApplicationGoesOn) {
    // No home folder: nothing is watched.
    start({"HOME"});
    app->close_stdin();
    EXPECT_EQ(app->wait(), 0);
    EXPECT_EQ(app->err(), "inbox watcher: could not resolve home dir\n");

    // `.kestrin` is a plain file: no folder can be made, and the inbox cannot be watched.
    test::write_file(home / ".kestrin", "in the way");
    // Replaces the finished first process with a new one that gets the default HOME again.
    start();
    ASSERT_TRUE(test::wait_until([&] { return lines("failed to watch inbox") == 1; }))
        << app->err();
    app->close_stdin();
    EXPECT_EQ(app->wait(), 0);
    const std::string err = app->err();
    // Each of the three folders is attempted and reported, even after the first one fails. The
    // lines are searched for one by one, so their order is left open.
    for (const auto& dir : {inbox, outbox, processed})
        EXPECT_NE(err.find("inbox watcher: could not create " + dir.string() + ": Not a directory\n"),
                  std::string::npos)
            << err;
    EXPECT_NE(err.find("inbox watcher: failed to watch inbox: Not a directory\n"), std::string::npos) << err;
    // Three folder lines and one watch line, and nothing else.
    EXPECT_EQ(lines("\n"), 4u) << err;
}

}  // namespace
}  // namespace kestrin
