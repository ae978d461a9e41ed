// The command layer: argument checks before any body runs, replies, and the core commands
// driven through kestrin-call and the dispatcher.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>

#include "audit/db/entries.hpp"
#include "audit/hash/hash.hpp"
#include "base/task_pool.hpp"
#include "lib/app.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/dispatch.hpp"
#include "support/background_process.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

using test::TempDir;

// What one run of kestrin-call gave: its exit status, 0 for a reply and 1 for a refused or failed
// command in these tests, and its standard output without the closing newline, so that it can be
// compared with an exact text.
struct CallResult {
    int status;
    std::string out;
};

// Each call starts a new process whose data folder is the one of this test, so one call sees the
// effect of another only through what was stored on disk. Input files lie in a second folder,
// apart from the database.
class CommandsTest : public ::testing::Test {
protected:
    CallResult call(const std::string& name, const std::string& args) {
        auto r = test::run_process({test::kestrin_call_path(), name, args}, {"XDG_DATA_HOME=" + data.path().string()});
        std::string out = r.out;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return {r.status, out};
    }
    // Runs a command that must succeed and gives its reply parsed. A wrong status is noted with
    // the command and its output but does not stop the helper, so the output of a failed command
    // still goes to the parser.
    Json ok(const std::string& name, const std::string& args) {
        auto r = call(name, args);
        EXPECT_EQ(r.status, 0) << name << " " << args << ": " << r.out;
        return Json::parse(r.out);
    }
    TempDir data;
    TempDir files;
};

TEST_F(CommandsTest, ScanningTwiceLinksTheSecondEntryToTheFirst) {
    test::write_file(files / "a.png", "png bytes");
    const std::string args = "{\"filePath\":\"" + (files / "a.png").string() + "\"}";
    auto first = ok("scan_file", args);
    auto second = ok("scan_file", args);
    EXPECT_EQ(second["prevHash"], first["chainHash"]);
    // The first entry of a log has no predecessor, and its previous hash is null rather than an
    // empty string.
    EXPECT_EQ(first["prevHash"], nullptr);
    EXPECT_EQ(first["sha256"], second["sha256"]);
    EXPECT_EQ(first["fileType"], "image");
    EXPECT_EQ(first["status"], "recorded");
    // Recording the same file again adds a second entry instead of finding the first. The total
    // scan count stays 0, since neither entry has got further than the status recorded.
    EXPECT_EQ(ok("get_audit_count", "{}"), 2);
    EXPECT_EQ(ok("get_total_scan_count", "{}"), 0);
    auto list = ok("get_audit_entries", "{}");
    ASSERT_EQ(list.size(), 2u);
    // The list comes newest first, so the entry with id 2 is at index 0.
    EXPECT_EQ(list[0]["id"], 2);
    // A null limit counts as one that was left out, and both entries come back.
    EXPECT_EQ(ok("get_audit_entries", "{\"limit\":null}").size(), 2u);
    EXPECT_EQ(ok("get_audit_entries", "{\"limit\":1}").size(), 1u);
}

TEST_F(CommandsTest, IntakeErrors) {
    test::write_file(files / "t.txt", "x");
    test::write_file(files / "noext", "x");
    test::write_file(files / "dot.", "x");
    // A pipe with no writer blocks whoever opens it for reading, so a command that opened it
    // before looking at the kind of file would hang here.
    ASSERT_EQ(::mkfifo((files / "pipe.png").c_str(), 0600), 0);
    struct Case {
        std::string path, reply;
    };
    // The order of the checks shows in the replies. missing.txt has an unsupported type, yet it is
    // reported as not found, so existence comes before type. pipe.png has a supported ending, yet
    // is not found because it is no regular file. A name without a dot and one that ends in a dot
    // both count as Unknown.
    const Case cases[] = {
        {(files / "t.txt").string(), "invalid file type: TXT files aren't supported yet. Try image, audio, or video."},
        {(files / "noext").string(), "invalid file type: Unknown files aren't supported yet. Try image, audio, or video."},
        {(files / "dot.").string(), "invalid file type: Unknown files aren't supported yet. Try image, audio, or video."},
        {(files / "missing.txt").string(), "file not found: " + (files / "missing.txt").string()},
        {(files / "pipe.png").string(), "file not found: " + (files / "pipe.png").string()},
        {"/", "file not found: /"},
    };
    for (const auto& c : cases) {
        auto r = call("scan_file", Json{{"filePath", c.path}}.dump());
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_EQ(r.out, c.reply);
    }
    // None of the refused files may leave an entry behind.
    EXPECT_EQ(ok("get_audit_count", "{}"), 0);
}

