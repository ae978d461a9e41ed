// Handle rules, and claim_handle against the checking fake service.

#include <gtest/gtest.h>

#include "audit/db/settings.hpp"
#include "network/handle/handle.hpp"
#include "network_fixture.hpp"

namespace kestrin::test {
namespace {

// Checks the handle rules by calling validate_handle on a table of handles, and the claim_handle
// command by running it against a fake service. Each row of the claim table scripts one answer of
// the service; the test then looks at the reply to the caller, the request that arrived and the
// two settings that hold the claimed handle and its address. The settings start with an older
// claim, so a row shows whether they were replaced or left alone. The tests at the end script no
// answer and cover failures before sending, failures while storing, and repeated claims.
struct RuleCase {
    const char* name;
    std::string handle;
    const char* error;  // nullptr: accepted
};

// gtest prints a parameter with this operator when a case fails; without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RuleCase& c) { return os << c.name; }

class HandleRules : public ::testing::TestWithParam<RuleCase> {};

// The literal is split after \x93 because a hex escape takes in all hex digits that follow, so the
// "30" would become part of it. The three bytes are an en dash in UTF-8.
const char* kLength = "handle must be 3\xe2\x80\x93" "30 characters";
const char* kFirst = "handle must start with a lowercase letter";
const char* kChars = "handle may only contain lowercase letters, digits, and hyphens";
const char* kHyphens = "handle may not contain consecutive hyphens";

// A handle can break several rules, and only the first is reported: length comes before the first
// letter, and the first letter before the other characters. "1abc" therefore gets the first
// letter's message although digits are allowed further on.
TEST_P(HandleRules, FirstBrokenRule) {
    const RuleCase& c = GetParam();
    const auto got = validate_handle(c.handle);
    if (c.error == nullptr) {
        // *got is evaluated only when the check fails, that is, when there is a value to print.
        EXPECT_FALSE(got.has_value()) << *got;
    } else {
        // Has to be an ASSERT: the next line reads the value, which must exist.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.error);
    }
}

// Repeats a string of several bytes, which the std::string constructor can't do; n of 0 or less
// gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Length is counted in bytes: 16 accented letters of 2 bytes make 32 and are too long, while 15
// make 30, pass the length rule and fail at the first letter. Blanks aren't trimmed, and a hyphen
// at the end is accepted. The case names become test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, HandleRules,
    ::testing::Values(RuleCase{"two_letters", "ab", kLength}, RuleCase{"three_letters", "abc", nullptr},
                      RuleCase{"thirty_letters", std::string(30, 'a'), nullptr},
                      RuleCase{"thirty_one_letters", std::string(31, 'a'), kLength},
                      RuleCase{"sixteen_accented_letters_are_32_bytes", repeat("\xc3\xa9", 16), kLength},
                      RuleCase{"fifteen_accented_letters", repeat("\xc3\xa9", 15), kFirst},
                      RuleCase{"starts_with_digit", "1abc", kFirst}, RuleCase{"starts_with_hyphen", "-abc", kFirst},
                      RuleCase{"upper_case_inside", "abCd", kChars}, RuleCase{"accent_inside", "caf\xc3\xa9", kChars},
                      RuleCase{"consecutive_hyphens", "ab--cd", kHyphens},
                      RuleCase{"trailing_hyphen", "abc-", nullptr}, RuleCase{"single_hyphens", "a-b-c9", nullptr},
                      RuleCase{"leading_blank", " abc", kFirst}, RuleCase{"trailing_blank", "abc ", kChars},
                      RuleCase{"underscore", "ab_c", kChars}),
    [](const ::testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

const std::string kOldUrl = "https://verify.kestrin.eu/@old-one";
// Marks an error page that was cut: 300 characters are kept and this follows, while a page of
// exactly 300 stays as it is. Characters count here, not bytes, so 300 two-byte letters keep all
// their 600 bytes. It is the single character U+2026, not the three dots that mark a prefix in
// ClaimCase.
const std::string kDots = "\xe2\x80\xa6";

struct ClaimCase {
    const char* name;
    // Either a status with a body, or "close" to end the connection without an answer.
    Json step;
    bool ok;
    std::string reply;  // compact JSON of the reply, or the error text; a prefix when it ends in "..."
    std::string stored_handle, stored_url;  // the settings afterwards
};

std::ostream& operator<<(std::ostream& os, const ClaimCase& c) { return os << c.name; }

// Takes WithParamInterface and not TestWithParam, because NetworkFixture already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class ClaimStatus : public NetworkFixture, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(ClaimStatus, ReplyAndSettings) {
    const ClaimCase& c = GetParam();
    // Must come before the call, since a claim without an identity fails before it is sent. The
    // returned public key is compared with the one in the request body.
    const std::string key = make_identity();
    with_db([&](AuditDb& db) {
        // Old values make a failed claim visible in the settings: they must still be there
        // afterwards, neither cleared nor half replaced.
        set_setting(db, "claimed_handle", "old-one");
        set_setting(db, "claimed_handle_url", kOldUrl);
    });
    script("/handles", Json::array({c.step}));
    Reply r = call("claim_handle", {{"handle", "new-name"}});
    expect_reply(r, c.ok, c.reply);

    const auto reqs = requests();
    // One request for every row, so a 429, a 500 or a closed connection isn't tried again. As an
    // ASSERT it also guards reqs[0] below.
    ASSERT_EQ(reqs.size(), 1u);
    // The fake service has checked the request itself; "problem" says what it objected to.
    EXPECT_TRUE(reqs[0]["valid"].get<bool>()) << reqs[0]["problem"];
    EXPECT_EQ(reqs[0]["path"], "/handles");
    EXPECT_EQ(reqs[0]["content_type"], "application/json");
    const Json body = Json::parse(reqs[0]["body"].get<std::string>());
    EXPECT_EQ(body["handle"], "new-name");
    EXPECT_EQ(body["public_key"], key);
    for (const auto& h : reqs[0]["headers"]) EXPECT_NE(h, "user-agent");

    with_db([&](AuditDb& db) {
        EXPECT_EQ(get_setting(db, "claimed_handle"), c.stored_handle);
        EXPECT_EQ(get_setting(db, "claimed_handle_url"), c.stored_url);
    });
}

// Serves as the service's answer and as the expected reply, so its spacing and field order matter.
// The answer given as an array must lead to this same text.
const std::string kNew = R"({"handle":"new-name","url":"https://verify.kestrin.eu/@new-name","claimed_at":"2026-03-01T12:34:56Z"})";
const std::string kNewUrl = "https://verify.kestrin.eu/@new-name";
// The handle in the answer must equal the requested one exactly: capitals, a blank at the end or a
// missing hyphen are not evened out, and nothing is stored.
const std::string kOtherHandle = "internal error: unexpected response: field handle is not the handle asked for";

// A claim reply naming `handle` (written into the JSON text as it is).
std::string claim_reply(const std::string& handle) {
    return R"({"handle":")" + handle + R"(","url":"https://verify.kestrin.eu/@new-name","claimed_at":"t"})";
}

// Only 200 and 201 count as success; 202 and 204 are errors like other unexpected statuses. A good
// answer may be an object or an array, an unknown field is ignored, and the address is stored as
// the service gives it if it is https. 401 and 422 share one error. 409 depends on the code in the
// body, and an empty body means taken. The page of 1 MiB is more than is read, so its error text
// ends after the status, while 60,000 bytes still fit.
INSTANTIATE_TEST_SUITE_P(
    Service, ClaimStatus,
    ::testing::Values(
        ClaimCase{"ok_200", body_step(200, kNew), true, kNew, "new-name", kNewUrl},
        ClaimCase{"created_201_positional",
                  body_step(201, R"(["new-name","https://verify.kestrin.eu/@new-name","2026-03-01T12:34:56Z"])"), true,
                  kNew, "new-name", kNewUrl},
        ClaimCase{"service_changes_the_form",
                  body_step(200, R"({"claimed_at":"t","url":"https://verify.kestrin.eu/@newname",)"
                                 R"("handle":"new-name","n":1})"),
                  true, R"({"handle":"new-name","url":"https://verify.kestrin.eu/@newname","claimed_at":"t"})",
                  "new-name", "https://verify.kestrin.eu/@newname"},
        ClaimCase{"service_changes_the_handle",
                  body_step(200, R"({"claimed_at":"t","url":"https://verify.kestrin.eu/@newname",)"
                                 R"("handle":"newname","n":1})"),
                  false, kOtherHandle, "old-one", kOldUrl},
        ClaimCase{"handle_of_3037_characters", body_step(200, claim_reply(std::string(3037, 'a'))), false, kOtherHandle,
                  "old-one", kOldUrl},
        ClaimCase{"handle_in_capitals", body_step(200, claim_reply("NEW-NAME")), false, kOtherHandle, "old-one",
                  kOldUrl},
        ClaimCase{"handle_with_trailing_blank", body_step(200, claim_reply("new-name ")), false, kOtherHandle,
                  "old-one", kOldUrl},
        ClaimCase{"handle_with_nul_inside", body_step(200, claim_reply(R"(new-name\u0000x)")), false,
                  kOtherHandle, "old-one", kOldUrl},
        ClaimCase{"empty_handle", body_step(200, claim_reply("")), false, kOtherHandle, "old-one", kOldUrl},
        ClaimCase{"positional_other_handle",
                  body_step(201, R"(["old-one","https://verify.kestrin.eu/@old-one","2026-03-01T12:34:56Z"])"), false,
                  kOtherHandle, "old-one", kOldUrl},
        ClaimCase{"handle_not_text",
                  body_step(200, R"({"handle":1,"url":"https://verify.kestrin.eu/@x","claimed_at":"t"})"), false,
                  "internal error: unexpected response: field handle is not a string", "old-one", kOldUrl},
        ClaimCase{"accepted_202", body_step(202, "queued"), false, "network error: Network returned 202: queued",
                  "old-one", kOldUrl},
        ClaimCase{"no_content_204", body_step(204, ""), false, "network error: Network returned 204: ", "old-one",
                  kOldUrl},
        ClaimCase{"lacks_url", body_step(200, R"({"handle":"new-name","claimed_at":"t"})"), false,
                  "internal error: unexpected response: missing field url", "old-one", kOldUrl},
        ClaimCase{"url_not_https", body_step(200, R"({"handle":"new-name","url":"file:///etc/passwd","claimed_at":"t"})"),
                  false, "internal error: unexpected response: field url is not an https: address", "old-one", kOldUrl},
        ClaimCase{"malformed_400", body_step(400, "x"), false, "network error: handle:malformed", "old-one", kOldUrl},
        ClaimCase{"unauthorized_401", body_step(401, "x"), false, "network error: handle:sig_invalid", "old-one",
                  kOldUrl},
        ClaimCase{"unprocessable_422", body_step(422, ""), false, "network error: handle:sig_invalid", "old-one",
                  kOldUrl},
        ClaimCase{"reserved_403", body_step(403, "x"), false, "network error: handle:reserved", "old-one", kOldUrl},
        ClaimCase{"key_has_handle_409", body_step(409, R"({"code":"key_already_has_handle"})"), false,
                  "network error: handle:key_has_handle", "old-one", kOldUrl},
        ClaimCase{"taken_409", body_step(409, R"({"code":"handle_taken"})"), false, "network error: handle:taken",
                  "old-one", kOldUrl},
        ClaimCase{"taken_409_empty", body_step(409, ""), false, "network error: handle:taken", "old-one", kOldUrl},
        ClaimCase{"too_many_429", body_step(429, "x"), false,
                  "network error: Too many requests. Please try again later.", "old-one", kOldUrl},
        ClaimCase{"server_error_500", body_step(500, "oops"), false, "network error: Network returned 500: oops",
                  "old-one", kOldUrl},
        ClaimCase{"error_page_of_300_characters", body_step(500, std::string(300, 'x')), false,
                  "network error: Network returned 500: " + std::string(300, 'x'), "old-one", kOldUrl},
        ClaimCase{"error_page_of_60_kb", body_step(500, std::string(60'000, 'x')), false,
                  "network error: Network returned 500: " + std::string(300, 'x') + kDots, "old-one", kOldUrl},
        ClaimCase{"error_page_of_two_byte_characters", body_step(502, repeat("\xd0\x96", 30'000)), false,
                  "network error: Network returned 502: " + repeat("\xd0\x96", 300) + kDots, "old-one", kOldUrl},
        ClaimCase{"error_page_of_1_mb_is_past_the_read_cap", body_step(500, std::string(1u << 20, 'x')), false,
                  "network error: Network returned 500: ", "old-one", kOldUrl},
        ClaimCase{"no_reply", Json{{"close", true}}, false, "network error: Could not reach the network: ...",
                  "old-one", kOldUrl}),
    [](const ::testing::TestParamInfo<ClaimCase>& p) { return std::string(p.param.name); });

// Starts without an identity and without a claimed handle. The successful claims below rely on the
// fake service's own answer, which confirms the handle asked for.
class Claim : public NetworkFixture {};

TEST_F(Claim, LocalFailuresSendNothing) {
    // There is no identity here either, yet the handle's error is reported: the rules are checked
    // first.
    EXPECT_EQ(error("claim_handle", {{"handle", "Bad"}}), std::string("internal error: ") + kFirst);
    // This handle passes the rules, so the claim gets as far as the missing identity.
    EXPECT_EQ(error("claim_handle", {{"handle", "good-name"}}),
              "internal error: no cryptographic identity \xe2\x80\x94 create one first");
    EXPECT_TRUE(requests().empty());
}

TEST_F(Claim, FirstStoreFailingSkipsTheSecond) {
    make_identity();
    // query_only belongs to one database connection, so it has to be set on the one the command
    // uses. Reads still work and writes fail, which lets the claim run until it stores the handle.
    // The identity is made beforehand, while writing is possible.
    sql("PRAGMA query_only = ON");
    EXPECT_EQ(error("claim_handle", {{"handle", "new-name"}}),
              "internal error: database error: attempt to write a readonly database");
    sql("PRAGMA query_only = OFF");
    with_db([&](AuditDb& db) {
        EXPECT_FALSE(get_setting(db, "claimed_handle").has_value());
        EXPECT_FALSE(get_setting(db, "claimed_handle_url").has_value());
    });
}

TEST_F(Claim, SecondStoreFailingKeepsTheFirst) {
    make_identity();
    // The trigger refuses only the row of the address, so the handle written before it goes
    // through. ABORT undoes the failing statement alone and not earlier ones. As a TEMP trigger it
    // exists only on this connection and isn't saved in the database file.
    sql("CREATE TEMP TRIGGER no_url BEFORE INSERT ON app_settings WHEN NEW.key = 'claimed_handle_url' "
        "BEGIN SELECT RAISE(ABORT, 'url refused'); END");
    EXPECT_EQ(error("claim_handle", {{"handle", "new-name"}}), "internal error: database error: url refused");
    with_db([&](AuditDb& db) {
        // The two settings are not stored as one unit: the caller gets an error, yet the new
        // handle stays without an address. Code that reads the settings must cope with one being
        // there and the other not.
        EXPECT_EQ(get_setting(db, "claimed_handle"), "new-name");
        EXPECT_FALSE(get_setting(db, "claimed_handle_url").has_value());
    });
}

// A second claim is sent like the first; the claim time is whole seconds in UTC and verifies.
TEST_F(Claim, EachClaimIsSignedAfresh) {
    // One identity serves both claims, so the second also shows that a handle already stored
    // doesn't keep the command from sending another claim.
    make_identity();
    ok("claim_handle", {{"handle", "first-name"}});
    ok("claim_handle", {{"handle", "second-name"}});
    const auto reqs = requests();
    ASSERT_EQ(reqs.size(), 2u);
    for (const auto& r : reqs) EXPECT_TRUE(r["valid"].get<bool>()) << r["problem"];
    // The later claim replaces the stored handle; the first one isn't kept beside it.
    with_db([&](AuditDb& db) { EXPECT_EQ(get_setting(db, "claimed_handle"), "second-name"); });
}

}  // namespace
}  // namespace kestrin::test
