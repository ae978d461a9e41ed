// The verification record and the handle claim: golden vectors with a fixed key, how a record's
// values follow from the entry and its declarations, and the refusals.

#include <gtest/gtest.h>

#include "base/sha256.hpp"
#include "crypto/identity/identity.hpp"
#include "network/handle/handle.hpp"
#include "network/publish/publish.hpp"
#include "network/publish/record.hpp"
#include "network_fixture.hpp"

namespace kestrin::test {
namespace {

// RFC 8032 test 1 key pair.
const std::string kSecret = "9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f";
// This has to stay the public half of kSecret: signatures are made with the one and verified
// against the other.
const std::string kPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
// Upper case on purpose. The record must carry the text as it is stored, yet get the same id as
// the lower-case spelling used in DependsOnFingerprintAndKeyOnly.
const std::string kFingerprint = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
// Already in the form a record uses, whole seconds in UTC, so the time tests below can expect it
// as their result too.
const std::string kTime = "2026-03-01T12:34:56Z";

// Computed once with Python's hashlib and cryptography, and checked again below.
const std::string kRecordId = "cff11b4e1885e6b69e07ca5303a01d2d4229bd9d0b78f3e1e4d887ee25e575ce";
// Ed25519 signatures are deterministic: the same key and payload give the same bytes every time,
// which is what makes a stored constant possible.
const std::string kRecordSignature =
    "8ec2ed3d72999bba7fac26cc3c8bf816a6d80de0106c482ee571a20cc916ab8fceea2148aff49254486f46cd0095e46e6b8eb253f686e3ef09c8"
    "fffdd5872507";
// For the record without a declaration: same key, fingerprint and time, but inconclusive verdicts,
// an empty kind and the model "unknown".
const std::string kBareSignature =
    "1cb09c2880e4a491f02e49ba2d7b606bd9bd6959d5187e13d7cf7c944d5c2f8eb0d8b91121be28801679f2a09c514e36c023dcb3b1327e4e5f79"
    "971f0d9e3b05";
// For the handle "kestrin-tester" claimed at kTime with the same key.
const std::string kClaimSignature =
    "254369f09d5776fa41c1ca2d05b1c2a3a14a2cbc60c426720002e775c4c270c760c797b1c6b4056435eaf4feef44ae7edd6ea53b73e2e49ab5dc"
    "6094c2572109";

// The payload is rebuilt here from the plain values and compared with a literal, then with the
// stored signature, so a change to a field, its order or its spelling shows where it happened.
// Such a change would also make signatures that the service could not match.
TEST(RecordGolden, PayloadIdBodyAndSignature) {
    PublishRecord r = build_publish_record(kFingerprint, Verdict::LeansAi, Verdict::LeansAi, true, AttestationKind::Confirm,
                                           "community-forensics-vit", kTime, kSecret, kPublic);
    EXPECT_EQ(r.id, kRecordId);
    const std::string payload = publish_signing_payload(1, r.id, kFingerprint, "leans_ai", "leans_ai", true, "confirm",
                                                        "community-forensics-vit", kTime, kPublic);
    // The fields are joined by the byte 0x1e, with none at either end. The literal is split after
    // "confirm\x1e" because a hex escape takes in every hex digit that follows, and the "c" of
    // "community" would become part of it.
    EXPECT_EQ(payload, "1\x1e" + kRecordId + "\x1e" + kFingerprint + "\x1eleans_ai\x1eleans_ai\x1etrue\x1e" +
                           "confirm\x1e" "community-forensics-vit\x1e" + kTime + "\x1e" + kPublic);
    EXPECT_EQ(r.signature, kRecordSignature);
    // A second implementation verifies the signature, so the constant is not merely what this code
    // happens to produce.
    EXPECT_TRUE(test::python_ed25519_verifies(kPublic, payload, r.signature));
    // Building leaves the holder unset, and the caller fills it in afterwards. The body then
    // carries it as the last key.
    EXPECT_FALSE(r.holder_id.has_value());
    r.holder_id = "kestrin-tester";
    // Comparing the whole text fixes the order of the keys and the compact form, which a
    // comparison of parsed JSON would not notice.
    EXPECT_EQ(publish_body(r),
              R"({"v":1,"id":")" + kRecordId + R"(","content_hash":")" + kFingerprint +
                  R"(","verdict":"leans_ai","model_verdict":"leans_ai","attested":true,"attestation_kind":"confirm",)"
                  R"("analysis_model":"community-forensics-vit","analyzed_at":")" + kTime +
                  R"(","signer_public_key":")" + kPublic + R"(","signature":")" + kRecordSignature +
                  R"(","holder_id":"kestrin-tester"})");
}

