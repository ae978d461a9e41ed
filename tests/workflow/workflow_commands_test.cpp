// The guided-flow commands driven through kestrin-call, one process per test session.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "base/json.hpp"
#include "stamping/stamp_fixture.hpp"
#include "support/background_process.hpp"
#include "support/keyring_session.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs the guided flow from outside: a Session starts kestrin-call, writes one command per line to
// its stdin and matches replies by sequence number. Fixtures add temporary folders, then a
// keyring, then helpers that bring a flow to the stamp step. The tests follow a file through
// analyze, attest, disclose, stamp and publishPrep, checking after each command both the returned
// state and what reached the audit log. This list holds the keys of that state in the order they
// are expected.
const std::vector<std::string> kStateKeys = {
    "workflowId",   "filePath",         "currentStep", "steps",          "auditEntryId",
    "analysisFailed", "effectiveVerdict", "disclosureSet", "selectedPlatform", "stampedPath",
    "auditShortId", "analysisVerdict",  "analysisModel"};

// Builds the object key by key, so a braced list of pairs is never mistaken for a JSON array.
Json args_json(std::initializer_list<std::pair<const char*, Json>> items) {
    Json a = Json::object();
    for (const auto& [k, v] : items) a[k] = v;
    return a;
}

// One kestrin-call --session process: every call runs in the same application. `send` does not
// wait, so several sent calls run concurrently; `call` sends and waits.
class Session {
public:
    // The data folder is passed through XDG_DATA_HOME, so sessions given the same folder see each
    // other's stored data.
    Session(const fs::path& data, const fs::path& logs)
        : proc_({test::kestrin_call_path(), "--session"},
                {"XDG_DATA_HOME=" + data.string()}, logs) {}
    // The process takes its calls from stdin, so the pipe is closed before waiting; the other way
    // round, the wait could go on without end.
    ~Session() {
        proc_.close_stdin();
        proc_.wait();
    }

    // Returns the number of the call, counted from 1 in the order of writing. It has to agree with
    // the seq in the replies, so every call must go through here.
    int send(const std::string& name, const Json& args) {
        EXPECT_TRUE(proc_.write_stdin(name + " " + json::dump(args) + "\n"));
        return ++sent_;
    }
    // The reply line of call `seq`: {"seq", "ok", "value"|"error"}.
    Json wait(int seq) {
        Json found;
        const bool got = test::wait_until(
            [&] {
                // All output is searched again at each poll, because replies to concurrent calls
                // may come in any order and one that arrived earlier may be asked for later.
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
        // After 60 seconds without a reply the test is marked as failed, with the process's stderr
        // in the message, and an empty Json is returned.
        EXPECT_TRUE(got) << "no reply to call " << seq << "; stderr: " << proc_.err();
        return found;
    }
    Json call(const std::string& name, const Json& args) { return wait(send(name, args)); }
    // Expects success and returns just the value. A refusal is recorded as a failure together with
    // the arguments and the full reply.
    Json ok(const std::string& name, const Json& args) {
        Json r = call(name, args);
        EXPECT_EQ(r["ok"], true) << name << " " << json::dump(args) << ": " << json::dump(r);
        return r["value"];
    }
    // The counterpart for expected refusals. An error that is not plain text comes back as the
    // whole reply, so a comparison with a message fails readably.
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
        // Each step cuts at the next newline and skips empty lines. From "a\n\nb\nc" it takes a
        // and b; c waits until its newline has arrived.
        for (std::size_t nl; (nl = all.find('\n', begin)) != std::string::npos; begin = nl + 1)
            if (nl > begin) out.push_back(all.substr(begin, nl - begin));
        return out;
    }
    test::BackgroundProcess proc_;
    int sent_ = 0;
};

class WorkflowCommandsTest : public ::testing::Test {
protected:
    // Puts two small test models where the application looks for its image check. Without this
    // call the folder is absent and image analysis fails, which several tests rely on.
    void install_image_models() {
        const fs::path dir = data_.path() / "eu.kestrin.app" / "models" / "image-check";
        fs::create_directories(dir);
        fs::copy_file(test::test_model("const_cf=0"), dir / "cf.int8.onnx");
        fs::copy_file(test::test_model("const_ruvo=0,3"), dir / "vav.int8.onnx");
    }

