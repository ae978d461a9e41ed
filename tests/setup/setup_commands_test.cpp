// The setup commands through the command layer: starting, watching and cancelling a run, and a
// full run that installs models and working tools where the analysers look for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "analysis/model_loader/model_slot.hpp"
#include "audit/db/database.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/dispatch.hpp"
#include "platform/paths.hpp"
#include "setup_fixture.hpp"

namespace kestrin::test {
namespace {

// Drives setup through the dispatcher's named commands, against a scripted loopback server and a
// temporary data folder. A typical test writes files, registers routes, builds a config and passes
// it to start, which wraps a fresh runtime in a dispatcher. It then calls setup_start and polls
// setup_progress until the state leaves "running", because the run goes on after the command has
// replied. The server has to be started before items are built, since their URLs contain its
// address. Its request log shows afterwards what was downloaded, resumed or not asked for.
fs::path repo_file(const std::string& relative) { return test_source_dir().parent_path() / relative; }

// The maintainer script that fills the download list's sizes and digests.
ProcessResult refresh_downloads(const std::string& base, const fs::path& list) {
    // The script rewrites the file given as --list in place, so callers pass a copy of the shipped
    // list. Exit status and error output are left for the caller to judge, as one test expects a
    // failure.
    return run_process(
        {system_python(), repo_file("scripts/refresh-downloads").string(), "--base", base, "--list", list.string()});
}

// Members are destroyed in reverse order, so the dispatcher goes first, while the fixture's server
// and folders still exist.
class SetupCommands : public ::testing::Test {
protected:
    SetupFixture fx;
    // Null until start has run; ok and the wait helpers dereference it, so start comes first in a
    // test.
    std::unique_ptr<Dispatcher> d;

