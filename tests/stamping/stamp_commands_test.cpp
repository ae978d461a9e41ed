// stamp_audit_entry and check_has_stamp through the command layer, and the stamp log entry.

#include <gtest/gtest.h>

#include "audit/db/settings.hpp"
#include "stamping/pipeline/stamp_log.hpp"
#include "stamping/stamp_fixture.hpp"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

// Drives the stamping commands against a fixture database and real image files, then checks the
// reply, the copy on disk and the row added to the audit log. A typical test records an entry,
// calls a command through ok or error, and reads the log back inside with_db. The log is shared
// state within a test, so the failure cases take its size after their setup and compare it again
// after the calls. The last test skips the stamp command and calls prepare, run and record itself,
// in that order.
class StampCommands : public StampFixture {
protected:
    Json entry_args(std::int64_t id) { return Json{{"entryId", id}}; }
    std::int64_t log_size() { return with_db([](AuditDb& d) { return count_entries(d); }); }
};

TEST_F(StampCommands, StampLogsALinkedEntry) {
    const auto src = make_jpeg("clip.jpg");
    const AuditEntry e = record(src, Verdict::LikelyAi);
    // Asked before stamping, so that the true answer further down can only come from the new
    // stamp.
    EXPECT_EQ(ok("check_has_stamp", entry_args(e.id)), false);

    const Json reply = ok("stamp_audit_entry", entry_args(e.id));
    const std::string out = reply["outputPath"];
    EXPECT_EQ(out, (dir / "clip.stamped.jpg").string());
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(read_c2pa(out).state, "Valid");
    const Json& summary = reply["manifestSummary"];
    EXPECT_EQ(summary["embeddedAssertions"], Json::array({"eu.kestrin.audit"}));
    EXPECT_EQ(summary["signatureAlgorithm"], "Ed25519");

    const std::int64_t id = reply["auditEventId"];
    const AuditEntry logged = with_db([&](AuditDb& d) { return get_entry(d, id); });
    EXPECT_EQ(logged.file_name, "Stamped: clip.jpg");
    EXPECT_EQ(logged.file_path, out);
    // The log entry carries size 0 even though the copy exists on disk and has content.
    EXPECT_EQ(logged.file_size, 0);
    EXPECT_EQ(logged.file_type, FileType::Stamp);
    EXPECT_EQ(logged.status, EntryStatus::Analyzed);
    // A stamp row does use the analysis_json column, but get_entry leaves analysis unset for it.
    // That is why the stored record is read below with plain SQL.
    EXPECT_FALSE(logged.analysis.has_value());
    EXPECT_EQ(with_db([](AuditDb& d) { return verify_chain(d); }), std::nullopt);

    // The stored record, and the fingerprint recomputed independently.
    const auto [analysis_json, sha] = with_db([&](AuditDb& d) {
        Statement st = d.prepare("SELECT analysis_json, sha256 FROM audit_entries WHERE id = ?1");
        st.bind(1, id);
        EXPECT_TRUE(st.step());
        return std::pair{st.column_text(0).value_or(""), st.column_text(1).value_or("")};
    });
    const auto stored = json::parse_strict(analysis_json);
    ASSERT_TRUE(stored);
    // Compared as raw text because the key order and the unquoted number are part of what is
    // checked; a parsed comparison could miss a change in either.
    EXPECT_TRUE(analysis_json.starts_with(R"({"kind":"stamp","linked_entry_id":)" + std::to_string(e.id) + R"(,"output_path":)"))
        << analysis_json;
    EXPECT_TRUE((*stored)["linked_entry_id"].is_number_integer());
    EXPECT_EQ((*stored)["output_path"], out);
    EXPECT_EQ((*stored)["manifest_summary"], summary);
    // The fingerprint covers the summary as text, so dumping the reply must give the same bytes
    // that were hashed. The 14 characters checked next are exactly {"manifestId": and show that
    // this key still comes first.
    const std::string summary_text = json::dump(summary);
    EXPECT_EQ(summary_text.substr(0, 14), R"({"manifestId":)");
    // The hash input is the id of the stamped entry, not of the log row, as 8 little-endian bytes,
    // then the output path, then the summary text, with no separators. An id of 1 contributes 01
    // followed by seven zero bytes.
    ProcessResult py = run_python(
        "import hashlib,struct,sys\n"
        "print(hashlib.sha256(struct.pack('<q', int(sys.argv[1])) + sys.argv[2].encode() + sys.argv[3].encode()).hexdigest())",
        {std::to_string(e.id), out, summary_text});
    // Python's print ends the digest with a newline, so one is added to the stored value.
    EXPECT_EQ(sha + "\n", py.out) << py.err;

    EXPECT_EQ(ok("check_has_stamp", entry_args(e.id)), true);
    // The link runs one way: the log row points at the stamped entry and does not itself count as
    // stamped. An unknown id gives false, not an error.
    EXPECT_EQ(ok("check_has_stamp", entry_args(id)), false);
    EXPECT_EQ(ok("check_has_stamp", entry_args(9999)), false);

    // Listings show the stamp entry without analysis.
    const Json list = ok("get_audit_entries", Json{{"limit", 10}});
    // Without this flag the loop would pass silently if the listing left the stamp row out.
    bool seen = false;
    for (const auto& item : list)
        if (item["id"] == id) {
            seen = true;
            EXPECT_TRUE(item["analysis"].is_null());
            EXPECT_EQ(item["fileType"], "stamp");
        }
    EXPECT_TRUE(seen) << json::dump(list);
}