    // A small PNG made by Pillow.
    fs::path picture(const std::string& name, int seed = 1) {
        // Paths are made in files_, apart from the application's data, so a test can list that
        // folder and see just pictures and stamped copies.
        const fs::path path = files_ / name;
        auto r = test::run_python_script("analysis/image_fixtures.py",
                                         {"picture", path.string(), "64", "48", std::to_string(seed)});
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }

    // Each session gets a numbered log folder of its own but shares data_, so a later session in
    // the same test finds the earlier one's entries.
    Session session() {
        const fs::path logs = logs_.path() / std::to_string(++sessions_);
        fs::create_directories(logs);
        return Session(data_.path(), logs);
    }

    static Json start_args(const fs::path& p) { return args_json({{"filePath", p.string()}}); }
    // The reason is a Json so that a test can send null as well as text, which are separate inputs
    // to the command.
    static Json submit_args(const Json& id, const std::string& kind, const Json& reason) {
        return args_json({{"workflowId", id}, {"kind", kind}, {"reason", reason}});
    }
    static Json id_args(const Json& id) { return args_json({{"workflowId", id}}); }

    // The folders belong to the fixture and so outlive a Session declared in a test body; the
    // process has ended before they are removed.
    TempDir data_, files_, logs_;
    int sessions_ = 0;
};

TEST_F(WorkflowCommandsTest, StartAnalyzesAndStopsAtTheDeclaration) {
    install_image_models();
    // The upper-case ending must still be recognised as an image.
    const fs::path png = picture("PHOTO.PNG");
    Session s = session();
    const Json st = s.ok("workflow_start", start_args(png));
    // The keys are compared as a list, so their order counts as well as their presence.
    EXPECT_EQ(test::json_keys(st), kStateKeys);
    EXPECT_EQ(st["filePath"], png.string());
    EXPECT_EQ(st["currentStep"], "attest");
    // Analysis is already complete when workflow_start returns; the flow then waits at attest with
    // the later steps pending.
    EXPECT_EQ(json::dump(st["steps"]),
              "{\"analyze\":{\"state\":\"complete\"},\"attest\":{\"state\":\"inProgress\"},\"disclose\":{\"state\":"
              "\"pending\"},\"stamp\":{\"state\":\"pending\"},\"publishPrep\":{\"state\":\"pending\"}}");
    EXPECT_EQ(st["analysisFailed"], false);
    // Any of these names will do here; the comparison with the log entry below ties the verdict to
    // the stored one.
    const std::set<std::string> verdicts = {"likelyai", "likelyauthentic", "inconclusive",
                                            "leansai",  "leansauthentic",  "partialai"};
    EXPECT_TRUE(verdicts.count(st["analysisVerdict"].get<std::string>())) << st["analysisVerdict"];

    const Json entries = s.ok("get_audit_entries", Json::object());
    ASSERT_EQ(entries.size(), 1u);
    const Json& entry = entries[0];
    EXPECT_EQ(st["auditEntryId"], entry["id"]);
    EXPECT_EQ(entry["fileType"], "image");
    // The short id is the first eight characters of the file's SHA-256 in the log.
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
    // The first flow must be unchanged by the second, although both were started on the same file.
    EXPECT_EQ(s.ok("workflow_get_state", args_json({{"workflowId", id}})), st);
}

TEST_F(WorkflowCommandsTest, MissingModelFailsTheAnalysisButNotTheFlow) {
    // No models are installed in this test, so the analysis has nothing to load.
    const fs::path png = picture("a.png");
    Session s = session();
    const Json st = s.ok("workflow_start", start_args(png));
    EXPECT_EQ(test::json_keys(st), kStateKeys);
    const std::string reason = st["steps"]["analyze"]["reason"];
    EXPECT_EQ(st["steps"]["analyze"]["state"], "failed");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(reason.rfind("analysis failed: ", 0), 0u) << reason;
    EXPECT_NE(reason.find("model not found: "), std::string::npos) << reason;
    EXPECT_EQ(st["analysisFailed"], true);
    EXPECT_EQ(st["currentStep"], "attest");
    EXPECT_EQ(st["steps"]["attest"]["state"], "inProgress");
    EXPECT_EQ(st["analysisVerdict"], nullptr);
    EXPECT_EQ(st["analysisModel"], nullptr);
    // The file is hashed and logged even though its analysis failed; the entry then has a null
    // analysis.
    const std::string sha = s.ok("get_audit_entries", Json::object())[0]["sha256"];
    EXPECT_EQ(st["auditShortId"], sha.substr(0, 8));
    EXPECT_EQ(s.ok("get_audit_entries", Json::object())[0]["analysis"], nullptr);
}

TEST_F(WorkflowCommandsTest, AFailedAnalysisSaysAnalysisFailedOnce) {
    test::write_file(files_ / "clip.mp4", "not a video");
    const fs::path models = data_.path() / "eu.kestrin.app" / "models" / "image-check";
    struct Case {
        fs::path file;
        std::string reason;
    };
    // Whole reasons are compared, so a prefix added twice would show. One file fails while being
    // read as media, the other for want of a model.
    const Case cases[] = {
        {files_ / "clip.mp4", "analysis failed: Couldn't read media duration."},
        {picture("a.png"), "analysis failed: model not found: " + (models / "cf.int8.onnx").string()},
    };
    Session s = session();
    for (const auto& c : cases) {
        const Json st = s.ok("workflow_start", start_args(c.file));
        EXPECT_EQ(st["steps"]["analyze"]["state"], "failed") << c.file;
        EXPECT_EQ(st["steps"]["analyze"]["reason"], c.reason) << c.file;
        EXPECT_EQ(st["analysisFailed"], true) << c.file;
    }
}

TEST_F(WorkflowCommandsTest, RefusedFilesLeaveNoLogEntryButMayBePreviewed) {
    // Each file holds a single byte, the size file_preview must report below. A name ending in a
    // dot and one that merely begins with a dot both count as having no extension.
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
        // The missing file is left out here, as there is nothing to preview.
        if (fs::exists(c.path)) {
            EXPECT_EQ(s.ok("file_preview", start_args(c.path))["sizeBytes"], 1) << c.path;
        }
    }
    // None of the five refusals may have written to the audit log.
    EXPECT_EQ(s.ok("get_audit_count", Json::object()), 0);
}