// A relative path is recorded as the absolute, lexically normal path of the file it names from
// the caller's working folder, and that file is the one hashed; so from any other folder the
// entry still names the file that was recorded.
TEST_F(CommandsTest, RelativePathsAreRecordedAbsoluteAndNormal) {
    // The folder sub has to exist: the system resolves "sub/.." through the real folder, so
    // without it the unnormalised spellings would name nothing.
    std::filesystem::create_directories(files / "a" / "sub");
    std::filesystem::create_directories(files / "b");
    // Both files have the same name but different bytes, so the hash tells which of the two
    // folders was used.
    test::write_file(files / "a" / "pic.png", "picture a");
    test::write_file(files / "b" / "pic.png", "picture b");
    const std::string a = (files / "a").string(), b = (files / "b").string();
    const struct {
        std::string cwd, path, recorded;
    } cases[] = {
        {a, "pic.png", a + "/pic.png"},
        {a, "./sub/../pic.png", a + "/pic.png"},
        {a, "sub//..//./pic.png", a + "/pic.png"},
        {b, "../a/pic.png", a + "/pic.png"},
        {b, "pic.png", b + "/pic.png"},
        {"/", a + "/sub/.././pic.png", a + "/pic.png"},
    };
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + data.path().string()};
    for (const auto& c : cases) {
        // env -C changes the working folder before kestrin-call starts, so each relative path is
        // resolved from the folder of its case.
        auto r = test::run_process(
            {"/usr/bin/env", "-C", c.cwd, test::kestrin_call_path(), "scan_file", Json{{"filePath", c.path}}.dump()}, env);
        ASSERT_EQ(r.status, 0) << c.cwd << " " << c.path << ": " << r.out << r.err;
        const Json entry = Json::parse(r.out);
        EXPECT_EQ(entry["filePath"], c.recorded) << c.cwd << " " << c.path;
        EXPECT_EQ(entry["fileName"], "pic.png");
        // Python hashes the file at the recorded path on its own. An entry that recorded one
        // pic.png but hashed the other would fail here.
        EXPECT_EQ(entry["sha256"], test::python_sha256(c.recorded)) << c.cwd << " " << c.path;
    }
    // Listing from the root folder shows that the stored paths do not depend on where the reader
    // stands.
    auto listed = test::run_process({"/usr/bin/env", "-C", "/", test::kestrin_call_path(), "get_audit_entries", "{}"}, env);
    ASSERT_EQ(listed.status, 0) << listed.out;
    const Json list = Json::parse(listed.out);
    ASSERT_EQ(list.size(), std::size(cases));
    // The newest entry comes first, so the list runs against the cases: with six cases, index 0 is
    // compared with case 5 and index 5 with case 0.
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]["filePath"], cases[std::size(cases) - 1 - i].recorded);
}

// A path holding a NUL is refused by every command that takes a path, before its body runs:
// the system would end "notes.txt\0.png" at the NUL and read notes.txt.
TEST_F(CommandsTest, PathsHoldingANulAreRefused) {
    test::write_file(files / "notes.txt", "not a picture");
    // The length of 5 is needed: built from the literal alone, the string would end at its leading
    // NUL and add nothing to the path.
    const std::string path = (files / "notes.txt").string() + std::string("\0.png", 5);
    const struct {
        const char* name;
        const char* key;
    } cases[] = {{"scan_file", "filePath"}, {"workflow_start", "filePath"}, {"file_preview", "filePath"},
                 {"reveal_in_folder", "path"}};
    for (const auto& c : cases) {
        // JSON writes the NUL as an escape, so it gets through as a process argument; a raw NUL
        // would cut the argument short.
        auto r = call(c.name, Json{{c.key, path}}.dump());
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, std::string("invalid args `") + c.key + "` for command `" + c.name +
                             "`: a path cannot hold a NUL character");
    }
    EXPECT_EQ(ok("get_audit_count", "{}"), 0);
}

