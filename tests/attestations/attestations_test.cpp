/*
 * Checks signed declarations about analysed log entries: parsing the kind, validating the reason,
 * building the signed text, then storing, listing and verifying. The fixture seeds one analysed
 * entry and three without a usable analysis, then goes through the commands or calls the C++
 * functions directly. Creating a declaration needs an identity, so make_identity() comes before
 * attest(). Success writes a declaration row and a chained log entry together, and Python checks
 * the signature independently. The later tests combine the newest declaration with the model's
 * verdict into one effective verdict.
 */
#include <gtest/gtest.h>

#include <thread>

#include "attestations/attestation.hpp"
#include "attestations/effective_verdict.hpp"
#include "base/encoding.hpp"
#include "base/sha256.hpp"
#include "crypto/identity/identity.hpp"
#include "support/command_fixture.hpp"

namespace kestrin {
namespace {

// A fixed phrase yields the same key pair on each run; the tests use it as a second signer beside
// the generated identity.
constexpr const char* kKnownPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// An analysed image entry, an entry without analysis and one of each kind that is never analysed.
class Attestations : public test::CommandFixture {
protected:
    // Entry ids, filled by SetUp in this order. Only the first can be declared under the default
    // rules.
    std::int64_t analyzed = 0, recorded = 0, stamp = 0, assessment = 0;
    // The identity's public key in hex; empty until make_identity() has run.
    std::string pub;