TEST_F(WorkflowCommandsTest, UnknownIdsAreNamedAsSent) {
    Session s = session();
    // For the empty id the message simply ends after the colon and space. Each command that takes
    // a flow id must report it in the same words.
    for (const std::string id : {"", "no-such-flow"}) {
        const Json a = args_json({{"workflowId", id}});
        EXPECT_EQ(s.error("workflow_get_state", a), "internal error: workflow not found: " + id);
        EXPECT_EQ(s.error("workflow_skip_stamp", a), "internal error: workflow not found: " + id);
        EXPECT_EQ(s.error("workflow_stamp", a), "internal error: workflow not found: " + id);
        EXPECT_EQ(s.error("workflow_submit_attestation", submit_args(id, "confirm", nullptr)),
                  "internal error: workflow not found: " + id);
        EXPECT_EQ(s.error("workflow_select_disclosure", args_json({{"workflowId", id}, {"platform", "generic"}})),
                  "internal error: workflow not found: " + id);
    }
}

class WorkflowDeclarationTest : public WorkflowCommandsTest {
protected:
    // Runs before the test body starts a Session, so the keyring session is there by the time the
    // application needs it for an identity.
    void SetUp() override { test::KeyringSession::instance(); }
};

// Checks the stored declaration's signature with Python's cryptography over the text rebuilt
// from the entry and the declaration.
void expect_signature_checks(const Json& entry, const Json& declaration, const std::string& db_kind) {
    // The signed text is six fields, each closed by a newline. Its SHA-256 digest, not the text
    // itself, is the message that Ed25519 verifies, so both sides must agree on field order and on
    // the last newline.
    const std::string code = R"(
import hashlib, sys
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
entry_id, kind, reason, key, created, chain, sig = sys.argv[1:8]
text = "\n".join([entry_id, kind, reason, key, created, chain]) + "\n"
Ed25519PublicKey.from_public_bytes(bytes.fromhex(key)).verify(bytes.fromhex(sig), hashlib.sha256(text.encode()).digest())
print("verified")
)";
    // The arguments must stay in the order in which the script unpacks them. A null reason is
    // passed as empty text, which leaves an empty line in the signed text.
    auto r = test::run_python(code, {std::to_string(entry["id"].get<std::int64_t>()), db_kind,
                                     declaration["reason"].is_string() ? declaration["reason"].get<std::string>() : "",
                                     declaration["signerPublicKeyHex"], std::to_string(declaration["createdAt"].get<std::int64_t>()),
                                     entry["chainHash"], declaration["signatureHex"]});
    // verify raises on a mismatch, so the word is printed only for a good signature; otherwise the
    // Python error appears in the message.
    EXPECT_EQ(r.out, "verified\n") << r.err;
}