// An insert can succeed as a statement and still store nothing. The command must then report an
// error instead of replying with an entry that does not exist.
TEST_F(CommandsTest, AnEntryThatIsNotStoredIsAnErrorNotEntryZero) {
    test::write_file(files / "a.png", "png bytes");
    {
        // Opening the database here creates its tables before the first command runs, and the
        // block closes it again before another process uses it.
        auto db = open_audit_db_in(data.path() / "eu.kestrin.app");
        // RAISE(IGNORE) drops the row without an SQL error, so the failure can be noticed only by
        // checking whether a row was written.
        db->exec("CREATE TRIGGER skip BEFORE INSERT ON audit_entries BEGIN SELECT RAISE(IGNORE); END");
    }
    auto r = call("scan_file", Json{{"filePath", (files / "a.png").string()}}.dump());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "database error: the row was not written");
    EXPECT_EQ(ok("get_audit_count", "{}"), 0);
}

// Lines of "NAME JSON" for kestrin-call --session.
std::string session_lines(const std::string& name, const Json& args, int n) {
    std::string lines;
    // The dump puts each argument object on one line, since newlines inside strings are escaped,
    // so one line is one command.
    for (int i = 0; i < n; ++i) lines += name + " " + args.dump() + "\n";
    return lines;
}

// Reads a session's output, one JSON value a line, in the order it was printed. An empty line is
// not skipped and would fail to parse.
std::vector<Json> reply_lines(const std::string& out) {
    std::vector<Json> replies;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) replies.push_back(Json::parse(line));
    return replies;
}

// Two sessions append 2000 entries each to the same database. Every append needs the chain hash of
// the newest entry, whichever process wrote it, so a read and write that were not one step would
// show as a failed command, a gap in the ids or a broken link.
TEST_F(CommandsTest, TwoProcessesWritingAtOnceAllSucceedAndFormOneChain) {
    test::write_file(files / "a.png", "png bytes");
    const std::string lines = session_lines("scan_file", {{"filePath", (files / "a.png").string()}}, 2000);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + data.path().string()};
    TempDir out;
    test::BackgroundProcess a({test::kestrin_call_path(), "--session"}, env, out.path());
    test::BackgroundProcess b({test::kestrin_call_path(), "--session"}, env, out.path());
    // Fed in turns, so that both write all the time.
    for (std::size_t at = 0; at < lines.size(); at += 4096) {
        // The pieces ignore line ends, so a command may arrive in two parts. The last piece may be
        // shorter than 4096 bytes, as substr stops at the end.
        ASSERT_TRUE(a.write_stdin(lines.substr(at, 4096)));
        ASSERT_TRUE(b.write_stdin(lines.substr(at, 4096)));
    }
    // Both inputs are closed before the first wait, so that neither session is left waiting for
    // more lines.
    a.close_stdin();
    b.close_stdin();
    EXPECT_EQ(a.wait(), 0) << a.err();
    EXPECT_EQ(b.wait(), 0) << b.err();
    std::vector<std::int64_t> ids;
    std::string last_chain_hash;
    for (const auto* p : {&a, &b}) {
        const auto replies = reply_lines(p->out());
        EXPECT_EQ(replies.size(), 2000u);
        for (const auto& r : replies) {
            ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
            ids.push_back(r["value"]["id"].get<std::int64_t>());
            // Whichever process got id 4000 wrote the newest entry; its chain hash is the one
            // expected in the head file below.
            if (ids.back() == 4000) last_chain_hash = r["value"]["chainHash"];
        }
    }
    // The ids of the two processes interleave, so they are sorted first. Together they must be 1
    // to 4000 with no gap and no duplicate, which makes the id at index i equal to i + 1.
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<std::int64_t>(i + 1));
    const auto folder = data.path() / "eu.kestrin.app";
    auto oracle = test::run_python_script("audit/chain_oracle.py", {(folder / "audit.db").string(), "4000"});
    EXPECT_EQ(oracle.out, "ok\n") << oracle.err;
    // The head file holds one line, the id and the chain hash of the newest entry. If the slower
    // process could write its older entry over a newer one, the file would name an id below 4000.
    EXPECT_EQ(test::read_file(folder / kChainHeadFileName), "4000 " + last_chain_hash + "\n");
}