    // Replaces any earlier dispatcher. The setup commands work with a null state; a test that also
    // scans or analyses files passes a real one.
    void start(SetupConfig cfg, std::shared_ptr<AppState> state = nullptr) {
        CommandContext ctx;
        ctx.state = std::move(state);
        ctx.setup = std::make_shared<SetupRuntime>(std::move(cfg));
        d = std::make_unique<Dispatcher>(CommandTable::with_handlers(), std::move(ctx));
    }
    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A
    // refused call is recorded as a failure and its reply is still handed back, so the test goes
    // on.
    Json ok(const std::string& name, const Json& args = Json::object()) {
        Reply r = d->call(name, args);
        EXPECT_TRUE(r.ok) << name << ": " << json::dump(r.value);
        return r.value;
    }
    // Polls setup_progress until `until` holds for it (at most 60 s).
    template <typename Pred>
    Json wait_for(Pred until) {
        Json p;
        // The assignment inside the condition keeps the latest poll in p. After a timeout the next
        // line therefore tests and prints the last progress seen, which is why the result of
        // wait_until can be ignored.
        wait_until([&] { return until(p = ok("setup_progress")); }, std::chrono::seconds(60));
        EXPECT_TRUE(until(p)) << json::dump(p);
        return p;
    }
    // "idle" also counts as ended, so this is called once setup_start has returned and relies on
    // the state having left "idle" by then.
    Json wait_until_ended() {
        return wait_for([](const Json& p) { return p["state"] != "running"; });
    }
};

TEST_F(SetupCommands, ProgressBeforeAnyStartAndArgumentChecks) {
    start(fx.config({}));
    EXPECT_EQ(json::dump(ok("setup_progress")), R"({"state":"idle","items":[],"error":null})");
    // The flag missing, a text and the number 1: "clean" must be present and a real boolean, with
    // no conversion from truthy values.
    for (const Json& args : {Json::object(), Json{{"clean", "yes"}}, Json{{"clean", 1}}}) {
        Reply r = d->call("setup_start", args);
        EXPECT_FALSE(r.ok) << json::dump(args);
        // Fatal, because get<std::string>() on the next line throws when the value is not a text.
        ASSERT_TRUE(r.value.is_string());
        EXPECT_NE(r.value.get<std::string>().find("clean"), std::string::npos) << json::dump(r.value);
    }
    EXPECT_EQ(ok("setup_progress")["state"], "idle");
}

TEST_F(SetupCommands, ProgressJsonKeysWithAFailure) {
    fx.start_server();
    write_file(fx.file("cf"), "0123456789");
    fx.route("/image_cf", fx.file("cf"), {"status:404"});
    start(fx.config({fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false)}));
    // The start itself succeeds with null even though the download will fail; a failure of the run
    // shows up in setup_progress alone.
    EXPECT_TRUE(ok("setup_start", {{"clean", false}}).is_null());
    const Json p = wait_until_ended();
    EXPECT_EQ(json_keys(p), (std::vector<std::string>{"state", "items", "error"}));
    ASSERT_EQ(p["items"].size(), 1u);
    EXPECT_EQ(json_keys(p["items"][0]), (std::vector<std::string>{"id", "phase", "done", "total"}));
    // An error carries the same four keys whatever its cause, so needed and free are present, as
    // zeros, for an HTTP failure too.
    EXPECT_EQ(json_keys(p["error"]), (std::vector<std::string>{"code", "item", "needed", "free"}));
    // Comparing the dumped text also fixes the key order and the number format. The total of 10 is
    // the length of the served file, and done stays 0 because no body was stored.
    EXPECT_EQ(json::dump(p), R"({"state":"failed","items":[{"id":"image_cf","phase":"failed","done":0,"total":10}],)"
                             R"("error":{"code":"http-404","item":"image_cf","needed":0,"free":0}})");
}

TEST_F(SetupCommands, DiskFullReportsNeededAndFree) {
    // No route is registered: the server is needed just to give the item a URL, as the run is
    // expected to stop before it downloads.
    fx.start_server();
    write_file(fx.file("cf"), "0123456789");
    auto cfg = fx.config({fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false)});
    // Overrides the fixture's free space of 0, a value with which other tests finish their runs,
    // so 0 does not count as a full disk.
    cfg.free_space = [](const fs::path&) { return std::uint64_t{1234}; };
    start(cfg);
    ok("setup_start", {{"clean", false}});
    const Json p = wait_until_ended();
    // The need is the item's 10 bytes plus 360,000,000. The shortage concerns the run as a whole,
    // so the error names no item and the item stays "pending" instead of "failed".
    EXPECT_EQ(json::dump(p), R"({"state":"failed","items":[{"id":"image_cf","phase":"pending","done":0,"total":10}],)"
                             R"("error":{"code":"disk-full","item":"","needed":360000010,"free":1234}})");
}