// A missing kind still takes its place in the payload as an empty field. Leaving it out would move
// the model into the position of the kind.
TEST(RecordGolden, WithoutDeclarationTheKindFieldIsEmpty) {
    PublishRecord r = build_publish_record(kFingerprint, Verdict::Inconclusive, Verdict::Inconclusive, false,
                                           std::nullopt, "unknown", kTime, kSecret, kPublic);
    const std::string payload = publish_signing_payload(1, r.id, kFingerprint, "inconclusive", "inconclusive", false,
                                                        "", "unknown", kTime, kPublic);
    // Two separators in a row mark the empty kind. The literal is split before "false" because "f"
    // is a hex digit and would extend the escape.
    EXPECT_NE(payload.find("\x1e" "false\x1e\x1eunknown\x1e"), std::string::npos);
    EXPECT_NE(payload.front(), '\x1e');
    EXPECT_NE(payload.back(), '\x1e');
    EXPECT_EQ(r.signature, kBareSignature);
    EXPECT_TRUE(test::python_ed25519_verifies(kPublic, payload, r.signature));
    // An unset holder leaves its key out of the body altogether, unlike the kind, which is sent as
    // an empty string.
    EXPECT_EQ(publish_body(r).find("holder_id"), std::string::npos);
    EXPECT_NE(publish_body(r).find(R"("attested":false,"attestation_kind":"",)"), std::string::npos);
}

TEST(ClaimGolden, PayloadBodyAndSignature) {
    const std::string payload = handle_claim_payload("kestrin-tester", kPublic, kTime);
    EXPECT_EQ(payload, "1\x1ekestrin-tester\x1e" + kPublic + "\x1e" + kTime);
    // Payload, signature and body are separate steps for a claim: the body takes the finished
    // signature and does not sign anything itself. The same handle, key and time must go into
    // both, or the signature would not fit the body.
    const std::string sig = sign_message(kSecret, payload);
    EXPECT_EQ(sig, kClaimSignature);
    EXPECT_TRUE(test::python_ed25519_verifies(kPublic, payload, sig));
    EXPECT_EQ(handle_claim_body("kestrin-tester", kPublic, kTime, sig),
              R"({"v":1,"handle":"kestrin-tester","public_key":")" + kPublic + R"(","claimed_at":")" + kTime +
                  R"(","signature":")" + kClaimSignature + R"("})");
}

TEST(RecordId, DependsOnFingerprintAndKeyOnly) {
    // The two records differ in verdicts, declaration, model, time and the letter case of the
    // fingerprint. They share only the fingerprint's bytes and the key.
    const auto lower = build_publish_record("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                                            Verdict::LikelyAi, Verdict::LeansAi, true, AttestationKind::CorrectToAi, "m", kTime,
                                            kSecret, kPublic);
    const auto upper = build_publish_record(kFingerprint, Verdict::PartialAi, Verdict::Inconclusive, false,
                                            std::nullopt, "other", "2020-01-01T00:00:00Z", kSecret, kPublic);
    // Letter case disappears because the id is hashed from the decoded bytes and not from the hex
    // text.
    EXPECT_EQ(lower.id, kRecordId);
    EXPECT_EQ(upper.id, kRecordId);
    EXPECT_EQ(upper.content_hash, kFingerprint) << "the fingerprint travels as stored";
    // "00" and "ff" decode to the two bytes 00 ff, which are hashed in that order with nothing
    // between them. The length 2 is needed because a string built from the literal alone would end
    // at the zero byte.
    EXPECT_EQ(publish_record_id("00", "ff"), sha256_hex(std::string("\x00\xff", 2)));
}

// The signature is made while the record is built, and the payload has no holder field, so setting
// the holder later leaves it valid.
TEST(RecordId, HolderIsNotSigned) {
    PublishRecord a = build_publish_record(kFingerprint, Verdict::LeansAi, Verdict::LeansAi, true, AttestationKind::Confirm,
                                           "community-forensics-vit", kTime, kSecret, kPublic);
    PublishRecord b = a;
    a.holder_id = "one";
    b.holder_id = "two";
    EXPECT_EQ(a.signature, b.signature);
    EXPECT_EQ(a.signature, kRecordSignature);
}