TEST_F(WorkflowDeclarationTest, ConfirmThenChooseAPlatform) {
    install_image_models();
    const fs::path png = picture("a.png");
    Session s = session();
    // Kept to show below that the declaration was signed with this identity.
    const Json key = s.ok("generate_identity", Json::object())["publicKeyHex"];
    const Json started = s.ok("workflow_start", start_args(png));
    const Json id = started["workflowId"];

    // Later steps are refused while the flow stands at attest, and the refusals must not move it:
    // the declaration afterwards still succeeds.
    EXPECT_EQ(s.error("workflow_select_disclosure", args_json({{"workflowId", id}, {"platform", "generic"}})),
              "internal error: step not yet reached: disclose");
    EXPECT_EQ(s.error("workflow_stamp", id_args(id)), "internal error: step not yet reached: stamp");

    const Json st = s.ok("workflow_submit_attestation", submit_args(id, "confirm", nullptr));
    EXPECT_EQ(test::json_keys(st), kStateKeys);
    EXPECT_EQ(st["currentStep"], "disclose");
    EXPECT_EQ(st["steps"]["attest"]["state"], "complete");
    EXPECT_EQ(st["steps"]["disclose"]["state"], "inProgress");
    // Confirming adopts the model's verdict, so model and human are equal here, while the source
    // becomes human.
    const Json& verdict = st["effectiveVerdict"];
    EXPECT_EQ(verdict["source"], "human");
    EXPECT_EQ(verdict["model"], started["analysisVerdict"]);
    EXPECT_EQ(verdict["human"], started["analysisVerdict"]);
    EXPECT_EQ(st["disclosureSet"]["language"], "en");
    // The verdict looked up by log entry must be the very one that the flow reports.
    EXPECT_EQ(s.ok("get_effective_verdict", args_json({{"entryId", st["auditEntryId"]}})), verdict);

    const Json declarations = s.ok("get_attestations_for_entry", args_json({{"entryId", st["auditEntryId"]}}));
    ASSERT_EQ(declarations.size(), 1u);
    EXPECT_EQ(verdict["attestationId"], declarations[0]["id"]);
    EXPECT_EQ(declarations[0]["signerPublicKeyHex"], key);
    const Json entries = s.ok("get_audit_entries", Json::object());
    ASSERT_EQ(entries.size(), 2u);  // the file and its declaration
    // The newest entry comes first, so the declaration is at 0 and the file it refers to at 1; the
    // signature covers the file's entry.
    EXPECT_EQ(entries[0]["fileType"], "attestation");
    expect_signature_checks(entries[1], declarations[0], "confirm");

    // The first declaration moved the flow on, so a second one finds the attest step closed.
    EXPECT_EQ(s.error("workflow_submit_attestation", submit_args(id, "confirm", nullptr)),
              "internal error: step not yet reached: attest");
    // The platform is stored as sent, without a check against known names, and choosing it
    // completes the disclose step.
    const Json chosen = s.ok("workflow_select_disclosure", args_json({{"workflowId", id}, {"platform", "no such tab"}}));
    EXPECT_EQ(chosen["selectedPlatform"], "no such tab");
    EXPECT_EQ(chosen["currentStep"], "stamp");
    EXPECT_EQ(chosen["steps"]["disclose"]["state"], "complete");
    EXPECT_EQ(chosen["steps"]["stamp"]["state"], "inProgress");
    EXPECT_EQ(s.error("workflow_select_disclosure", args_json({{"workflowId", id}, {"platform", "generic"}})),
              "internal error: step not yet reached: disclose");

    // Skipping finishes the stamp step with a fixed reason and opens publishPrep. It writes no log
    // entry, so the count stays at 2.
    const Json skipped = s.ok("workflow_skip_stamp", id_args(id));
    EXPECT_EQ(json::dump(skipped["steps"]["stamp"]), "{\"state\":\"skipped\",\"reason\":\"user chose to skip stamping\"}");
    EXPECT_EQ(skipped["currentStep"], "publishPrep");
    EXPECT_EQ(skipped["steps"]["publishPrep"]["state"], "inProgress");
    EXPECT_EQ(skipped["stampedPath"], nullptr);
    EXPECT_EQ(s.ok("get_audit_count", Json::object()), 2);
    // A skipped step is as final as a completed one: neither command may reopen it.
    for (const char* name : {"workflow_stamp", "workflow_skip_stamp"})
        EXPECT_EQ(s.error(name, id_args(id)), "internal error: step not yet reached: stamp");
    EXPECT_EQ(s.ok("workflow_get_state", id_args(id)), skipped);
}