// A second start during a run changes nothing, not even with clean; a cancel keeps the partial
// download and the item's last progress; a clean start then downloads from the first byte.
TEST_F(SetupCommands, StartWhileRunningCancelAndCleanRestart) {
    fx.start_server();
    const std::string content = pattern_bytes(200'000, 5);
    write_file(fx.file("cf"), content);
    write_file(fx.file("vav"), "vav-bytes");
    // One step is used per request: the first download is slow enough to be caught while running,
    // and the request after the restart gets the "range" step.
    fx.route("/image_cf", fx.file("cf"), {"slow:2048:20", "range"});
    fx.route("/image_vav", fx.file("vav"), {"range"});
    auto cf = fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false);
    auto vav = fx.item("image_vav", fx.file("vav"), "image-check/vav.int8.onnx", false);
    // A partial download of the second item that a clean start would delete.
    const auto vav_part = partial_path(item_target_path(vav, fx.data_dir()));
    fs::create_directories(vav_part.parent_path());
    // These three bytes are a true prefix of "vav-bytes", so resuming from them would give the
    // right file as well. Only the request's range can tell a resume from a fresh download, hence
    // the check at the end.
    write_file(vav_part, "vav");
    start(fx.config({cf, vav}));

    ok("setup_start", {{"clean", false}});
    // Waiting for done above 0 ensures that the cancel below finds a partial file with something
    // in it.
    wait_for([](const Json& p) { return p["items"][0]["phase"] == "downloading" && p["items"][0]["done"] > 0; });
    // The reply is the same null as for an accepted start, so the caller cannot tell that it was
    // ignored; the surviving partial file shows that clean had no effect.
    EXPECT_TRUE(ok("setup_start", {{"clean", true}}).is_null());
    EXPECT_TRUE(fs::exists(vav_part));
    // Confirms that the second start really met a running setup and not one that had just ended.
    EXPECT_EQ(ok("setup_progress")["state"], "running");

    EXPECT_TRUE(ok("setup_cancel").is_null());
    const Json p = wait_until_ended();
    EXPECT_EQ(p["state"], "cancelled");
    // A cancel is an outcome of its own and not an error.
    EXPECT_TRUE(p["error"].is_null());
    EXPECT_EQ(p["items"][0]["phase"], "downloading");
    EXPECT_EQ(p["items"][1]["phase"], "pending");
    const auto cf_part = partial_path(item_target_path(cf, fx.data_dir()));
    ASSERT_TRUE(fs::exists(cf_part));
    const auto kept = fs::file_size(cf_part);
    // The reported progress must agree with the bytes on disk, since a later resume continues from
    // the length of that file.
    EXPECT_EQ(p["items"][0]["done"], kept);
    EXPECT_GT(kept, 0u);
    // A shorter file proves that the cancel came before the download was complete; the next check
    // shows that what was kept is an unbroken prefix.
    EXPECT_LT(kept, content.size());
    EXPECT_EQ(read_file(cf_part), content.substr(0, kept));

    // The same runtime is used again, so this also shows that the earlier cancel does not carry
    // over into a new run.
    ok("setup_start", {{"clean", true}});
    const Json q = wait_until_ended();
    EXPECT_EQ(q["state"], "done") << json::dump(q);
    EXPECT_EQ(read_file(item_target_path(cf, fx.data_dir())), content);
    EXPECT_EQ(read_file(item_target_path(vav, fx.data_dir())), "vav-bytes");
    const auto reqs = fx.requests();
    // One request from the cancelled run and two from the clean one. The second item was not
    // requested the first time, because items are downloaded one after the other.
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_TRUE(reqs[1]["range"].is_null()) << "the clean start asks for the whole file";
    EXPECT_TRUE(reqs[2]["range"].is_null()) << "the second item's partial download was deleted";
}

// A cancel ends the run while the server sends nothing at all, before the reply or in the middle
// of the body; the read timeout is far longer than the wait, so only the cancel can end it.
struct SilentCase {
    const char* name;
    // The server's script step for the single request of the case.
    const char* step;
    const char* phase;     // of the item once cancelled
    std::int64_t partial;  // length of the partial file afterwards; -1 absent
};