// The inputs that can be malformed, all of them text. The verdicts and the kind are enums and stay
// fixed in the test.
struct RefusalCase {
    const char* name;
    std::string fingerprint, public_key, secret_key, model, analyzed_at;
    std::string error;  // what() of the thrown error
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

// No database is needed, so this derives from TestWithParam directly and not from the network
// fixture.
class RecordRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordRefusal, NothingIsSigned) {
    const RefusalCase& c = GetParam();
    try {
        build_publish_record(c.fingerprint, Verdict::LeansAi, Verdict::LeansAi, false, std::nullopt, c.model,
                             c.analyzed_at, c.secret_key, c.public_key);
        // Reached only when the call returned, which means that the bad input was accepted.
        ADD_FAILURE() << "a record was built";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
    }
}

// Some cases hold two bad inputs to fix the order of the checks: fingerprint, then public key,
// then secret key. The short secret is valid hex of 31 bytes, so it passes decoding and fails on
// length. A separator inside a value is refused because "model\x1etrue" would read as two fields
// in the signed payload.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RecordRefusal,
    ::testing::Values(
        RefusalCase{"odd_fingerprint", "abc", kPublic, kSecret, "m", kTime,
                    "key operation failed: invalid content_hash hex"},
        RefusalCase{"fingerprint_not_hex", "zz", "also bad", kSecret, "m", kTime,
                    "key operation failed: invalid content_hash hex"},
        RefusalCase{"public_key_not_hex", kFingerprint, "xy", "bad", "m", kTime,
                    "key operation failed: invalid pubkey hex"},
        RefusalCase{"secret_key_not_hex", kFingerprint, kPublic, "nothex", "m", kTime,
                    "key operation failed: invalid secret key hex"},
        RefusalCase{"secret_key_short", kFingerprint, kPublic, kSecret.substr(0, 62), "m", kTime,
                    "key operation failed: secret key must be 32 bytes"},
        RefusalCase{"separator_in_model", kFingerprint, kPublic, kSecret, "model\x1e" "true", kTime,
                    "internal error: cannot sign the record: analysis_model holds the separator byte"},
        RefusalCase{"separator_in_time", kFingerprint, kPublic, kSecret, "m", kTime + "\x1e",
                    "internal error: cannot sign the record: analyzed_at holds the separator byte"}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

// What a record says follows from the entry's analysis and its latest declaration.
struct DerivationCase {
    const char* name;
    // Without an analysis both verdicts are inconclusive and the model is "unknown".
    std::optional<Verdict> analysis;
    std::vector<std::pair<std::string, std::int64_t>> declarations;  // kind, created_at, in insertion order
    // The effective verdict, after the latest declaration has been applied.
    const char* verdict;
    // The verdict of the analysis alone, which no declaration changes.
    const char* model_verdict;
    // True as soon as a declaration of a known kind exists, even when there is no analysis to
    // confirm.
    bool attested;
    const char* kind;
    const char* model;
};

std::ostream& operator<<(std::ostream& os, const DerivationCase& c) { return os << c.name; }

class RecordDerivation : public NetworkFixture, public ::testing::WithParamInterface<DerivationCase> {};

TEST_P(RecordDerivation, Inputs) {
    const DerivationCase& c = GetParam();
    std::optional<AnalysisResult> a;
    if (c.analysis) a = analysis_with(*c.analysis);
    const auto id = add_entry(std::string(64, 'a'), a);
    // Declarations are added in the listed order, which the cases with equal or reversed times
    // depend on.
    for (const auto& [kind, at] : c.declarations) add_declaration(id, kind, at);
    const RecordInputs in = with_db([&](AuditDb& db) { return record_inputs(db, id); });
    // The names are C strings, so EXPECT_STREQ is needed to compare the text and not the pointers.
    EXPECT_STREQ(record_verdict_name(in.effective), c.verdict);
    EXPECT_STREQ(record_verdict_name(in.analysis), c.model_verdict);
    EXPECT_EQ(in.attested, c.attested);
    EXPECT_STREQ(in.kind ? attestation_kind_db_name(*in.kind) : "", c.kind);
    EXPECT_EQ(in.analysis_model, c.model);
    EXPECT_EQ(in.fingerprint, std::string(64, 'a'));
}

// An annotation gives partial_ai whatever the analysis said. With times 30 and 10 the annotation
// wins although it was inserted first. With 5 and 5 the later insertion wins. The unknown kind at
// 99 is skipped, so the confirmation at 1 still counts.
INSTANTIATE_TEST_SUITE_P(
    Entries, RecordDerivation,
    ::testing::Values(
        DerivationCase{"neither_analysis_nor_declaration", std::nullopt, {}, "inconclusive", "inconclusive", false, "",
                       "unknown"},
        DerivationCase{"confirm_keeps_the_analysis", Verdict::LeansAi, {{"confirm", 10}}, "leans_ai", "leans_ai", true,
                       "confirm", "deepfake-audio-detection"},
        DerivationCase{"later_annotate_wins", Verdict::LikelyAi, {{"correct_to_authentic", 10}, {"annotate", 20}},
                       "partial_ai", "likely_ai", true, "annotate", "deepfake-audio-detection"},
        DerivationCase{"latest_by_time_not_by_insertion", Verdict::LikelyAi, {{"annotate", 30}, {"correct_to_ai", 10}},
                       "partial_ai", "likely_ai", true, "annotate", "deepfake-audio-detection"},
        DerivationCase{"equal_times_the_later_listed_wins", Verdict::LeansAuthentic,
                       {{"correct_to_ai", 5}, {"correct_to_authentic", 5}}, "likely_authentic", "leans_authentic", true,
                       "correct_to_authentic", "deepfake-audio-detection"},
        DerivationCase{"confirm_without_analysis", std::nullopt, {{"confirm", 1}}, "inconclusive", "inconclusive", true,
                       "confirm", "unknown"},
        DerivationCase{"unknown_kind_is_passed_over", Verdict::LeansAi, {{"confirm", 1}, {"bogus", 99}}, "leans_ai",
                       "leans_ai", true, "confirm", "deepfake-audio-detection"}),
    [](const ::testing::TestParamInfo<DerivationCase>& p) { return std::string(p.param.name); });

class RecordTime : public NetworkFixture {};

TEST_F(RecordTime, StoredTimeInUtcWithoutFraction) {
    const auto id = add_entry(std::string(64, 'b'));
    // One hour is taken off for the offset, and the fraction is cut and not rounded: .789 would
    // otherwise give second 57. The time is set through SQL because add_entry has no parameter for
    // it.
    sql("UPDATE audit_entries SET timestamp = '2026-03-01T13:34:56.789+01:00' WHERE id = " + std::to_string(id));
    const RecordInputs in = with_db([&](AuditDb& db) { return record_inputs(db, id); });
    EXPECT_EQ(in.analyzed_at, kTime);
}

TEST_F(RecordTime, UnreadableStoredTimeIsRefused) {
    // Free text, a date of the right shape with month 13, and an empty value. The inner quotes
    // belong to the SQL literals.
    for (const char* bad : {"'yesterday'", "'2026-13-01T00:00:00Z'", "''"}) {
        const auto id = add_entry(std::string(64, 'c'));
        sql(std::string("UPDATE audit_entries SET timestamp = ") + bad + " WHERE id = " + std::to_string(id));
        try {
            with_db([&](AuditDb& db) { return record_inputs(db, id); });
            ADD_FAILURE() << bad << " was accepted";
        } catch (const AppError& e) {
            // Only AppError is caught, so an exception of another type would also fail the test.
            EXPECT_EQ(e.display(),
                      "internal error: cannot publish entry " + std::to_string(id) + ": its recorded time cannot be read");
        }
    }
}

TEST(RecordTimeText, WholeSecondsInUtc) {
    EXPECT_EQ(utc_seconds_text(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utc_seconds_text(1'772'368'496), kTime);
    // The last second that fits a four-digit year. One second more, below, gives no text instead
    // of a five-digit year.
    EXPECT_EQ(utc_seconds_text(253'402'300'799), "9999-12-31T23:59:59Z");
    EXPECT_EQ(utc_seconds_text(-61'977'916'800), "0005-12-31T00:00:00Z");  // four-digit years
    EXPECT_FALSE(utc_seconds_text(253'402'300'800).has_value());
}

}  // namespace
}  // namespace kestrin::test