// Both processes find an empty data folder and try to create the database at the same moment.
// Whether they collide depends on timing, so this is repeated 30 times, each time with a new
// folder.
TEST(TwoProcesses, SimultaneousFirstStartsBothSucceed) {
    for (int round = 0; round < 30; ++round) {
        TempDir data, out;
        const std::vector<std::string> env = {"XDG_DATA_HOME=" + data.path().string()};
        // The command is given without its JSON argument, which is accepted for a command that
        // needs no keys.
        test::BackgroundProcess a({test::kestrin_call_path(), "get_audit_count"}, env, out.path());
        test::BackgroundProcess b({test::kestrin_call_path(), "get_audit_count"}, env, out.path());
        for (auto* p : {&a, &b}) {
            p->close_stdin();
            ASSERT_EQ(p->wait(), 0) << "round " << round << ": " << p->err();
            EXPECT_EQ(p->out(), "0\n");
        }
    }
}

// Only the start of each reply is compared, up to the key or command it names, so the explanation
// that may follow is not fixed here.
TEST_F(CommandsTest, ArgumentsAreCheckedAgainstTheSchema) {
    struct Case {
        const char* name;
        const char* args;
        const char* reply_start;
    };
    // Values just outside what a key accepts. 5.0 is refused for an integer although it is whole,
    // 9223372036854775808 is one more than the largest signed 64-bit number, 256 is one more than
    // a byte holds, and the range has a start but no end. Command names are compared with their
    // case, so Scan_File is unknown.
    const Case cases[] = {
        {"get_audit_entries", "{\"limit\":2.5}", "invalid args `limit` for command `get_audit_entries`"},
        {"get_audit_entries", "{\"limit\":-1}", "invalid args `limit` for command `get_audit_entries`"},
        {"get_audit_entries", "{\"limit\":\"3\"}", "invalid args `limit` for command `get_audit_entries`"},
        {"scan_file", "{}", "command scan_file missing required key filePath"},
        {"scan_file", "{\"filePath\":5}", "invalid args `filePath` for command `scan_file`"},
        {"get_effective_verdict", "{\"entryId\":5.0}", "invalid args `entryId` for command `get_effective_verdict`"},
        {"get_effective_verdict", "{\"entryId\":9223372036854775808}", "invalid args `entryId` for command `get_effective_verdict`"},
        {"setup_start", "{\"clean\":1}", "invalid args `clean` for command `setup_start`"},
        {"sign_bytes", "{\"payload\":[1,256]}", "invalid args `payload` for command `sign_bytes`"},
        {"generate_pdf_report", "{\"scope\":{\"kind\":\"range\",\"from_unix\":0}}", "invalid args `scope` for command `generate_pdf_report`"},
        {"Scan_File", "{}", "command Scan_File not found"},
        {"no_such_command", "{}", "command no_such_command not found"},
    };
    for (const auto& c : cases) {
        auto r = call(c.name, c.args);
        EXPECT_EQ(r.status, 1) << c.name << c.args;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(r.out.rfind(c.reply_start, 0), 0u) << r.out;
    }
}