// The copy names its signer: the claimed handle when it is a valid one, else the neutral name.
TEST_F(StampCommands, TheCopyNamesItsSigner) {
    struct Case {
        std::string label;
        std::optional<std::string> handle;
        std::string signer;
    };
    const std::vector<Case> cases{
        {"no handle", std::nullopt, "Kestrin Lumet user"},
        {"claimed handle", "anna-k", "anna-k"},
        {"stored handle that is not valid", std::string(3037, 'x'), "Kestrin Lumet user"},
        {"stored handle with capitals", "Anna", "Kestrin Lumet user"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        with_db([&](AuditDb& d) {
            // All cases share one database, so the previous handle is removed first; the case
            // without a handle needs the row to be absent.
            d.exec("DELETE FROM app_settings WHERE key = 'claimed_handle'");
            if (c.handle) set_setting(d, "claimed_handle", *c.handle);
        });
        // The counter gives each case its own source, signed1.png to signed4.png, so their output
        // names don't collide.
        const AuditEntry e = record(make_png("signed" + std::to_string(++n) + ".png"), Verdict::LikelyAuthentic);
        const Json reply = ok("stamp_audit_entry", entry_args(e.id));
        const C2paRead r = expect_valid_copy(reply["outputPath"].get<std::string>());
        const Json signer = r.assertion("eu.kestrin.signer");
        ASSERT_TRUE(signer.is_object()) << json::dump(r.full["crjson"]);
        // Comparing the whole object also rejects extra fields. The outer parentheses stop the
        // macro from splitting its arguments at the comma inside the braces.
        EXPECT_EQ(signer, (Json{{"name", c.signer}}));
    }
}

TEST_F(StampCommands, TwoStampsGiveTwoEntries) {
    const AuditEntry e = record(make_png("twice.png"), Verdict::PartialAi);
    // Attested before either stamp, so both copies must carry the reason.
    attest(e.id, "confirm", "looks right", 1700000000);
    const Json a = ok("stamp_audit_entry", entry_args(e.id));
    const Json b = ok("stamp_audit_entry", entry_args(e.id));
    EXPECT_NE(a["outputPath"], b["outputPath"]);
    EXPECT_NE(a["auditEventId"], b["auditEventId"]);
    EXPECT_NE(a["manifestSummary"]["manifestId"], b["manifestSummary"]["manifestId"]);
    for (const Json* r : {&a, &b}) {
        const C2paRead copy = expect_valid_copy((*r)["outputPath"].get<std::string>());
        EXPECT_EQ(copy.assertion("eu.kestrin.attestation")["reason"], "looks right");
    }
    EXPECT_EQ(a["manifestSummary"]["embeddedAssertions"], Json::array({"eu.kestrin.audit", "eu.kestrin.attestation"}));
    const auto sha = [&](const Json& r) {
        return with_db([&](AuditDb& d) { return get_entry(d, r["auditEventId"].get<std::int64_t>()).sha256; });
    };
    // The output path and the manifest id both feed the fingerprint and differ between the stamps,
    // so the hashes differ although the linked entry is the same.
    EXPECT_NE(sha(a), sha(b));
}

TEST_F(StampCommands, FailuresReplyTheirTextsAndLogNothing) {
    const auto src = make_jpeg("a.jpg");
    const AuditEntry missing = record(src, Verdict::LikelyAi);
    // Recorded without a verdict, which leaves the entry with no analysis to build a manifest
    // from.
    const AuditEntry bare = record(make_jpeg("b.jpg"));
    // Moved only after recording, so the entry still holds the old path.
    fs::rename(src, dir / "moved.jpg");
    const std::int64_t before = log_size();

    EXPECT_EQ(error("stamp_audit_entry", entry_args(missing.id)),
              "internal error: stamping failed: input file not found: " + src.string());
    EXPECT_EQ(error("stamp_audit_entry", entry_args(bare.id)),
              "internal error: stamping failed: entry has no analysis result; cannot build manifest");
    EXPECT_TRUE(error("stamp_audit_entry", entry_args(4242)).starts_with("internal error: entry 4242 not found: "));
    // An id sent as a string is refused, even one that spells a number; only the presence of an
    // error is checked, not its wording.
    EXPECT_FALSE(error("stamp_audit_entry", Json{{"entryId", "1"}}).empty());
    EXPECT_EQ(log_size(), before);
}

TEST_F(StampCommands, WithoutAnIdentityNothingIsRead) {
    const AuditEntry e = record(make_jpeg("c.jpg"), Verdict::LikelyAi);
    with_db([](AuditDb& d) { d.exec("DELETE FROM crypto_identity"); });
    fs::remove(e.file_path);  // the identity is checked before the file
    EXPECT_EQ(error("stamp_audit_entry", entry_args(e.id)), "internal error: no cryptographic identity \u2014 generate one first");
}

TEST_F(StampCommands, ACopyWhoseLogEntryFailsIsDeleted) {
    const AuditEntry e = record(make_jpeg("d.jpg"), Verdict::LikelyAi);
    with_db([](AuditDb& d) {
        // The trigger refuses only stamp rows, so stamping itself can succeed and the failure
        // comes when the log entry is inserted.
        d.exec("CREATE TRIGGER refuse_stamps BEFORE INSERT ON audit_entries WHEN NEW.file_type = 'stamp' "
               "BEGIN SELECT RAISE(ABORT, 'log is full'); END");
    });
    const std::int64_t before = log_size();
    EXPECT_TRUE(error("stamp_audit_entry", entry_args(e.id)).starts_with("database error: "));
    EXPECT_FALSE(fs::exists(dir / "d.stamped.jpg"));
    EXPECT_EQ(log_size(), before);
}

TEST_F(StampCommands, TheGuidedFlowSteps) {
    // The calls the guided flow makes: prepare, run without the lock, record.
    const AuditEntry e = record(make_png("flow.png"), Verdict::LeansAi);
    StampRequest req = prepare_stamp(*state->db, e.id);
    EXPECT_EQ(req.entry.id, e.id);
    EXPECT_EQ(req.source_path, fs::path(e.file_path));
    // Takes only the prepared request and no database handle, which is what lets this slow step
    // run without the lock.
    const StampOutcome outcome = run_stamp_pipeline(req);
    expect_valid_copy(outcome.output_path);
    const RecordedStamp rec = record_stamp_outcome(*state->db, req.entry, outcome);
    EXPECT_EQ(rec.output_path, outcome.output_path.string());
    EXPECT_EQ(rec.summary_json, manifest_summary_json(outcome.summary));
    EXPECT_EQ(rec.log_entry.file_name, "Stamped: flow.png");
    // The command sees the stamp recorded by hand, so both routes leave the same kind of link in
    // the log.
    EXPECT_EQ(ok("check_has_stamp", entry_args(e.id)), true);
}

}  // namespace
}  // namespace kestrin::test
