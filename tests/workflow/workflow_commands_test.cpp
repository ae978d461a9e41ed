// The guided-flow commands driven through kestrin-call, one process per test session.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "lib/json.hpp"
#include "support/background_process.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::vector<std::string> kStateKeys = {
    "workflowId",   "filePath",         "currentStep", "steps",          "auditEntryId",
    "analysisFailed", "effectiveVerdict", "disclosureSet", "selectedPlatform", "stampedPath",
    "auditShortId", "analysisVerdict",  "analysisModel"};

std::vector<std::string> keys_of(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

Json args_json(std::initializer_list<std::pair<const char*, Json>> items) {
    Json a = Json::object();
    for (const auto& [k, v] : items) a[k] = v;
    return a;
}

// One kestrin-call --session process: every call runs in the same application. `send` does not
// wait, so several sent calls run concurrently; `call` sends and waits.
class Session {
public:
    Session(const fs::path& data, const fs::path& logs)
        : proc_({(test::build_dir() / "kestrin-call").string(), "--session"},
                {"XDG_DATA_HOME=" + data.string()}, logs) {}
    ~Session() {
        proc_.close_stdin();
        proc_.wait();
    }

    int send(const std::string& name, const Json& args) {
        EXPECT_TRUE(proc_.write_stdin(name + " " + json::dump(args) + "\n"));
        return ++sent_;
    }
    // The reply line of call `seq`: {"seq", "ok", "value"|"error"}.
    Json wait(int seq) {
        Json found;
        const bool got = test::BackgroundProcess::wait_until(
            [&] {
                for (const auto& line : lines()) {
                    Json j = Json::parse(line);
                    if (j["seq"] == seq) {
                        found = j;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(got) << "no reply to call " << seq << "; stderr: " << proc_.err();
        return found;
    }
    Json call(const std::string& name, const Json& args) { return wait(send(name, args)); }
    Json ok(const std::string& name, const Json& args) {
        Json r = call(name, args);
        EXPECT_EQ(r["ok"], true) << name << " " << json::dump(args) << ": " << json::dump(r);
        return r["value"];
    }
    std::string error(const std::string& name, const Json& args) {
        Json r = call(name, args);
        EXPECT_EQ(r["ok"], false) << name << ": " << json::dump(r);
        return r["error"].is_string() ? r["error"].get<std::string>() : json::dump(r);
    }

private:
    // Complete lines only: the last one may still be being written.
    std::vector<std::string> lines() const {
        const std::string all = proc_.out();
        std::vector<std::string> out;
        std::size_t begin = 0;
        for (std::size_t nl; (nl = all.find('\n', begin)) != std::string::npos; begin = nl + 1)
            if (nl > begin) out.push_back(all.substr(begin, nl - begin));
        return out;
    }
    test::BackgroundProcess proc_;
    int sent_ = 0;
};

class WorkflowCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        models_ = new TempDir();
        auto r = test::run_process({test::system_python(), (test::test_source_dir() / "analysis" / "make_models.py").string(),
                                    models_->path().string(), "const_cf=0", "const_ruvo=0,3"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() {
        delete models_;
        models_ = nullptr;
    }

    void install_image_models() {
        const fs::path dir = data_.path() / "eu.kestrin.app" / "models" / "image-check";
        fs::create_directories(dir);
        fs::copy_file(models_->path() / "const_cf.onnx", dir / "cf.int8.onnx");
        fs::copy_file(models_->path() / "const_ruvo.onnx", dir / "vav.int8.onnx");
    }

    // A small PNG made by Pillow.
    fs::path picture(const std::string& name, int seed = 1) {
        const fs::path path = files_ / name;
        auto r = test::run_process({test::system_python(), (test::test_source_dir() / "analysis" / "image_fixtures.py").string(),
                                    "picture", path.string(), "64", "48", std::to_string(seed)});
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }

    Session session() {
        const fs::path logs = logs_.path() / std::to_string(++sessions_);
        fs::create_directories(logs);
        return Session(data_.path(), logs);
    }

    static Json start_args(const fs::path& p) { return args_json({{"filePath", p.string()}}); }

    static TempDir* models_;
    TempDir data_, files_, logs_;
    int sessions_ = 0;
};
TempDir* WorkflowCommandsTest::models_ = nullptr;

TEST_F(WorkflowCommandsTest, StartAnalysesAndStopsAtTheDeclaration) {
    install_image_models();
    const fs::path png = picture("PHOTO.PNG");
    Session s = session();
    const Json st = s.ok("workflow_start", start_args(png));
    EXPECT_EQ(keys_of(st), kStateKeys);
    EXPECT_EQ(st["filePath"], png.string());
    EXPECT_EQ(st["currentStep"], "attest");
    EXPECT_EQ(json::dump(st["steps"]),
              "{\"analyze\":{\"state\":\"complete\"},\"attest\":{\"state\":\"inProgress\"},\"disclose\":{\"state\":"
              "\"pending\"},\"stamp\":{\"state\":\"pending\"},\"publishPrep\":{\"state\":\"pending\"}}");
    EXPECT_EQ(st["analysisFailed"], false);
    const std::set<std::string> verdicts = {"likelyai", "likelyauthentic", "inconclusive",
                                            "leansai",  "leansauthentic",  "partialai"};
    EXPECT_TRUE(verdicts.count(st["analysisVerdict"].get<std::string>())) << st["analysisVerdict"];

    const Json entries = s.ok("get_audit_entries", Json::object());
    ASSERT_EQ(entries.size(), 1u);
    const Json& entry = entries[0];
    EXPECT_EQ(st["auditEntryId"], entry["id"]);
    EXPECT_EQ(entry["fileType"], "image");
    EXPECT_EQ(st["auditShortId"], entry["sha256"].get<std::string>().substr(0, 8));
    EXPECT_EQ(st["analysisModel"], entry["analysis"]["modelName"]);
    EXPECT_EQ(st["analysisVerdict"], entry["analysis"]["verdict"]);

    // Reading the state changes nothing.
    const Json id = st["workflowId"];
    EXPECT_EQ(s.ok("workflow_get_state", args_json({{"workflowId", id}})), st);
    EXPECT_EQ(s.ok("workflow_get_state", args_json({{"workflowId", id}})), st);

    // The same file again: a second flow and a second log entry.
    const Json again = s.ok("workflow_start", start_args(png));
    EXPECT_NE(again["workflowId"], id);
    EXPECT_NE(again["auditEntryId"], st["auditEntryId"]);
    EXPECT_EQ(s.ok("get_audit_count", Json::object()), 2);
    EXPECT_EQ(s.ok("workflow_get_state", args_json({{"workflowId", id}})), st);
}

TEST_F(WorkflowCommandsTest, MissingModelFailsTheAnalysisButNotTheFlow) {
    const fs::path png = picture("a.png");
    Session s = session();
    const Json st = s.ok("workflow_start", start_args(png));
    EXPECT_EQ(keys_of(st), kStateKeys);
    const std::string reason = st["steps"]["analyze"]["reason"];
    EXPECT_EQ(st["steps"]["analyze"]["state"], "failed");
    EXPECT_EQ(reason.rfind("analysis failed: ", 0), 0u) << reason;
    EXPECT_NE(reason.find("model not found: "), std::string::npos) << reason;
    EXPECT_EQ(st["analysisFailed"], true);
    EXPECT_EQ(st["currentStep"], "attest");
    EXPECT_EQ(st["steps"]["attest"]["state"], "inProgress");
    EXPECT_EQ(st["analysisVerdict"], nullptr);
    EXPECT_EQ(st["analysisModel"], nullptr);
    const std::string sha = s.ok("get_audit_entries", Json::object())[0]["sha256"];
    EXPECT_EQ(st["auditShortId"], sha.substr(0, 8));
    EXPECT_EQ(s.ok("get_audit_entries", Json::object())[0]["analysis"], nullptr);
}

TEST_F(WorkflowCommandsTest, RefusedFilesLeaveNoLogEntryButMayBePreviewed) {
    for (const char* name : {"report.pdf", "notes", "dot.", ".hidden"}) test::write_file(files_ / name, "x");
    struct Case {
        fs::path path;
        std::string reply;
    };
    const std::string tail = " files aren't supported yet. Try image, audio, or video.";
    const Case cases[] = {
        {files_ / "report.pdf", "invalid file type: PDF" + tail},
        {files_ / "notes", "invalid file type: Unknown" + tail},
        {files_ / "dot.", "invalid file type: Unknown" + tail},
        {files_ / ".hidden", "invalid file type: Unknown" + tail},
        {files_ / "missing.png", "file not found: " + (files_ / "missing.png").string()},
    };
    Session s = session();
    for (const auto& c : cases) {
        EXPECT_EQ(s.error("workflow_start", start_args(c.path)), c.reply);
        if (fs::exists(c.path)) EXPECT_EQ(s.ok("file_preview", start_args(c.path))["sizeBytes"], 1) << c.path;
    }
    EXPECT_EQ(s.ok("get_audit_count", Json::object()), 0);
}

TEST_F(WorkflowCommandsTest, UnknownIdsAreNamedAsSent) {
    Session s = session();
    for (const std::string id : {"", "no-such-flow"}) {
        const Json a = args_json({{"workflowId", id}});
        EXPECT_EQ(s.error("workflow_get_state", a), "internal error: workflow not found: " + id);
        EXPECT_EQ(s.error("workflow_skip_stamp", a), "internal error: workflow not found: " + id);
        EXPECT_EQ(s.error("workflow_select_disclosure", args_json({{"workflowId", id}, {"platform", "generic"}})),
                  "internal error: workflow not found: " + id);
    }
}

}  // namespace
}  // namespace kestrin