TEST_F(WorkflowDeclarationTest, KindsReasonsAndTheIdentityAreCheckedBeforeAnythingIsStored) {
    const fs::path png = picture("a.png");
    Session s = session();
    auto flow = [&] { return s.ok("workflow_start", start_args(png))["workflowId"]; };
    // This one flow takes all the refused submissions, the first of them for want of an identity,
    // and must still be usable at the end.
    const Json first = flow();
    EXPECT_EQ(s.error("workflow_submit_attestation", submit_args(first, "confirm", nullptr)),
              "internal error: no cryptographic identity — generate one first");
    s.ok("generate_identity", Json::object());

    std::string five_hundred_wide;
    // 500 of these make 1000 bytes. The case is accepted below, which shows that the limit counts
    // characters and not bytes.
    for (int i = 0; i < 500; ++i) five_hundred_wide += "\u00e9";  // two bytes each
    struct Case {
        std::string kind;
        Json reason;
        std::string refusal;  // empty: accepted
    };
    // Kinds are matched by exact spelling: Confirm and correct_to_ai pass, CONFIRM and
    // Correct_To_Ai do not. A note of spaces and tabs counts as none. For length, 501 is refused
    // and 500 accepted.
    const Case cases[] = {
        {"CONFIRM", nullptr, "internal error: unknown attestation kind: CONFIRM"},
        {"Correct_To_Ai", nullptr, "internal error: unknown attestation kind: Correct_To_Ai"},
        {"annotate", nullptr, "internal error: Annotate attestation requires a reason note"},
        {"annotate", "", "internal error: Annotate attestation requires a reason note"},
        {"annotate", " \t ", "internal error: Annotate attestation requires a reason note"},
        {"confirm", std::string(501, 'r'), "internal error: reason must be 500 characters or fewer"},
        {"Confirm", nullptr, ""},
        {"correct_to_ai", std::string(500, 'r'), ""},
        {"annotate", five_hundred_wide, ""},
    };
    int stored = 0;
    for (const auto& c : cases) {
        // An accepted declaration moves its flow past attest, so each of those cases needs a new
        // flow; refused ones can share the first.
        const Json id = c.refusal.empty() ? flow() : first;
        if (c.refusal.empty()) {
            const Json st = s.ok("workflow_submit_attestation", submit_args(id, c.kind, c.reason));
            EXPECT_EQ(st["currentStep"], "disclose") << c.kind;
            // A failed analysis leaves the declaration alone to decide.
            EXPECT_EQ(st["effectiveVerdict"]["source"], "humanOnly") << c.kind;
            ++stored;
        } else {
            EXPECT_EQ(s.error("workflow_submit_attestation", submit_args(id, c.kind, c.reason)), c.refusal);
            EXPECT_EQ(s.ok("workflow_get_state", id_args(first))["currentStep"], "attest");
        }
        // Checked after every case: the total stays 0 through the six refusals and then rises to
        // 1, 2 and 3.
        EXPECT_EQ(s.ok("get_all_attestations", Json::object()).size(), static_cast<std::size_t>(stored));
    }
    // The refused flow still takes a declaration once the input is right.
    EXPECT_EQ(s.ok("workflow_submit_attestation", submit_args(first, "correctToAuthentic", nullptr))["effectiveVerdict"]["human"],
              "likelyauthentic");
}