// Counts how often a body runs. A refused call must leave the count alone, because a body relies
// on its arguments having been checked.
TEST(Dispatch, RefusedArgumentsNeverReachTheBody) {
    auto table = CommandTable::standard();
    std::atomic<int> runs{0};
    // Binding replaces the body and keeps the argument rules of the standard table, so those rules
    // are what is tested. It has to happen before the table is moved into the dispatcher.
    table.bind("get_audit_entries", [&](const CommandContext&, const Json&) {
        ++runs;
        return Json::array();
    });
    Dispatcher d(std::move(table), CommandContext{});
    EXPECT_FALSE(d.call("get_audit_entries", {{"limit", 2.5}}).ok);
    EXPECT_FALSE(d.call("get_audit_entries", {{"limit", -1}}).ok);
    EXPECT_FALSE(d.call("GET_AUDIT_ENTRIES", Json::object()).ok);
    // A fraction, a negative number and a name in the wrong case were all stopped before the body.
    EXPECT_EQ(runs.load(), 0);
    EXPECT_TRUE(d.call("get_audit_entries", Json::object()).ok);
    EXPECT_TRUE(d.call("get_audit_entries", {{"limit", nullptr}}).ok);
    EXPECT_EQ(runs.load(), 2);
    // For an unknown command invoke returns false and never runs the callback, so the return value
    // is the caller's only sign that no reply will come.
    bool handled = d.invoke("nope", Json::object(), [](Reply) { ADD_FAILURE() << "resolved an unknown command"; });
    EXPECT_FALSE(handled);
}

// Binding keeps the table as it is and leaves no command without a body (a name listed twice
// would leave its second entry unbound).
TEST(Dispatch, EveryCommandOfTheTableHasABody) {
    const CommandTable bare = CommandTable::standard();
    const CommandTable bound = CommandTable::with_handlers();
    // With an empty table the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(bare.specs().empty());
    ASSERT_EQ(bound.specs().size(), bare.specs().size());
    for (std::size_t i = 0; i < bare.specs().size(); ++i) {
        const CommandSpec& s = bound.specs()[i];
        EXPECT_EQ(s.name, bare.specs()[i].name);
        EXPECT_TRUE(s.body != nullptr) << s.name << " has no body";
    }
}

TEST_F(CommandsTest, SettingsCardsAndAssessment) {
    // A key that was never set reads as null, while one set to the empty string reads as the empty
    // string; the two must stay distinct.
    EXPECT_EQ(ok("get_app_setting", "{\"key\":\"language\"}"), nullptr);
    EXPECT_EQ(ok("set_app_setting", "{\"key\":\"language\",\"value\":\"\"}"), nullptr);
    EXPECT_EQ(ok("get_app_setting", "{\"key\":\"language\"}"), "");
    EXPECT_EQ(ok("dismiss_card", "{\"cardId\":\"c\"}"), nullptr);
    // Dismissing the same card again is no error, and the list below still holds it once.
    EXPECT_EQ(ok("dismiss_card", "{\"cardId\":\"c\"}"), nullptr);
    EXPECT_EQ(ok("get_dismissed_card_ids", "{}"), Json::array({"c"}));
    // The answers are passed as a string that itself contains JSON, hence the two levels of
    // escaping.
    auto e = ok("save_assessment", "{\"answersJson\":\"{\\\"q1\\\": true}\",\"assessmentText\":\"\"}");
    EXPECT_EQ(e["fileName"], "Compliance Assessment");
    EXPECT_EQ(e["filePath"], "");
    EXPECT_EQ(e["fileSize"], 0);
    EXPECT_EQ(e["fileType"], "assessment");
    EXPECT_EQ(e["status"], "analyzed");
    EXPECT_EQ(e["analysis"], nullptr);
    // The assessment is an entry of the log with the status analyzed, but it does not count as a
    // scan.
    EXPECT_EQ(ok("get_total_scan_count", "{}"), 0);
}

// The same guarantee as for two processes, here within one: a hundred scans are started without
// waiting for each other, and their entries must still form one line of links.
TEST(Dispatch, ConcurrentScansFormOneLinkedChain) {
    TempDir data, files;
    // The database is opened by this process itself, so the variable has to be set before
    // start_headless looks for the data folder.
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    test::write_file(files / "a.jpg", "jpeg");
    auto dispatcher = start_headless(false);
    std::vector<std::future<Reply>> replies;
    for (int i = 0; i < 100; ++i) {
        // The promise is shared with the callback, so it outlives this turn of the loop. Sharing
        // also keeps the callback copyable, which a promise held by value would not.
        auto p = std::make_shared<std::promise<Reply>>();
        replies.push_back(p->get_future());
        ASSERT_TRUE(dispatcher->invoke("scan_file", {{"filePath", (files / "a.jpg").string()}},
                                       [p](Reply r) { p->set_value(std::move(r)); }));
    }
    // Waiting for every reply before the log is read; otherwise entries could still be missing.
    for (auto& f : replies) EXPECT_TRUE(f.get().ok);
    auto& state = *dispatcher->context().state;
    // The limit is well above 100, so surplus entries would show in the count as well.
    auto entries = state.db->with([](AuditDb& db) { return list_recent_entries(db, 1000); });
    ASSERT_EQ(entries.size(), 100u);
    // Newest first means that the older neighbour of entry i is at i + 1. A hundred entries give
    // 99 pairs, and the loop stops before the oldest, which has no neighbour.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) EXPECT_EQ(entries[i].prev_hash, entries[i + 1].chain_hash);
    EXPECT_EQ(state.db->with([](AuditDb& db) { return verify_chain(db); }), std::nullopt);
}

