// The command layer: argument checks before any body runs, replies, and the core commands
// driven through kestrin-call and the dispatcher.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <future>

#include "audit/db/entries.hpp"
#include "lib/app.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/dispatch.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

using test::TempDir;

struct CallResult {
    int status;
    std::string out;
};

class CommandsTest : public ::testing::Test {
protected:
    CallResult call(const std::string& name, const std::string& args) {
        auto r = test::run_process({test::kestrin_call_path(), name, args}, {"XDG_DATA_HOME=" + data.path().string()});
        std::string out = r.out;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return {r.status, out};
    }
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
    EXPECT_EQ(first["prevHash"], nullptr);
    EXPECT_EQ(first["sha256"], second["sha256"]);
    EXPECT_EQ(first["fileType"], "image");
    EXPECT_EQ(first["status"], "recorded");
    EXPECT_EQ(ok("get_audit_count", "{}"), 2);
    EXPECT_EQ(ok("get_total_scan_count", "{}"), 0);
    auto list = ok("get_audit_entries", "{}");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], 2);
    EXPECT_EQ(ok("get_audit_entries", "{\"limit\":null}").size(), 2u);
    EXPECT_EQ(ok("get_audit_entries", "{\"limit\":1}").size(), 1u);
}

TEST_F(CommandsTest, IntakeErrors) {
    test::write_file(files / "t.txt", "x");
    test::write_file(files / "noext", "x");
    test::write_file(files / "dot.", "x");
    ASSERT_EQ(::mkfifo((files / "pipe.png").c_str(), 0600), 0);
    struct Case {
        std::string path, reply;
    };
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
    EXPECT_EQ(ok("get_audit_count", "{}"), 0);
}

// A relative path is recorded as the absolute, lexically normal path of the file it names from
// the caller's working folder, and that file is the one hashed; so from any other folder the
// entry still names the file that was recorded.
TEST_F(CommandsTest, RelativePathsAreRecordedAbsoluteAndNormal) {
    std::filesystem::create_directories(files / "a" / "sub");
    std::filesystem::create_directories(files / "b");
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
        auto r = test::run_process(
            {"/usr/bin/env", "-C", c.cwd, test::kestrin_call_path(), "scan_file", Json{{"filePath", c.path}}.dump()}, env);
        ASSERT_EQ(r.status, 0) << c.cwd << " " << c.path << ": " << r.out << r.err;
        const Json entry = Json::parse(r.out);
        EXPECT_EQ(entry["filePath"], c.recorded) << c.cwd << " " << c.path;
        EXPECT_EQ(entry["fileName"], "pic.png");
        EXPECT_EQ(entry["sha256"], test::python_sha256(c.recorded)) << c.cwd << " " << c.path;
    }
    auto listed = test::run_process({"/usr/bin/env", "-C", "/", test::kestrin_call_path(), "get_audit_entries", "{}"}, env);
    ASSERT_EQ(listed.status, 0) << listed.out;
    const Json list = Json::parse(listed.out);
    ASSERT_EQ(list.size(), std::size(cases));
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]["filePath"], cases[std::size(cases) - 1 - i].recorded);
}

// A path holding a NUL is refused by every command that takes a path, before its body runs:
// the system would end "notes.txt\0.png" at the NUL and read notes.txt.
TEST_F(CommandsTest, PathsHoldingANulAreRefused) {
    test::write_file(files / "notes.txt", "not a picture");
    const std::string path = (files / "notes.txt").string() + std::string("\0.png", 5);
    const struct {
        const char* name;
        const char* key;
    } cases[] = {{"scan_file", "filePath"}, {"workflow_start", "filePath"}, {"file_preview", "filePath"},
                 {"reveal_in_folder", "path"}};
    for (const auto& c : cases) {
        auto r = call(c.name, Json{{c.key, path}}.dump());
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, std::string("invalid args `") + c.key + "` for command `" + c.name +
                             "`: a path cannot hold a NUL character");
    }
    EXPECT_EQ(ok("get_audit_count", "{}"), 0);
}

TEST_F(CommandsTest, ArgumentsAreCheckedAgainstTheSchema) {
    struct Case {
        const char* name;
        const char* args;
        const char* reply_start;
    };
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
        EXPECT_EQ(r.out.rfind(c.reply_start, 0), 0u) << r.out;
    }
}

TEST(Dispatch, RefusedArgumentsNeverReachTheBody) {
    auto table = CommandTable::standard();
    std::atomic<int> runs{0};
    table.bind("get_audit_entries", [&](const CommandContext&, const Json&) {
        ++runs;
        return Json::array();
    });
    Dispatcher d(std::move(table), CommandContext{});
    EXPECT_FALSE(d.call("get_audit_entries", {{"limit", 2.5}}).ok);
    EXPECT_FALSE(d.call("get_audit_entries", {{"limit", -1}}).ok);
    EXPECT_FALSE(d.call("GET_AUDIT_ENTRIES", Json::object()).ok);
    EXPECT_EQ(runs.load(), 0);
    EXPECT_TRUE(d.call("get_audit_entries", Json::object()).ok);
    EXPECT_TRUE(d.call("get_audit_entries", {{"limit", nullptr}}).ok);
    EXPECT_EQ(runs.load(), 2);
    bool handled = d.invoke("nope", Json::object(), [](Reply) { ADD_FAILURE() << "resolved an unknown command"; });
    EXPECT_FALSE(handled);
}