TEST_F(WorkflowDeclarationTest, DisclosuresFollowTheLanguageSetting) {
    const fs::path png = picture("a.png");
    Session s = session();
    s.ok("generate_identity", Json::object());
    // The setting is stored before the flow starts; the disclosure texts arrive with the reply to
    // the declaration.
    s.ok("set_app_setting", args_json({{"key", "language"}, {"value", "de"}}));
    const Json id = s.ok("workflow_start", start_args(png))["workflowId"];
    EXPECT_EQ(s.ok("workflow_submit_attestation", submit_args(id, "correctToAi", nullptr))["disclosureSet"]["language"], "de");
}

TEST_F(WorkflowDeclarationTest, ConcurrentSubmissionsStoreOneDeclaration) {
    const fs::path png = picture("a.png");
    Session s = session();
    s.ok("generate_identity", Json::object());
    // Whether the calls really overlap depends on timing, so the race is run five times, each time
    // on a new flow.
    for (int round = 0; round < 5; ++round) {
        const Json id = s.ok("workflow_start", start_args(png))["workflowId"];
        std::vector<int> seqs;
        // All four are sent before any reply is read, so the application can work on them at the
        // same time.
        for (int i = 0; i < 4; ++i) seqs.push_back(s.send("workflow_submit_attestation", submit_args(id, "confirm", nullptr)));
        int accepted = 0;
        for (int seq : seqs) {
            // Replies are collected by number, so it does not matter which of the four was the one
            // accepted.
            const Json r = s.wait(seq);
            if (r["ok"] == true) {
                ++accepted;
            } else {
                // The losers must get the ordinary refusal for a step already passed, not some
                // storage error.
                EXPECT_EQ(r["error"], "internal error: step not yet reached: attest");
            }
        }
        EXPECT_EQ(accepted, 1);
        const Json entry = s.ok("workflow_get_state", id_args(id))["auditEntryId"];
        // Counts what was stored as well as what was answered: a losing call must not leave a
        // declaration behind.
        EXPECT_EQ(s.ok("get_attestations_for_entry", args_json({{"entryId", entry}})).size(), 1u);
    }
}

class WorkflowStampTest : public WorkflowDeclarationTest {
protected:
    // A flow for the file, declared and with a platform chosen: it stands at the stamp step.
    static Json at_stamp(Session& s, const fs::path& file) {
        // An identity must exist before this is called, since the declaration is refused without
        // one.
        const Json id = s.ok("workflow_start", start_args(file))["workflowId"];
        s.ok("workflow_submit_attestation", submit_args(id, "confirm", nullptr));
        EXPECT_EQ(s.ok("workflow_select_disclosure", args_json({{"workflowId", id}, {"platform", "generic"}}))["currentStep"],
                  "stamp");
        return id;
    }
    // Both ways of leaving the stamp step must be refused once it is over, whether it completed or
    // failed.
    static void expect_at_the_end(Session& s, const Json& id) {
        for (const char* name : {"workflow_stamp", "workflow_skip_stamp"})
            EXPECT_EQ(s.error(name, id_args(id)), "internal error: step not yet reached: stamp");
    }
};