// Start-up of the real program binary. Without a display the shell cannot run, so the
// process ends after the start-up checks.
class StartupTest : public ::testing::Test {
protected:
    // A closed session bus address: the program never meets a running instance of the desktop.
    static constexpr const char* kNoSessionBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent";
    test::ProcessResult start() { return start_in(data.path()); }
    // Runs the real program on a given data folder. The two display variables are named without a
    // value so that the program gets no display and ends by itself instead of opening a window.
    static test::ProcessResult start_in(const std::filesystem::path& xdg_data) {
        return test::run_process({(test::build_dir() / "kestrin-lumet").string()},
                                 {"XDG_DATA_HOME=" + xdg_data.string(), "DISPLAY", "WAYLAND_DISPLAY", kNoSessionBus});
    }
    // Keeps the lines that begin with WARNING, in their order, so messages that other libraries
    // print to standard error do not disturb a comparison.
    static std::vector<std::string> warnings(const std::string& err) {
        std::vector<std::string> out;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("WARNING", 0) == 0) out.push_back(line);
        return out;
    }
    // The search goes on one character after each hit, so overlapping hits count too.
    static std::size_t count(const std::string& hay, const std::string& needle) {
        std::size_t n = 0;
        for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
        return n;
    }
    TempDir data;
};

// Three starts on one data folder: an empty one, one with three good entries, and one with an
// entry changed behind the program's back.
TEST_F(StartupTest, BrokenChainIsReportedOnceAndIntactChainSilently) {
    auto first = start();
    EXPECT_TRUE(std::filesystem::exists(data.path() / "eu.kestrin.app" / "audit.db"));
    EXPECT_EQ(first.err.find("WARNING"), std::string::npos) << first.err;
    {
        // The block closes the database before the program opens it, here and in the next change
        // below.
        auto db = open_audit_db_in(data.path() / "eu.kestrin.app");
        for (const char* n : {"a.png", "b.png", "c.png"}) insert_entry(*db, n, n, 1, FileType::Image, "x");
    }
    auto intact = start();
    EXPECT_EQ(intact.err.find("WARNING"), std::string::npos) << intact.err;
    {
        auto db = open_audit_db_in(data.path() / "eu.kestrin.app");
        // The size is part of what the chain hash covers. Changing it without renewing the hash
        // means entry 2 no longer matches its own hash.
        db->exec("UPDATE audit_entries SET file_size = 2 WHERE id = 2");
    }
    auto broken = start();
    EXPECT_EQ(count(broken.err, "WARNING: Hash chain broken at entry id 2. The audit log may have been tampered with.\n"),
              1u)
        << broken.err;
    // No second warning may come from the check of the last entry: entry 3 was not touched and is
    // still the recorded one.
    EXPECT_EQ(count(broken.err, "WARNING"), 1u);
}