TEST_F(CommandsTest, SettingsCardsAndAssessment) {
    EXPECT_EQ(ok("get_app_setting", "{\"key\":\"language\"}"), nullptr);
    EXPECT_EQ(ok("set_app_setting", "{\"key\":\"language\",\"value\":\"\"}"), nullptr);
    EXPECT_EQ(ok("get_app_setting", "{\"key\":\"language\"}"), "");
    EXPECT_EQ(ok("dismiss_card", "{\"cardId\":\"c\"}"), nullptr);
    EXPECT_EQ(ok("dismiss_card", "{\"cardId\":\"c\"}"), nullptr);
    EXPECT_EQ(ok("get_dismissed_card_ids", "{}"), Json::array({"c"}));
    auto e = ok("save_assessment", "{\"answersJson\":\"{\\\"q1\\\": true}\",\"assessmentText\":\"\"}");
    EXPECT_EQ(e["fileName"], "Compliance Assessment");
    EXPECT_EQ(e["filePath"], "");
    EXPECT_EQ(e["fileSize"], 0);
    EXPECT_EQ(e["fileType"], "assessment");
    EXPECT_EQ(e["status"], "analyzed");
    EXPECT_EQ(e["analysis"], nullptr);
    EXPECT_EQ(ok("get_total_scan_count", "{}"), 0);
}

TEST(Dispatch, ConcurrentScansFormOneLinkedChain) {
    TempDir data, files;
    test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    test::write_file(files / "a.jpg", "jpeg");
    auto dispatcher = start_headless(false);
    std::vector<std::future<Reply>> replies;
    for (int i = 0; i < 100; ++i) {
        auto p = std::make_shared<std::promise<Reply>>();
        replies.push_back(p->get_future());
        ASSERT_TRUE(dispatcher->invoke("scan_file", {{"filePath", (files / "a.jpg").string()}},
                                       [p](Reply r) { p->set_value(std::move(r)); }));
    }
    for (auto& f : replies) EXPECT_TRUE(f.get().ok);
    auto& state = *dispatcher->context().state;
    auto entries = state.db->with([](AuditDb& db) { return list_recent_entries(db, 1000); });
    ASSERT_EQ(entries.size(), 100u);
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) EXPECT_EQ(entries[i].prev_hash, entries[i + 1].chain_hash);
    EXPECT_EQ(state.db->with([](AuditDb& db) { return verify_chain(db); }), std::nullopt);
}

// Start-up of the real program binary. Without a display the shell cannot run, so the
// process ends after the start-up checks.
class StartupTest : public ::testing::Test {
protected:
    test::ProcessResult start() {
        return test::run_process({(test::build_dir() / "kestrin-lumet").string()},
                                 {"XDG_DATA_HOME=" + data.path().string(), "DISPLAY", "WAYLAND_DISPLAY"});
    }
    static std::size_t count(const std::string& hay, const std::string& needle) {
        std::size_t n = 0;
        for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
        return n;
    }
    TempDir data;
};

TEST_F(StartupTest, BrokenChainIsReportedOnceAndIntactChainSilently) {
    auto first = start();
    EXPECT_TRUE(std::filesystem::exists(data.path() / "eu.kestrin.app" / "audit.db"));
    EXPECT_EQ(first.err.find("WARNING"), std::string::npos) << first.err;
    {
        auto db = open_audit_db_in(data.path() / "eu.kestrin.app");
        for (const char* n : {"a.png", "b.png", "c.png"}) insert_entry(*db, n, n, 1, FileType::Image, "x");
    }
    auto intact = start();
    EXPECT_EQ(intact.err.find("WARNING"), std::string::npos) << intact.err;
    {
        auto db = open_audit_db_in(data.path() / "eu.kestrin.app");
        db->exec("UPDATE audit_entries SET file_size = 2 WHERE id = 2");
    }
    auto broken = start();
    EXPECT_EQ(count(broken.err, "WARNING: Hash chain broken at entry id 2. The audit log may have been tampered with.\n"),
              1u)
        << broken.err;
    EXPECT_EQ(count(broken.err, "WARNING"), 1u);
}

TEST_F(StartupTest, NoDataFolderIsFatalWithStatus101) {
    auto r = test::run_process({(test::build_dir() / "kestrin-lumet").string()},
                               {"XDG_DATA_HOME", "HOME", "DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.err, "Failed to init audit database: Internal(\"could not find local data dir\")\n");
}

}  // namespace
}  // namespace kestrin