TEST_F(WorkflowStampTest, StampedCopiesAreWrittenLoggedAndReadable) {
    struct Case {
        std::string name;
        bool models;  // without them the analysis fails, and the copy is stamped all the same
    };
    // The order matters: installed models stay in the shared data folder, so the case without them
    // has to come first.
    for (const Case& c : {Case{"a.png", false}, Case{"b.jpg", true}}) {
        SCOPED_TRACE(c.name);
        if (c.models) install_image_models();
        const fs::path file = picture(c.name);
        Session s = session();
        // The second round starts a new process on the same data and may find the identity of the
        // first, so it asks before generating one.
        if (!s.ok("identity_exists", Json::object()).get<bool>()) s.ok("generate_identity", Json::object());
        const Json id = at_stamp(s, file);
        const Json flow = s.ok("workflow_get_state", id_args(id));
        EXPECT_EQ(flow["analysisFailed"], !c.models);
        // Earlier rounds have left entries in the log, so the test measures growth and not a fixed
        // total.
        const std::size_t before = s.ok("get_audit_entries", Json::object()).size();

        const Json st = s.ok("workflow_stamp", id_args(id));
        EXPECT_EQ(test::json_keys(st), kStateKeys);
        EXPECT_EQ(json::dump(st["steps"]["stamp"]), "{\"state\":\"complete\"}");
        EXPECT_EQ(st["currentStep"], "publishPrep");
        EXPECT_EQ(st["steps"]["publishPrep"]["state"], "inProgress");
        ASSERT_TRUE(st["stampedPath"].is_string());
        const fs::path copy = st["stampedPath"].get<std::string>();
        // The copy goes beside the original under another name; the original is not the file that
        // gets stamped.
        EXPECT_EQ(copy.parent_path(), file.parent_path());
        EXPECT_NE(copy, file);
        EXPECT_TRUE(fs::exists(copy));
        EXPECT_EQ(s.ok("workflow_get_state", id_args(id)), st);

        const test::C2paRead read = test::read_c2pa(copy);
        EXPECT_EQ(read.state, "Valid") << json::dump(read.full["store"]);
        // The copy's manifest points back to the log: its chain position is the id of the entry
        // made when the flow started.
        EXPECT_EQ(read.assertion("eu.kestrin.audit")["audit_chain_position"], flow["auditEntryId"]);
        EXPECT_EQ(read.assertion("eu.kestrin.attestation")["attestation_kind"].is_null(), false);

        const Json entries = s.ok("get_audit_entries", Json::object());
        // Stamping adds exactly one entry, and as the newest it stands at index 0 with the path of
        // the copy.
        ASSERT_EQ(entries.size(), before + 1);
        EXPECT_EQ(entries[0]["fileType"], "stamp");
        EXPECT_EQ(entries[0]["fileName"], "Stamped: " + c.name);
        EXPECT_EQ(entries[0]["filePath"], st["stampedPath"]);
        expect_at_the_end(s, id);
    }
}

TEST_F(WorkflowStampTest, StampingErrorsFailTheStepAndTheFlowGoesOn) {
    Session s = session();
    s.ok("generate_identity", Json::object());
    // Made ahead of the table because its path is needed twice, as the file and inside the
    // expected reason.
    const fs::path gone = picture("gone.png");
    struct Case {
        fs::path file;
        bool remove_before_stamping;
        std::string reason;
    };
    const Case cases[] = {
        {picture("a.webp"), false, "stamping failed: unsupported file format: webp"},
        {gone, true, "stamping failed: input file not found: " + gone.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const Json id = at_stamp(s, c.file);
        // Removed only now, because workflow_start refuses a missing file and the flow would never
        // have reached the stamp step.
        if (c.remove_before_stamping) fs::remove(c.file);
        const std::size_t before = s.ok("get_audit_entries", Json::object()).size();
        // The command itself succeeds: the error is recorded in the step, and the flow moves on to
        // publishPrep without a stamped path.
        const Json st = s.ok("workflow_stamp", id_args(id));
        EXPECT_EQ(st["steps"]["stamp"]["state"], "failed");
        EXPECT_EQ(st["steps"]["stamp"]["reason"], c.reason);
        EXPECT_EQ(st["stampedPath"], nullptr);
        EXPECT_EQ(st["currentStep"], "publishPrep");
        EXPECT_EQ(st["steps"]["publishPrep"]["state"], "inProgress");
        // A failed stamp leaves no entry in the audit log.
        EXPECT_EQ(s.ok("get_audit_entries", Json::object()).size(), before);
        expect_at_the_end(s, id);
    }
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(files_.path())) left.push_back(e.path().filename());
    // gone.png was deleted by the test, so a.webp must be all that remains; a partly written copy
    // would show up here.
    EXPECT_EQ(left, std::vector<fs::path>{"a.webp"});
}

}  // namespace
}  // namespace kestrin