// The chain check cannot see that entries are gone from the end, since what remains still links
// up. The head file, which records the last entry outside the database, closes that gap, and each
// case damages one of the two.
TEST_F(StartupTest, ALogThatLostItsRecordedLastEntryIsReported) {
    namespace fs = std::filesystem;
    const std::string ends_before =
        "WARNING: The audit log ends before entry id 3, its last recorded entry. Entries may have been removed "
        "from the audit log.";
    const std::string differs =
        "WARNING: Entry id 3 is not the entry recorded as the last one. The audit log may have been tampered with.";
    // Makes a damage step out of one SQL statement. The database is a temporary, closed again at
    // the end of the statement, so the program started next finds it free.
    const auto sql = [](const char* text) {
        return [text](const fs::path& folder) { open_audit_db_in(folder)->exec(text); };
    };
    // The warnings must match completely and in order; an empty list asks for a silent start.
    // {head} stands for the path of the head file, which is known only once the case has its
    // folder.
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> damage;
        std::vector<std::string> warnings;
    };
    // Before the damage the log ends at entry 3 and the head names it. A missing head, or one that
    // names an earlier entry still in the log, is accepted. A log that ends before the recorded
    // entry, or holds another one in its place, is reported. Changing only the hash of entry 3
    // gives two warnings, as it fails both checks.
    const Case cases[] = {
        {"fresh data folder", [](const fs::path& folder) { fs::remove_all(folder); }, {}},
        {"log from before the head was kept", [](const fs::path& folder) { fs::remove(folder / kChainHeadFileName); },
         {}},
        {"intact", [](const fs::path&) {}, {}},
        {"last append not recorded yet",
         [](const fs::path& folder) {
             // This is the state left when a process ends after storing an entry but before
             // recording it: the log goes up to 3 and the head still names 2. It must not raise an
             // alarm.
             const auto second = get_entry(*open_audit_db_in(folder), 2);
             test::write_file(folder / kChainHeadFileName, "2 " + second.chain_hash + "\n");
         },
         {}},
        {"database truncated to 0 bytes", [](const fs::path& folder) { fs::resize_file(folder / "audit.db", 0); },
         {ends_before}},
        {"table dropped", sql("DROP TABLE audit_entries"), {ends_before}},
        {"newest rows deleted", sql("DELETE FROM audit_entries WHERE id > 1"), {ends_before}},
        {"last row's chain hash changed", sql("UPDATE audit_entries SET chain_hash = upper(chain_hash) WHERE id = 3"),
         {"WARNING: Hash chain broken at entry id 3. The audit log may have been tampered with.", differs}},
        {"last row rewritten with a matching chain hash",
         [](const fs::path& folder) {
             // The hash is computed after the name is changed, so the rewritten entry agrees with
             // itself and with entry 2. The chain check passes, and only the comparison with the
             // head file can tell.
             auto db = open_audit_db_in(folder);
             auto e = get_entry(*db, 3);
             e.file_name = "other.png";
             e.chain_hash = compute_chain_hash(e);
             db->prepare("UPDATE audit_entries SET file_name = ?1, chain_hash = ?2 WHERE id = 3")
                 .bind(1, e.file_name)
                 .bind(2, e.chain_hash)
                 .run();
         },
         {differs}},
        {"head file damaged",
         [](const fs::path& folder) { test::write_file(folder / kChainHeadFileName, "three\n"); },
         {"WARNING: The recorded last entry of the audit log could not be checked: io error: the file {head} does "
          "not name an entry"}},
    };
    for (const auto& c : cases) {
        // Each case has a data folder of its own, so no damage carries over to the next.
        TempDir xdg;
        const auto folder = xdg.path() / "eu.kestrin.app";
        {
            auto db = open_audit_db_in(folder);
            for (const char* n : {"a.png", "b.png", "c.png"}) insert_entry(*db, n, n, 1, FileType::Image, "x");
        }
        // SQLite folds its write-ahead log into the database and removes it when the last
        // connection closes. If it were still there, entries could survive in it while audit.db is
        // cut or changed.
        ASSERT_FALSE(fs::exists(folder / "audit.db-wal")) << c.what;
        c.damage(folder);
        // The cases are constant, so the path is filled in on a copy. The mark {head} is six
        // characters long, the count given to replace.
        auto expected = c.warnings;
        for (auto& w : expected)
            if (const auto at = w.find("{head}"); at != std::string::npos)
                w.replace(at, 6, (folder / kChainHeadFileName).string());
        const auto r = start_in(xdg.path());
        // The status is the same with and without warnings: the missing display ends the program,
        // and a damaged log does not stop it earlier.
        EXPECT_EQ(r.status, 101) << c.what;
        EXPECT_EQ(warnings(r.err), expected) << c.what << "\n" << r.err;
    }
}