// Lets GoogleTest print a case by its name in failure messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const SilentCase& c) { return os << c.name; }

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the one from SetupCommands.
class SetupCancel : public SetupCommands, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SetupCancel, EndsCancelledWhileTheServerSendsNothing) {
    const SilentCase& c = GetParam();
    fx.start_server();
    write_file(fx.file("cf"), pattern_bytes(200'000, 13));
    fx.route("/image_cf", fx.file("cf"), {c.step});
    auto cfg = fx.config({fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false)});
    // Ten minutes against the 60 seconds that wait_for allows; the fixture's default of one second
    // would end the read by itself.
    cfg.read_timeout = std::chrono::minutes(10);
    start(cfg);

    ok("setup_start", {{"clean", false}});
    // Cancelling before the request is logged would test a run that has not reached the server
    // yet.
    ASSERT_TRUE(wait_until([&] { return fx.requests().size() == 1; }));
    // In the body case, waits until exactly the 50,000 bytes sent before the stall are counted.
    // Before a reply there is no progress to wait for.
    if (c.partial > 0) {
        wait_for([&](const Json& p) { return p["items"][0]["done"] == c.partial; });
    }
    EXPECT_EQ(ok("setup_progress")["state"], "running");
    ok("setup_cancel");
    const Json p = wait_for([](const Json& q) { return q["state"] != "running"; });
    EXPECT_EQ(p["state"], "cancelled") << json::dump(p);
    EXPECT_TRUE(p["error"].is_null());
    EXPECT_EQ(p["items"][0]["phase"], c.phase);
    // start took its own copy of cfg, so the manifest is still intact here.
    const auto part = partial_path(item_target_path(cfg.manifest[0], fx.data_dir()));
    // Until a reply arrives the item stays "pending" and no partial file is created; once the body
    // has begun, the bytes received are kept.
    if (c.partial < 0) {
        EXPECT_FALSE(fs::exists(part));
    } else {
        ASSERT_TRUE(fs::exists(part));
        EXPECT_EQ(fs::file_size(part), static_cast<std::uint64_t>(c.partial));
    }
    // The cancelled request is not tried again.
    EXPECT_EQ(fx.requests().size(), 1u);
}

// The last argument turns the case name into the test's suffix, so names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Loopback, SetupCancel,
                         ::testing::Values(SilentCase{"before_the_reply", "silent", "pending", -1},
                                           SilentCase{"inside_the_body", "stall-after:50000", "downloading", 50'000}),
                         [](const ::testing::TestParamInfo<SilentCase>& p) { return std::string(p.param.name); });

// The list the build carries knows no digest yet: setup refuses at once, without a request, and
// the status says which items cannot be installed.
TEST_F(SetupCommands, TheBuiltInListRefusesItemsWithoutADigestBeforeAnyRequest) {
    fx.start_server();
    // Must be set before builtin_manifest builds the URLs. A request made by mistake then reaches
    // the loopback server and its log.
    ScopedEnv base("KESTRIN_DOWNLOAD_BASE", fx.url(""));
    const auto manifest = builtin_manifest();
    const auto unknown = std::find_if(manifest.begin(), manifest.end(), [](const auto& m) { return !m.sha256; });
    // Once each item has a digest there is nothing left to refuse, so the test steps aside instead
    // of failing.
    if (unknown == manifest.end()) GTEST_SKIP() << "every item of the built-in list has its digest";
    // The manifest is copied here, so the iterator found above stays valid for the checks below.
    start(fx.config(manifest));

    const Json s = ok("setup_status");
    for (std::size_t i = 0; i < manifest.size(); ++i)
        EXPECT_EQ(s["items"][i]["installable"], manifest[i].sha256.has_value());
    ok("setup_start", {{"clean", false}});
    const Json p = wait_until_ended();
    EXPECT_EQ(json::dump(p["error"]), R"({"code":"no-digest","item":")" + unknown->id + R"(","needed":0,"free":0})");
    // The first item without a digest is the one marked "failed"; others stay "pending", even if
    // they lack a digest too. With no digest known at all, the phases are failed, pending,
    // pending, pending.
    for (std::size_t i = 0; i < manifest.size(); ++i)
        EXPECT_EQ(p["items"][i]["phase"], manifest[i].id == unknown->id ? "failed" : "pending") << manifest[i].id;
    EXPECT_TRUE(fx.requests().empty());
}

// The maintainer script fills the list's sizes and digests from what the server publishes; that
// list then installs and verifies every item.
TEST_F(SetupCommands, ARefreshedDownloadListInstallsEverything) {
    const fs::path models = fx.file("models");
    make_test_models(models);
    // The tools are short texts, which is enough because nothing in this test runs them.
    make_zip(fx.file("ff.zip"), {"bin/ffmpeg=text:tool", "bin/ffprobe=text:probe", "LICENSE=text:licence"});
    // Keyed by item id. The lookups use at(), so an item added to the list without a file here
    // throws and fails the test.
    const std::map<std::string, fs::path> served{{"image_cf", models / "cf.onnx"},
                                                 {"image_vav", models / "vav.onnx"},
                                                 {"audio", models / "audio.onnx"},
                                                 {"ffmpeg", fx.file("ff.zip")}};
    fx.start_server();
    const fs::path list = fx.file("downloads.json");
    const std::string shipped = read_file(repo_file("src/setup/manifest/downloads.json"));
    write_file(list, shipped);
    const Json items = json::parse_strict(shipped)->at("items");
    // Paths are taken from the list itself, so the routes follow it when it changes. Each route
    // answers two requests: one from the script and one from the installation.
    for (const auto& item : items)
        fx.route(item["path"].get<std::string>(), served.at(item["id"].get<std::string>()), {"range"});

    const ProcessResult r = refresh_downloads(fx.url(""), list);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fx.requests().size(), 4u);
    // Uses the same base as the script, so the parsed URLs lead to the routes that were measured.
    const auto manifest = parse_download_list(read_file(list), fx.url(""));
    for (const auto& m : manifest) {
        ASSERT_TRUE(m.sha256) << m.id;
        EXPECT_EQ(*m.sha256, python_sha256(served.at(m.id))) << m.id;
        // The shipped sizes are those of the real downloads, so a match with these small files
        // proves that the script replaced them.
        EXPECT_EQ(m.size, fs::file_size(served.at(m.id))) << m.id;
    }

    start(fx.config(manifest));
    const Json status = ok("setup_status");
    for (const auto& i : status["items"]) EXPECT_EQ(i["installable"], true);
    ok("setup_start", {{"clean", false}});
    const Json p = wait_until_ended();
    ASSERT_EQ(p["state"], "done") << json::dump(p);
    EXPECT_EQ(ok("setup_status")["ready"], true);
    for (const auto& m : manifest) {
        // The archive is not kept after unpacking, so there is no target file to compare; the
        // VERSION file below stands for it.
        if (m.is_archive) continue;
        EXPECT_EQ(read_file(item_target_path(m, fx.data_dir())), read_file(served.at(m.id))) << m.id;
    }
    // The marker ties the installed tools to the archive's digest, not just to its version.
    EXPECT_EQ(read_file(ffmpeg_dir(fx.data_dir()) / "VERSION"),
              "9.0.2 sha256:" + python_sha256(fx.file("ff.zip")) + "\n");
    // Four requests by the script and four by the installation; asking for the status causes none.
    EXPECT_EQ(fx.requests().size(), 8u);
}

// A file the script cannot fetch leaves the list as it was.
TEST_F(SetupCommands, TheRefreshScriptLeavesTheListAloneWhenAFileIsMissing) {
    write_file(fx.file("small"), "0123456789");
    fx.start_server();
    const fs::path list = fx.file("downloads.json");
    const std::string shipped = read_file(repo_file("src/setup/manifest/downloads.json"));
    write_file(list, shipped);
    const auto items = json::parse_strict(shipped)->at("items");
    // Leaves out the last item, ffmpeg. The other three can be fetched, so a script that saved
    // results as it went would already have changed the list.
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        fx.route(items[i]["path"].get<std::string>(), fx.file("small"), {"range"});

    const ProcessResult r = refresh_downloads(fx.url(""), list);
    EXPECT_NE(r.status, 0);
    // The error output has to name the item that could not be fetched.
    EXPECT_NE(r.err.find("ffmpeg: "), std::string::npos) << r.err;
    EXPECT_EQ(read_file(list), shipped);
}

TEST_F(SetupCommands, CancelWhileIdleIsClearedByTheNextStart) {
    fx.start_server();
    write_file(fx.file("cf"), pattern_bytes(50'000, 9));
    fx.route("/image_cf", fx.file("cf"), {"range"});
    start(fx.config({fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false)}));
    EXPECT_TRUE(ok("setup_cancel").is_null());
    EXPECT_EQ(ok("setup_progress")["state"], "idle");
    ok("setup_start", {{"clean", false}});
    // A cancel request left over from the idle state would end this run as "cancelled".
    EXPECT_EQ(wait_until_ended()["state"], "done");
}

// Everything served from loopback: the models land where the analysers read them, the archive
// becomes runnable tools, and setup_status then reports ready.
class FullRun : public SetupCommands {
protected:
    // Initialised after the base class, so fx is ready to use, and before SetUp, so the data
    // folder is already redirected when the runtime is made.
    ScopedEnv xdg{"XDG_DATA_HOME", (fx.file("xdg")).string()};
    // Leaves the variable unset, so that a value from the surrounding environment cannot lead to
    // other tools.
    ScopedEnv ffmpeg_env{"FFMPEG_DIR", std::nullopt};
    fs::path models = fx.file("models");
    fs::path wav = fx.file("tone.wav");

    void SetUp() override {
        make_test_models(models);
        // The real programs are packed from /usr/bin, so they must be installed there for these
        // tests; later checks run the unpacked copies.
        make_zip(fx.file("ff.zip"), {"bin/ffmpeg=/usr/bin/ffmpeg", "bin/ffprobe=/usr/bin/ffprobe",
                                     "LICENSE=text:GNU GENERAL PUBLIC LICENSE"});
        // Six seconds of a 440 Hz tone, 16 kHz mono, written by Python's wave module.
        auto r = run_python(
            "import math,struct,sys,wave\n"
            "w=wave.open(sys.argv[1],'wb');w.setnchannels(1);w.setsampwidth(2);w.setframerate(16000)\n"
            "w.writeframes(b''.join(struct.pack('<h',int(8000*math.sin(2*math.pi*440*i/16000))) for i in range(96000)))\n"
            "w.close()",
            {wav.string()});
        ASSERT_EQ(r.status, 0) << r.err;

        fx.start_server();
        fx.route("/image_cf", models / "cf.onnx", {"range"});
        fx.route("/image_vav", models / "vav.onnx", {"range"});
        // The first request breaks off after 100 bytes and the second honours a range, which
        // run_to_ready needs to fail once and then resume.
        fx.route("/audio", models / "audio.onnx", {"close-after:100", "range"});
        fx.route("/ffmpeg", fx.file("ff.zip"), {"range"});
        // The target paths are the analysers' own constants, so a changed path cannot leave the
        // models where they are not looked for.
        auto cfg = fx.config({fx.item("image_cf", models / "cf.onnx", kCfModelRelPath, false),
                              fx.item("image_vav", models / "vav.onnx", kRuvoModelRelPath, false),
                              fx.item("audio", models / "audio.onnx", kAudioModelRelPath, false),
                              fx.item("ffmpeg", fx.file("ff.zip"), "", true)});
        cfg.data_dir = nullptr;  // the data folder of the environment
        // The audit database lives among the test files, so scans leave no trace in the redirected
        // data folder.
        state_ = make_app_state(open_audit_db_in(fx.file("db")));
        start(cfg, state_);
    }

    // Runs setup to its end; the audio model's first request is cut short, so a second run resumes.
    void run_to_ready() {
        ok("setup_start", {{"clean", false}});
        Json p = wait_until_ended();
        ASSERT_EQ(p["state"], "failed") << json::dump(p);
        ASSERT_EQ(p["error"]["code"], "network");
        ASSERT_EQ(p["error"]["item"], "audio");
        // Without clean, the first 100 bytes of the audio model survive for the second run.
        ok("setup_start", {{"clean", false}});
        p = wait_until_ended();
        ASSERT_EQ(p["state"], "done") << json::dump(p);
        // Items installed by the first run must also show as done in full after the second.
        for (const auto& i : p["items"]) {
            EXPECT_EQ(i["phase"], "done");
            EXPECT_EQ(i["done"], i["total"]);
        }
    }

    std::shared_ptr<AppState> state_;
};

TEST_F(FullRun, InstallsModelsAndWorkingTools) {
    const Json before = ok("setup_status");
    EXPECT_EQ(before["ready"], false);
    run_to_ready();

    const Json s = ok("setup_status");
    EXPECT_EQ(s["ready"], true);
    EXPECT_EQ(s["image_ready"], true);
    EXPECT_EQ(s["audio_ready"], true);
    EXPECT_EQ(s["video_ready"], true);
    EXPECT_EQ(s["missing_bytes"], 0);
    for (const auto& i : s["items"]) {
        EXPECT_EQ(i["installed"], true);
        EXPECT_EQ(i["partial"], 0);
    }

    // Where the analysers look, byte for byte; no partial downloads or archive left behind.
    EXPECT_EQ(read_file(cf_model_path()), read_file(models / "cf.onnx"));
    EXPECT_EQ(read_file(ruvo_model_path()), read_file(models / "vav.onnx"));
    EXPECT_EQ(read_file(audio_model_path()), read_file(models / "audio.onnx"));
    const fs::path tools = app_data_dir() / "ffmpeg";
    for (const auto& e : fs::recursive_directory_iterator(app_data_dir()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
    EXPECT_FALSE(fs::exists(tools / "ffmpeg-9.0.2-essentials_build.zip"));
    // Unpacking flattens the archive: bin/ffmpeg lands directly in this folder, and LICENSE is
    // stored as LICENSE.txt.
    EXPECT_EQ(read_file(tools / "LICENSE.txt"), "GNU GENERAL PUBLIC LICENSE");
    EXPECT_EQ(read_file(tools / "VERSION"), "9.0.2 sha256:" + python_sha256(fx.file("ff.zip")) + "\n");

    // The audio model resumed where the cut-short request stopped.
    std::vector<Json> audio_requests;
    for (const auto& r : fx.requests())
        if (r["path"] == "/audio") audio_requests.push_back(r);
    ASSERT_EQ(audio_requests.size(), 2u);
    // The 100 bytes already stored have offsets 0 to 99, so the resume asks for offset 100
    // onwards.
    EXPECT_EQ(audio_requests[1]["range"], "bytes=100-");

    // The installed tools run.
    auto probe = run_process({(tools / "ffprobe").string(), "-v", "error", "-show_entries", "format=duration", "-of",
                              "csv=p=0", "file:" + wav.string()});
    ASSERT_EQ(probe.status, 0) << probe.err;
    // 96,000 samples at 16,000 per second make 6 seconds.
    EXPECT_NEAR(std::stod(probe.out), 6.0, 0.01);
    const fs::path raw = fx.file("tone.f32");
    auto decode = run_process({(tools / "ffmpeg").string(), "-v", "error", "-nostdin", "-i", "file:" + wav.string(),
                               "-f", "f32le", "-ac", "1", "-ar", "16000", "file:" + raw.string()});
    ASSERT_EQ(decode.status, 0) << decode.err;
    // Rate and channel count match the source, so no sample is added or lost: 96,000 four-byte
    // floats, 384,000 bytes.
    EXPECT_EQ(fs::file_size(raw), 96000u * 4);
}

TEST_F(FullRun, AnalyzeAudioUsesTheInstalledTools) {
    // Checked first, so that an absent command is reported as such and not as a failed analysis
    // after a full installation.
    const CommandSpec* spec = d->table().find("analyze_audio");
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(spec->body != nullptr) << "analyze_audio has no body";
    run_to_ready();
    // No other FFmpeg on the search path: only the installed tools can serve the analysis.
    fs::create_directories(fx.file("empty-bin"));
    // Set after the installation, and to a folder that exists but is empty, so a search by name
    // finds nothing.
    ScopedEnv path("PATH", fx.file("empty-bin").string());
    // The analysis takes the id of a scanned entry and not a path, so the scan has to come first.
    const Json entry = ok("scan_file", {{"filePath", wav.string()}});
    const Json result = ok("analyze_audio", {{"entryId", entry["id"]}});
    EXPECT_EQ(result["metadata"]["kind"], "audio") << json::dump(result);
    // The expected value is the logistic function at -1, about 0.2689.
    EXPECT_NEAR(result["aiProbability"].get<double>(), 1.0 / (1.0 + std::exp(1.0)), 1e-3);
}

}  // namespace
}  // namespace kestrin::test