    void SetUp() override {
        with_db([&](AuditDb& db) {
            analyzed = insert_entry(db, "photo.jpg", "/m/photo.jpg", 10, FileType::Image, sha256_hex("p")).id;
            AnalysisResult r;
            r.model_name = "m";
            // The model's verdict that the effective verdict tests expect to find again as
            // "leansai".
            r.verdict = Verdict::LeansAi;
            save_analysis(db, analyzed, r);
            recorded = insert_entry(db, "song.mp3", "/m/song.mp3", 5, FileType::Audio, sha256_hex("s")).id;
            // Both entries are appended in one transaction and stay once it commits. Their status
            // is Analyzed and they carry JSON, yet that JSON is no analysis, so a check of the
            // status alone would wrongly let them be declared.
            Transaction tx(db);
            stamp = append_chained_entry(tx, "Stamp: photo.jpg", "", 0, FileType::Stamp, sha256_hex("x"),
                                         EntryStatus::Analyzed, R"({"kind":"stamp"})").id;
            assessment = append_chained_entry(tx, "Assessment", "", 0, FileType::Assessment, sha256_hex("y"),
                                              EntryStatus::Analyzed, R"({"kind":"assessment"})").id;
            tx.commit();
        });
    }
    void make_identity() { pub = ok("generate_identity")["publicKeyHex"]; }
    // Without a reason this sends an explicit null; leaving the member out altogether is tested
    // separately.
    Json attest(std::int64_t entry, const std::string& kind, const Json& reason = nullptr) {
        return ok("create_attestation", {{"entryId", entry}, {"kind", kind}, {"reason", reason}});
    }
    // Sends the same request as attest() but expects it to fail, and returns the error text.
    std::string attest_error(std::int64_t entry, const std::string& kind, const Json& reason = nullptr) {
        return error("create_attestation", {{"entryId", entry}, {"kind", kind}, {"reason", reason}});
    }
    // The table name is joined into the SQL because a bound parameter can't stand for a table; the
    // callers pass literals.
    std::int64_t count(const char* table) {
        return with_db([&](AuditDb& db) {
            Statement st = db.prepare(std::string("SELECT COUNT(*) FROM ") + table);
            st.step();
            return st.column_int64(0);
        });
    }
    // Runs raw SQL past the application's own functions, which lets the tests alter stored rows
    // and add triggers.
    void exec(const std::string& sql) {
        with_db([&](AuditDb& db) { db.exec(sql); });
    }
    // A false reply is a valid answer, meaning the signature does not match. It differs from an
    // error reply, which the tests read through error() or call().
    bool verifies(std::int64_t id) {
        const Json r = ok("verify_attestation", {{"attestationId", id}});
        EXPECT_TRUE(r.is_boolean());
        return r.is_boolean() && r.get<bool>();
    }
};

// Python's cryptography checks the signature over the SHA-256 of the text it builds itself
// from the reply and the entry's chain hash.
bool python_verifies(const Json& a, const std::string& chain_hash) {
    // The script ends with 0 only if the signature fits the hash and does not fit the plain text.
    // sys.exit raises SystemExit, which is not an Exception, so the except clause lets code 3
    // through. A failed first check ends with a traceback, hence the test for empty stderr.
    auto r = test::run_python(
        "import sys, json, hashlib\n"
        "from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey\n"
        "a = json.loads(sys.argv[1])\n"
        "kind = {'confirm': 'confirm', 'correctToAi': 'correct_to_ai',\n"
        "        'correctToAuthentic': 'correct_to_authentic', 'annotate': 'annotate'}[a['kind']]\n"
        "text = '%d\\n%s\\n%s\\n%s\\n%d\\n%s\\n' % (a['linkedEntryId'], kind, a['reason'] or '',\n"
        "    a['signerPublicKeyHex'], a['createdAt'], sys.argv[2])\n"
        "pk = Ed25519PublicKey.from_public_bytes(bytes.fromhex(a['signerPublicKeyHex']))\n"
        "sig = bytes.fromhex(a['signatureHex'])\n"
        "pk.verify(sig, hashlib.sha256(text.encode()).digest())\n"
        "try:\n"
        "    pk.verify(sig, text.encode())\n"
        "    sys.exit(3)\n"
        "except Exception:\n"
        "    pass\n",
        {json::dump(a), chain_hash});
    EXPECT_EQ(r.err, "");
    return r.status == 0;
}

TEST(AttestationKinds, AcceptedTextsAreExact) {
    using K = AttestationKind;
    // Three spellings are accepted for the corrections: camel case, the same with a capital first
    // letter, and the database form with underscores. Nothing is trimmed or folded, so " confirm"
    // and "CONFIRM" are unknown.
    const std::vector<std::pair<std::string, std::optional<K>>> cases = {
        {"confirm", K::Confirm},
        {"Confirm", K::Confirm},
        {"correctToAi", K::CorrectToAi},
        {"CorrectToAi", K::CorrectToAi},
        {"correct_to_ai", K::CorrectToAi},
        {"correctToAuthentic", K::CorrectToAuthentic},
        {"CorrectToAuthentic", K::CorrectToAuthentic},
        {"correct_to_authentic", K::CorrectToAuthentic},
        {"annotate", K::Annotate},
        {"Annotate", K::Annotate},
        {"CONFIRM", std::nullopt},
        {"CORRECT_TO_AUTHENTIC", std::nullopt},
        {"Correct_To_Ai", std::nullopt},
        {"correcttoai", std::nullopt},
        {" confirm", std::nullopt},
        {"confirm ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(parse_attestation_kind(text), kind) << text;
    for (K k : {K::Confirm, K::CorrectToAi, K::CorrectToAuthentic, K::Annotate}) {
        // Both written names must lead back to the same kind, since replies use one and stored
        // rows the other.
        EXPECT_EQ(parse_attestation_kind(attestation_kind_name(k)), k);
        EXPECT_EQ(parse_attestation_kind(attestation_kind_db_name(k)), k);
    }
}

TEST(AttestationReasons, RulesOnBlankAndLength) {
    using K = AttestationKind;
    const std::string note = "Annotate attestation requires a reason note";
    const std::string too_long = "reason must be 500 characters or fewer";
    // 500 euro signs take 1500 bytes and are still accepted, so the limit counts characters; one
    // more "x" makes 501 and is refused.
    std::string euro500;
    for (int i = 0; i < 500; ++i) euro500 += "\xe2\x82\xac";  // 3 bytes each
    struct Case {
        K kind;
        std::optional<std::string> reason;
        std::optional<std::string> refusal;
    };
    // An empty refusal means accepted. Only Annotate needs a reason that isn't blank, and blank
    // includes Unicode spaces. The length limit holds for each kind: 498 letters and two spaces
    // make 500 and pass, 499 and two make 501.
    const std::vector<Case> cases = {
        {K::Annotate, std::nullopt, note},
        {K::Annotate, "", note},
        {K::Annotate, " \t\r\n ", note},
        {K::Annotate, "\xc2\xa0\xe3\x80\x80\xe2\x80\xa8", note},  // no-break, ideographic, line separator
        {K::Annotate, "\xc0\xa0", std::nullopt},                   // an overlong space is malformed, not blank
        {K::Annotate, std::string(501, ' '), note},                // the blank rule comes first
        {K::Annotate, "cropped", std::nullopt},
        {K::Annotate, std::string(501, 'x'), too_long},
        {K::Confirm, std::nullopt, std::nullopt},
        {K::Confirm, "   ", std::nullopt},
        {K::CorrectToAi, "", std::nullopt},
        {K::CorrectToAuthentic, euro500, std::nullopt},
        {K::CorrectToAuthentic, euro500 + "x", too_long},
        {K::Confirm, std::string(498, 'x') + "  ", std::nullopt},
        {K::Confirm, std::string(499, 'x') + "  ", too_long},  // trailing spaces count
    };
    // On failure the size is printed instead of the reason, which may be very long or malformed
    // UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(validate_attestation(c.kind, c.reason), c.refusal)
            << attestation_kind_name(c.kind) << " " << c.reason.value_or("<none>").size();
}

TEST(AttestationPayload, SixLinesEachEndedByALineFeed) {
    const std::string key(64, 'a'), chain(64, 'c');
    // The order is entry id, database name of the kind, reason, signer key, time and chain hash. A
    // line feed inside the reason is not escaped, so this text spans seven lines.
    EXPECT_EQ(attestation_payload(42, AttestationKind::CorrectToAuthentic, std::string("real\nphoto"), key,
                                  1700000000, chain),
              "42\ncorrect_to_authentic\nreal\nphoto\n" + key + "\n1700000000\n" + chain + "\n");
    // A missing reason leaves its line empty and does not remove it, so the later fields keep
    // their place.
    EXPECT_EQ(attestation_payload(-3, AttestationKind::Confirm, std::nullopt, key, 0, chain),
              "-3\nconfirm\n\n" + key + "\n0\n" + chain + "\n");
    // Absent and empty reasons give the same text, and so the same signature; only the stored row
    // tells them apart.
    EXPECT_EQ(attestation_payload(7, AttestationKind::Annotate, std::string(), key, 5, chain),
              attestation_payload(7, AttestationKind::Annotate, std::nullopt, key, 5, chain));
}

TEST_F(Attestations, CreatedDeclarationIsSignedStoredAndLogged) {
    make_identity();
    // Counted after the identity exists, so the difference below is due to the declaration alone.
    const std::int64_t entries_before = count("audit_entries");
    // One kind appears in three spellings here: "CorrectToAuthentic" in the request,
    // "correctToAuthentic" in the reply and "correct_to_authentic" in the row.
    const Json a = attest(analyzed, "CorrectToAuthentic", "taken on my phone");
    ASSERT_TRUE(a.is_object());
    EXPECT_EQ(test::json_keys(a), (std::vector<std::string>{"id", "linkedEntryId", "kind", "reason", "signerPublicKeyHex",
                                                            "signatureHex", "createdAt"}));
    EXPECT_EQ(a["linkedEntryId"], analyzed);
    EXPECT_EQ(a["kind"], "correctToAuthentic");
    EXPECT_EQ(a["reason"], "taken on my phone");
    EXPECT_EQ(a["signerPublicKeyHex"], pub);
    // An Ed25519 signature has 64 bytes, which makes 128 hex digits.
    EXPECT_EQ(a["signatureHex"].get<std::string>().size(), 128u);
    EXPECT_NEAR(static_cast<double>(a["createdAt"].get<std::int64_t>()), static_cast<double>(std::time(nullptr)), 5);

    // The chain hash is part of the signed text but not of the reply, so it is fetched from the
    // entry.
    const AuditEntry linked = with_db([&](AuditDb& db) { return get_entry(db, analyzed); });
    EXPECT_TRUE(python_verifies(a, linked.chain_hash));

    // The row holds the database name of the kind.
    with_db([&](AuditDb& db) {
        Statement st = db.prepare("SELECT kind, reason FROM attestations WHERE id = ?1");
        st.bind(1, a["id"].get<std::int64_t>());
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.column_text(0), "correct_to_authentic");
        EXPECT_EQ(st.column_text(1), "taken on my phone");
    });

    // One more log entry, chained after the others, naming the declaration.
    ASSERT_EQ(count("audit_entries"), entries_before + 1);
    const AuditEntry log = with_db([&](AuditDb& db) {
        // Newest first, so a single step gives the entry just added.
        Statement st = db.prepare(std::string("SELECT ") + kEntryColumns + " FROM audit_entries ORDER BY id DESC");
        EXPECT_TRUE(st.step());
        return *entry_from_row(st);
    });
    EXPECT_EQ(log.file_name, "Attestation: photo.jpg");
    EXPECT_EQ(log.file_path, "");
    EXPECT_EQ(log.file_size, 0);
    EXPECT_EQ(log.file_type, FileType::Attestation);
    EXPECT_EQ(log.status, EntryStatus::Analyzed);
    EXPECT_FALSE(log.analysis) << "the declaration's JSON is not an analysis";
    // The log entry's hash is that of the exact text that was signed, rebuilt here from the reply.
    // This ties the log to the declaration's content and not merely to its id.
    EXPECT_EQ(log.sha256, sha256_hex(attestation_payload(analyzed, AttestationKind::CorrectToAuthentic,
                                                         std::string("taken on my phone"), pub,
                                                         a["createdAt"].get<std::int64_t>(), linked.chain_hash)));
    with_db([&](AuditDb& db) {
        Statement st = db.prepare("SELECT analysis_json FROM audit_entries WHERE id = ?1");
        st.bind(1, log.id);
        ASSERT_TRUE(st.step());
        // Compared as text, which fixes the member names and their order as well.
        EXPECT_EQ(st.column_text(0), R"({"kind":"attestation","attestation_id":)" + json::dump(a["id"]) +
                                         R"(,"linked_entry_id":)" + std::to_string(analyzed) +
                                         R"(,"attestation_kind":"correct_to_authentic"})");
        // An empty result from verify_chain means that no broken link was found.
        EXPECT_EQ(verify_chain(db), std::nullopt);
    });
    EXPECT_TRUE(verifies(a["id"]));
}

TEST_F(Attestations, NoReasonAndEmptyReasonAreKeptApart) {
    make_identity();
    const Json none = attest(analyzed, "confirm");
    // The member is missing from this request altogether; it has to be stored as NULL, just like
    // an explicit null.
    const Json omitted = ok("create_attestation", {{"entryId", analyzed}, {"kind", "confirm"}});
    const Json empty = attest(analyzed, "confirm", "");
    const Json spaces = attest(analyzed, "Confirm", "   ");
    EXPECT_TRUE(none["reason"].is_null());
    EXPECT_TRUE(omitted["reason"].is_null());
    EXPECT_EQ(empty["reason"], "");
    EXPECT_EQ(spaces["reason"], "   ");
    with_db([&](AuditDb& db) {
        // IS NULL is asked as a separate column, so that a NULL and an empty text can't be
        // mistaken for each other. Ordering by id gives the order of creation.
        Statement st = db.prepare("SELECT reason IS NULL, reason FROM attestations ORDER BY id");
        const std::vector<std::pair<std::int64_t, std::optional<std::string>>> want = {
            {1, std::nullopt}, {1, std::nullopt}, {0, ""}, {0, "   "}};
        for (const auto& [is_null, text] : want) {
            ASSERT_TRUE(st.step());
            EXPECT_EQ(st.column_int64(0), is_null);
            if (text) {
                EXPECT_EQ(st.column_text(1), text);
            }
        }
    });
    const AuditEntry linked = with_db([&](AuditDb& db) { return get_entry(db, analyzed); });
    // Null and empty reasons both have to verify, although they are stored differently, because
    // the signed text treats them alike.
    for (const Json& a : {none, empty, spaces}) {
        EXPECT_TRUE(python_verifies(a, linked.chain_hash)) << json::dump(a);
        EXPECT_TRUE(verifies(a["id"]));
    }
}

TEST_F(Attestations, RefusalsComeInOrderAndWriteNothing) {
    const std::string no_identity = "internal error: no cryptographic identity \xe2\x80\x94 create one first";
    const std::int64_t entries = count("audit_entries");
    // Kind and reason are checked before the identity, the identity before the entry.
    EXPECT_EQ(attest_error(999, "CONFIRM"), "internal error: unknown attestation kind: CONFIRM");
    EXPECT_EQ(attest_error(999, "annotate", " \n"), "internal error: Annotate attestation requires a reason note");
    EXPECT_EQ(attest_error(999, "confirm", std::string(501, 'r')),
              "internal error: reason must be 500 characters or fewer");
    EXPECT_EQ(attest_error(999, "confirm"), no_identity);
    EXPECT_EQ(attest_error(analyzed, "confirm"), no_identity);

    make_identity();
    const std::int64_t with_identity = count("audit_entries");
    EXPECT_EQ(attest_error(999, "confirm"), "internal error: entry 999 not found: Query returned no rows");
    // The first has no analysis at all; the other two have JSON of another kind. All get the same
    // refusal.
    for (std::int64_t id : {recorded, stamp, assessment})
        EXPECT_EQ(attest_error(id, "correctToAi"), "internal error: cannot attest an entry with no analysis result");
    attest(analyzed, "confirm");
    // The log entry that a declaration leaves behind can't itself be declared, which prevents
    // declarations about declarations. Being the newest, it has the greatest id.
    const std::int64_t own_log = with_db([](AuditDb& db) {
        Statement st = db.prepare("SELECT MAX(id) FROM audit_entries WHERE file_type = 'attestation'");
        st.step();
        return st.column_int64(0);
    });
    EXPECT_EQ(attest_error(own_log, "confirm"), "internal error: cannot attest an entry with no analysis result");

    // Neither the refusals nor creating the identity added a log entry; the one success adds
    // exactly one to each table.
    EXPECT_EQ(with_identity, entries);
    EXPECT_EQ(count("attestations"), 1);
    EXPECT_EQ(count("audit_entries"), entries + 1);
}

TEST_F(Attestations, DamagedIdentityIsReportedWithItsOwnText) {
    make_identity();
    with_db([&](AuditDb& db) {
        // 62 hex digits are 31 bytes, one too few. The value goes through platform::protect like a
        // stored key, so that the length check is what fails.
        db.prepare("UPDATE crypto_identity SET secret_key_hex = ?1").bind(1, platform::protect(std::string(62, 'a'))).run();
    });
    EXPECT_EQ(attest_error(analyzed, "confirm"), "internal error: key operation failed: secret key must be 32 bytes");
    // A value that can't be unwrapped gives a text of its own, which differs from the "create one
    // first" reply for an absent identity.
    exec("UPDATE crypto_identity SET secret_key_hex = 'kp1:broken'");
    EXPECT_EQ(attest_error(analyzed, "confirm"), "internal error: no cryptographic identity found");
    EXPECT_EQ(count("attestations"), 0);
}

TEST_F(Attestations, FailedLogEntryRollsBackTheRow) {
    make_identity();
    const std::int64_t entries = count("audit_entries");
    // The log entry names the new row's id, so the row is written first and must be undone when
    // the log entry fails. A TEMP trigger exists only on the connection that created it, so this
    // works because the commands use the same one.
    exec("CREATE TEMP TRIGGER block BEFORE INSERT ON audit_entries BEGIN SELECT RAISE(ABORT, 'log is read-only'); END");
    EXPECT_EQ(attest_error(analyzed, "confirm"), "database error: log is read-only");
    EXPECT_EQ(count("attestations"), 0);
    EXPECT_EQ(count("audit_entries"), entries);
    exec("DROP TRIGGER block");
    // Success after the trigger is gone shows that the failed attempt left no transaction open.
    EXPECT_TRUE(verifies(attest(analyzed, "confirm")["id"]));
}

TEST_F(Attestations, RowsThatATriggerSkipsAreErrorsNotDeclarations) {
    make_identity();
    const std::int64_t entries = count("audit_entries");
    for (const char* table : {"attestations", "audit_entries"}) {
        // RAISE(IGNORE) drops the insert without an SQL error, so the statement looks successful
        // and the code has to notice that no row was written. In the second round the declaration
        // row already exists by then and must disappear again.
        exec(std::string("CREATE TEMP TRIGGER skip BEFORE INSERT ON ") + table + " BEGIN SELECT RAISE(IGNORE); END");
        EXPECT_EQ(attest_error(analyzed, "confirm"), "database error: the row was not written") << table;
        exec("DROP TRIGGER skip");
        EXPECT_EQ(count("attestations"), 0) << table;
        EXPECT_EQ(count("audit_entries"), entries) << table;
    }
}

TEST_F(Attestations, VerificationFailsAfterAnyEdit) {
    make_identity();
    IdentityKeys other = keys_from_mnemonic(kKnownPhrase);
    const std::string other_key = hex_encode(other.public_key.data(), 32);
    struct Case {
        // Without an error text the edited row must verify as false; with one, the request must
        // fail with a message that starts with it.
        const char* what;
        std::string sql;  // ?1 is the attestation id
        std::optional<std::string> error;
    };
    // The rows fall into two groups. Values that are well formed but changed give false, as the
    // rebuilt text, the key or the signature no longer fits. Values that can't be read at all give
    // an error: substr(..., 3) drops two hex digits, leaving 63 bytes, and "approve" is no kind.
    const std::vector<Case> cases = {
        {"reason", "UPDATE attestations SET reason = 'edited' WHERE id = ?1", {}},
        {"reason to null", "UPDATE attestations SET reason = NULL WHERE id = ?1", {}},
        {"created_at", "UPDATE attestations SET created_at = created_at + 1 WHERE id = ?1", {}},
        {"kind", "UPDATE attestations SET kind = 'correct_to_ai' WHERE id = ?1", {}},
        {"key", "UPDATE attestations SET signer_public_key_hex = '" + other_key + "' WHERE id = ?1", {}},
        {"signature",
         "UPDATE attestations SET signature_hex = (SELECT signature_hex FROM attestations WHERE id <> ?1 LIMIT 1) "
         "WHERE id = ?1",
         {}},
        {"entry chain hash",
         "UPDATE audit_entries SET chain_hash = '" + std::string(64, '0') +
             "' WHERE id = (SELECT linked_entry_id FROM attestations WHERE id = ?1)",
         {}},
        {"malformed key", "UPDATE attestations SET signer_public_key_hex = 'zz' WHERE id = ?1",
         "internal error: key operation failed: "},
        {"short signature", "UPDATE attestations SET signature_hex = substr(signature_hex, 3) WHERE id = ?1",
         "internal error: key operation failed: signature must be 64 bytes"},
        {"unknown kind", "UPDATE attestations SET kind = 'approve' WHERE id = ?1",
         "internal error: unknown attestation kind: approve"},
    };
    for (const auto& c : cases) {
        // Each case on a fresh entry and a fresh declaration, with a spare one to borrow from.
        const std::int64_t entry = with_db([&](AuditDb& db) {
            const auto e = insert_entry(db, "c.png", "/m/c.png", 1, FileType::Image, sha256_hex(c.what));
            AnalysisResult r;
            // A default result is enough, since declaring needs an analysis to be present and not
            // a particular verdict.
            save_analysis(db, e.id, r);
            return e.id;
        });
        // The reason must differ from the one below. Ed25519 is deterministic, so equal texts
        // signed within the same second would have equal signatures, and swapping them would
        // change nothing.
        attest(entry, "confirm", "spare");
        const std::int64_t id = attest(entry, "confirm", "original")["id"];
        // Verified before the edit, so that the later failure can only come from the edit.
        ASSERT_TRUE(verifies(id)) << c.what;
        with_db([&](AuditDb& db) { db.prepare(c.sql).bind(1, id).run(); });
        const Reply r = call("verify_attestation", {{"attestationId", id}});
        if (!c.error) {
            EXPECT_TRUE(r.ok) << c.what << ": " << json::dump(r.value);
            EXPECT_EQ(r.value, false) << c.what;
        } else {
            EXPECT_FALSE(r.ok) << c.what;
            EXPECT_EQ(r.value.get<std::string>().rfind(*c.error, 0), 0u) << c.what << ": " << r.value;
        }
    }
}

TEST_F(Attestations, KindIsRebuiltFromItsMeaning) {
    make_identity();
    const std::int64_t ai = attest(analyzed, "correct_to_ai")["id"];
    // Stores another accepted spelling. The stored text is parsed to a kind and the database name
    // is written anew into the signed text, so the signature still fits; the "kind" case above
    // changes the meaning and fails.
    exec("UPDATE attestations SET kind = 'correctToAi' WHERE id = " + std::to_string(ai));
    EXPECT_TRUE(verifies(ai));
    EXPECT_EQ(ok("get_attestations_for_entry", {{"entryId", analyzed}})[0]["kind"], "correctToAi");
}

TEST_F(Attestations, MissingDeclarationOrEntryIsAnError) {
    EXPECT_EQ(error("verify_attestation", {{"attestationId", 77}}),
              "internal error: attestation 77 not found: Query returned no rows");
    make_identity();
    const std::int64_t id = attest(analyzed, "confirm")["id"];
    // Verifying needs the entry's chain hash, so with the entry gone there is no true or false to
    // give, only an error.
    exec("DELETE FROM audit_entries WHERE id = " + std::to_string(analyzed));
    EXPECT_EQ(error("verify_attestation", {{"attestationId", id}}),
              "internal error: entry " + std::to_string(analyzed) + " not found: Query returned no rows");
}

// A declaration signed by a key that is not the current identity's does not verify while an
// identity exists, even though its signature is sound.
TEST_F(Attestations, OnlyTheCurrentIdentityVerifies) {
    make_identity();
    IdentityKeys other = keys_from_mnemonic(kKnownPhrase);
    const std::string other_key = hex_encode(other.public_key.data(), 32);
    // Pins the key derived from the phrase, so a change in the derivation shows here and not as a
    // puzzling signature failure further down.
    ASSERT_EQ(other_key, "c5785e1865b708938aff8161d573006496663b1aa10834e396dc566869a2c66a");
    const AuditEntry linked = with_db([&](AuditDb& db) { return get_entry(db, analyzed); });
    const std::string sig = sign_attestation(hex_encode(other.secret_key.data(), 32), analyzed,
                                             AttestationKind::Confirm, std::nullopt, other_key, 1700000000,
                                             linked.chain_hash);
    // Stored directly, because the command signs with the current identity and can't produce a row
    // with another key.
    const Attestation foreign = with_db([&](AuditDb& db) {
        return record_attestation(db, analyzed, linked.chain_hash, linked.file_name, AttestationKind::Confirm,
                                  std::nullopt, other_key, sig, 1700000000);
    });
    EXPECT_TRUE(python_verifies(attestation_to_json(foreign), linked.chain_hash));
    EXPECT_FALSE(verifies(foreign.id));
    const std::int64_t own = attest(analyzed, "confirm")["id"];
    EXPECT_TRUE(verifies(own));
    // With no identity left there is no current key to compare with, so the foreign row now
    // verifies on its signature alone.
    exec("DELETE FROM crypto_identity");
    EXPECT_TRUE(verifies(foreign.id)) << "without an identity the stored key is checked alone";
    EXPECT_TRUE(verifies(own));
}

TEST_F(Attestations, ListsAreOrderedAndSkipUnreadableRows) {
    // Key and signature are dummies: listing reads the rows but does not check signatures.
    auto put = [&](std::int64_t entry, const char* kind, std::int64_t at) {
        add_declaration(entry, kind, at, std::nullopt, "k", "s");
    };
    put(recorded, "confirm", 30);   // id 1
    put(analyzed, "annotate", 20);  // id 2
    put(analyzed, "confirm", 10);   // id 3
    put(analyzed, "approve", 15);   // id 4, unknown kind
    put(recorded, "CorrectToAi", 5);
    exec("INSERT INTO attestations (linked_entry_id, kind, signer_public_key_hex, signature_hex, created_at) "
         "VALUES (" + std::to_string(analyzed) + ", 'confirm', 'k', 's', 'soon')");  // id 6, text time

    auto ids = [](const Json& list) {
        std::vector<std::int64_t> out;
        for (const auto& a : list) out.push_back(a["id"]);
        return out;
    };
    // Sorted by time, so id 3 at 10 comes before id 2 at 20. Id 4 has an unknown kind and id 6 a
    // time that is text; both are left out without an error.
    EXPECT_EQ(ids(ok("get_attestations_for_entry", {{"entryId", analyzed}})), (std::vector<std::int64_t>{3, 2}));
    EXPECT_EQ(ids(ok("get_attestations_for_entry", {{"entryId", recorded}})), (std::vector<std::int64_t>{5, 1}));
    // An entry that doesn't exist has an empty list, not an error.
    EXPECT_EQ(ok("get_attestations_for_entry", {{"entryId", 999}}), Json::array());
    const std::vector<std::int64_t> all = ids(ok("get_all_attestations"));
    // Grouped by entry first and by time within each group. By time alone, id 5 at 5 would lead.
    EXPECT_EQ(all, (std::vector<std::int64_t>{3, 2, 5, 1})) << "analysed comes before recorded";
    EXPECT_EQ(ok("get_attestations_for_entry", {{"entryId", recorded}})[0]["kind"], "correctToAi");
    // Only lists skip the unreadable row; asking for it by id reports what is wrong.
    EXPECT_EQ(error("verify_attestation", {{"attestationId", 4}}), "internal error: unknown attestation kind: approve");
}

// The complete list reads the same rows in the same order, but a failure while stepping is an
// error instead of a shorter (here empty) list.
TEST_F(Attestations, CompleteListIsTheListOrAnError) {
    add_declaration(analyzed, "annotate", 20);      // id 1
    add_declaration(analyzed, "approve", 10);       // id 2, unknown kind
    add_declaration(analyzed, "confirm", 20);       // id 3
    add_declaration(analyzed, "correct_to_ai", 5);  // id 4
    auto ids = [](const std::vector<Attestation>& list) {
        std::vector<std::int64_t> out;
        for (const auto& a : list) out.push_back(a.id);
        return out;
    };
    const auto complete = with_db([&](AuditDb& db) { return complete_attestations_for_entry(db, analyzed); });
    EXPECT_EQ(ids(complete), (std::vector<std::int64_t>{4, 1, 3})) << "unknown kind left out, equal times by id";
    EXPECT_EQ(ids(complete), ids(with_db([&](AuditDb& db) { return attestations_for_entry(db, analyzed); })));
    ASSERT_NE(latest_attestation(complete), nullptr);
    // Ids 1 and 3 share the time 20, and the later one in the list wins. The order by id for equal
    // times therefore decides which declaration counts.
    EXPECT_EQ(latest_attestation(complete)->id, 3);

    // Reading row 3 overflows while the rows are stepped.
    exec("ALTER TABLE attestations RENAME TO stored_attestations");
    // The view takes the table's old name, so the queries run unchanged. abs() of the smallest
    // 64-bit integer has no result and raises an error in SQLite; the value is written as a
    // subtraction because its digits alone exceed the integer range.
    exec("CREATE VIEW attestations AS SELECT id, linked_entry_id, kind, reason, signer_public_key_hex, "
         "signature_hex, CASE WHEN id = 3 THEN abs(-9223372036854775807 - 1) ELSE created_at END AS created_at "
         "FROM stored_attestations");
    // Rows 1 and 4 could be read without trouble, yet they are missing too. A caller can't tell
    // this from an entry without declarations, which is why the complete variant exists.
    EXPECT_TRUE(with_db([&](AuditDb& db) { return attestations_for_entry(db, analyzed); }).empty());
    try {
        with_db([&](AuditDb& db) { return complete_attestations_for_entry(db, analyzed); });
        // Reached only if nothing was thrown; without it a silently shortened list would pass.
        ADD_FAILURE() << "a failed step gave a list";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), AppError::Kind::Database) << e.detail();
    }
}

// Declarations made at the same time from several threads, with files recorded in between,
// all chain correctly and all verify.
TEST_F(Attestations, ConcurrentDeclarationsChainCorrectly) {
    make_identity();
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one appends only to its own inner vector and no lock
    // is needed here.
    std::vector<std::vector<std::int64_t>> made(3);
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                // The reasons t * 10 + i run 0-4, 10-14 and 20-24, so no two signed texts are
                // equal even within one second.
                made[t].push_back(create_attestation(*state->db, analyzed, AttestationKind::Confirm,
                                                     std::to_string(t * 10 + i))
                                      .attestation.id);
                // Plain entries land between the declarations' log entries, so each writer must
                // take the newest chain hash while it holds the database.
                state->db->with([&](AuditDb& db) {
                    insert_entry(db, "n.png", "/m/n.png", 1, FileType::Image, sha256_hex(std::to_string(i)));
                });
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(count("attestations"), 15);
    with_db([&](AuditDb& db) { EXPECT_EQ(verify_chain(db), std::nullopt); });
    for (const auto& ids : made)
        for (std::int64_t id : ids) EXPECT_TRUE(verifies(id)) << id;
}

// Sets only the three fields that the effective verdict depends on; no signature is involved.
Attestation declaration(std::int64_t id, AttestationKind kind, std::int64_t at) {
    Attestation a;
    a.id = id;
    a.kind = kind;
    a.created_at = at;
    return a;
}

TEST(EffectiveVerdict, LatestDeclarationDecides) {
    using K = AttestationKind;
    using V = Verdict;
    struct Case {
        const char* what;
        // Empty for an entry without analysis, which changes the source from "human" to
        // "humanOnly" once a declaration exists.
        std::optional<V> model;
        std::vector<Attestation> list;
        std::string json;
    };
    // The greatest time decides, and for equal times the later place in the list, not the greater
    // id: 3 beats 8. Confirm repeats the model's verdict, not an earlier correction, and is
    // inconclusive without a model. The corrections give likelyai and likelyauthentic, and
    // Annotate gives partialai.
    const std::vector<Case> cases = {
        {"model only", V::LeansAi, {}, R"({"source":"model","verdict":"leansai"})"},
        {"confirm", V::LeansAi, {declaration(4, K::Confirm, 10)},
         R"({"source":"human","model":"leansai","human":"leansai","attestationId":4})"},
        {"correction then confirm", V::LeansAi, {declaration(1, K::CorrectToAuthentic, 10), declaration(2, K::Confirm, 20)},
         R"({"source":"human","model":"leansai","human":"leansai","attestationId":2})"},
        {"confirm then correction", V::LeansAuthentic, {declaration(1, K::Confirm, 10), declaration(2, K::CorrectToAi, 20)},
         R"({"source":"human","model":"leansauthentic","human":"likelyai","attestationId":2})"},
        {"same time: later in list", V::LikelyAi, {declaration(8, K::CorrectToAuthentic, 10), declaration(3, K::Annotate, 10)},
         R"({"source":"human","model":"likelyai","human":"partialai","attestationId":3})"},
        {"greatest time wins over list order", V::LikelyAi,
         {declaration(1, K::CorrectToAuthentic, 30), declaration(2, K::Confirm, 20)},
         R"({"source":"human","model":"likelyai","human":"likelyauthentic","attestationId":1})"},
        {"annotate", V::LikelyAuthentic, {declaration(5, K::Annotate, 1)},
         R"({"source":"human","model":"likelyauthentic","human":"partialai","attestationId":5})"},
        {"no analysis", std::nullopt, {}, R"({"source":"model","verdict":"inconclusive"})"},
        {"no analysis, confirm", std::nullopt, {declaration(6, K::Confirm, 1)},
         R"({"source":"humanOnly","human":"inconclusive","attestationId":6})"},
        {"no analysis, correction", std::nullopt, {declaration(7, K::CorrectToAi, 1)},
         R"({"source":"humanOnly","human":"likelyai","attestationId":7})"},
        {"no analysis, authentic", std::nullopt, {declaration(9, K::CorrectToAuthentic, 1)},
         R"({"source":"humanOnly","human":"likelyauthentic","attestationId":9})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::dump(effective_verdict_to_json(effective_verdict(c.model, c.list))), c.json) << c.what;
}

TEST_F(Attestations, EffectiveVerdictOfStoredEntries) {
    EXPECT_EQ(ok("get_effective_verdict", {{"entryId", analyzed}}), Json::parse(R"({"source":"model","verdict":"leansai"})"));
    EXPECT_EQ(error("get_effective_verdict", {{"entryId", 999}}), "internal error: entry 999 not found: Query returned no rows");
    // The command refuses entries without analysis, although effective_verdict() itself would
    // answer "inconclusive" for them.
    for (std::int64_t id : {recorded, stamp, assessment})
        EXPECT_EQ(error("get_effective_verdict", {{"entryId", id}}), "internal error: entry has no analysis result");
    make_identity();
    const std::int64_t first = attest(analyzed, "correctToAi")["id"];
    const Json v = ok("get_effective_verdict", {{"entryId", analyzed}});
    // Compared as text, so the order of the members is checked too.
    EXPECT_EQ(json::dump(v), R"({"source":"human","model":"leansai","human":"likelyai","attestationId":)" +
                                 std::to_string(first) + "}");
}

// The guided flow declares an entry without analysis and reads its verdict from the entry it got back.
TEST_F(Attestations, GuidedFlowRules) {
    try {
        // These rules word the missing identity differently, "generate one first" instead of
        // "create one first". The kind is given as text here; the call with Annotate further down
        // passes the enum.
        create_attestation(*state->db, recorded, "confirm", std::nullopt, kGuidedFlowAttestationRules);
        ADD_FAILURE() << "created without identity";
    } catch (const AppError& e) {
        EXPECT_EQ(e.display(), "internal error: no cryptographic identity \xe2\x80\x94 generate one first");
    }
    make_identity();
    // The default rules refuse this entry because it has no analysis; the guided flow's rules let
    // it through.
    const CreatedAttestation made =
        create_attestation(*state->db, recorded, "correctToAuthentic", std::nullopt, kGuidedFlowAttestationRules);
    EXPECT_EQ(made.linked_entry.id, recorded);
    EXPECT_FALSE(made.linked_entry.analysis);
    // With no model verdict to set beside it, the declaration stands alone and the source is
    // "humanOnly".
    EXPECT_EQ(json::dump(effective_verdict_to_json(effective_verdict_for_entry(*state->db, made.linked_entry))),
              R"({"source":"humanOnly","human":"likelyauthentic","attestationId":)" +
                  std::to_string(made.attestation.id) + "}");
    EXPECT_TRUE(verifies(made.attestation.id));
    const CreatedAttestation second = create_attestation(*state->db, analyzed, AttestationKind::Annotate,
                                                         std::string("sky replaced"), kGuidedFlowAttestationRules);
    // For an analysed entry the model's verdict is kept next to the human one, so the declaration
    // overrides it without hiding it.
    const EffectiveVerdict v = effective_verdict_for_entry(*state->db, second.linked_entry);
    EXPECT_EQ(v.source, EffectiveVerdict::Source::Human);
    EXPECT_EQ(v.model, Verdict::LeansAi);
    EXPECT_EQ(v.human, Verdict::PartialAi);
    EXPECT_EQ(v.attestation_id, second.attestation.id);
}

}  // namespace
}  // namespace kestrin