// In this process, with standard error sent to a file: every worker of the blocking pool is
// held until the shell lets them go, so a check on the pool cannot have run when the shell is
// entered, and one that start-up ran itself would already have printed. The warning comes
// once, before run returns.
TEST_F(StartupTest, TheWindowDoesNotWaitForTheChainCheckAndItsWarningStillComes) {
    {
        auto db = open_audit_db_in(data.path() / "eu.kestrin.app");
        for (const char* n : {"a.png", "b.png", "c.png"}) insert_entry(*db, n, n, 1, FileType::Image, "x");
        // The name is covered by the chain hash, so entry 2 is broken and the check has something
        // to print.
        db->exec("UPDATE audit_entries SET file_name = 'renamed.png' WHERE id = 2");
    }
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    test::ScopedEnv home("HOME", std::nullopt);  // no inbox watcher thread

    constexpr int kWorkers = 64;  // the blocking pool's most
    std::mutex m;
    std::condition_variable cv;
    int holding = 0;
    bool released = false, gave_up = false;
    std::vector<std::future<void>> holders;
    for (int i = 0; i < kWorkers; ++i)
        holders.push_back(blocking_pool().submit([&] {
            std::unique_lock<std::mutex> lock(m);
            ++holding;
            cv.notify_all();
            // The time limit keeps a mistake from becoming a hang. If start-up waited for the pool
            // before entering the shell, the workers would give up after 20 seconds, and gave_up
            // would fail the test.
            if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; })) gave_up = true;
        }));
    {
        std::unique_lock<std::mutex> lock(m);
        // Start-up may begin only when all 64 workers are held; a free one could run the check
        // before the shell is entered.
        cv.wait(lock, [&] { return holding == kWorkers; });
    }

    const auto log = data.path() / "stderr.txt";
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(log_fd, 0);
    // Text still buffered has to go out before the descriptor changes, or it would land in the
    // wrong place. The duplicate keeps the original standard error, so it can be put back
    // afterwards.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(log_fd, 2);
    std::string in_shell;
    bool pool_held_in_shell = false;
    // The callback stands in for the shell. Its result becomes the result of run, and 7 is
    // returned so that it cannot be mistaken for one of start-up's own statuses, such as 101.
    const int status = run([&](std::shared_ptr<Dispatcher> d) {
        EXPECT_TRUE(d);
        // The log is read before the workers are released. The other way round, the check could
        // print in between and the test would fail by chance.
        in_shell = test::read_file(log);
        // The lock covers both flags, which the held workers read and write under the same mutex.
        std::lock_guard<std::mutex> lock(m);
        pool_held_in_shell = !gave_up;
        released = true;
        cv.notify_all();
        return 7;
    });
    // Flushed while descriptor 2 still points at the log, so that late text is counted and not
    // sent to the real standard error.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(log_fd);
    // The tasks refer to the mutex, the condition and the flags on this stack, so each must have
    // finished before the function ends.
    for (auto& h : holders) h.get();
    const std::string err = test::read_file(log);
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(pool_held_in_shell);
    EXPECT_EQ(in_shell.find("WARNING"), std::string::npos) << in_shell;
    EXPECT_EQ(count(err, "WARNING: Hash chain broken at entry id 2. The audit log may have been tampered with.\n"), 1u)
        << err;
    EXPECT_EQ(count(err, "WARNING"), 1u) << err;
}

// With neither XDG_DATA_HOME nor HOME there is no place for the database. A missing display also
// ends in status 101, so the exact text is what shows that start-up stopped at the database; it
// contains the error's diagnostic form.
TEST_F(StartupTest, NoDataFolderIsFatalWithStatus101) {
    auto r = test::run_process({(test::build_dir() / "kestrin-lumet").string()},
                               {"XDG_DATA_HOME", "HOME", "DISPLAY", "WAYLAND_DISPLAY", kNoSessionBus});
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.err, "Failed to init audit database: Internal(\"could not find local data dir\")\n");
}

}  // namespace
}  // namespace kestrin
