// publish_to_network and get_published_entry_ids against the checking fake service.

#include <gtest/gtest.h>

#include "audit/db/settings.hpp"
#include "network/publish/publish.hpp"
#include "network_fixture.hpp"

namespace kestrin::test {
namespace {

// 64 hex digits, so it decodes cleanly wherever a publish needs the bytes.
// LocalFailuresSendNothing records an entry with "not-hex" instead to show the refusal.
const std::string kFp = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

// Every request the service saw was well formed and correctly signed, with no header of ours
// beyond the content type.
void expect_sound_requests(const std::vector<Json>& reqs, const std::string& path) {
    for (const auto& r : reqs) {
        EXPECT_EQ(r["path"], path);
        // The service judges each request by itself and logs the result, so this does not depend
        // on the client's own idea of a correct signature. The logged problem and body are printed
        // on failure because the verdict alone would not say what was wrong.
        EXPECT_TRUE(r["valid"].get<bool>()) << r["problem"] << " in " << r["body"];
        EXPECT_EQ(r["content_type"], "application/json");
        for (const auto& h : r["headers"]) {
            const std::string name = h.get<std::string>();
            // The list is closed: a header newly added by the HTTP layer, such as a user agent,
            // fails here. Names are compared in lower case, which is how the log must hold them.
            EXPECT_TRUE(name == "host" || name == "accept" || name == "content-type" || name == "content-length")
                << "unexpected header " << name;
        }
    }
}

// One scripted answer and everything that must follow from it, both in the reply and in the
// database. An empty marker also means that the list of published entries stays empty.
struct PublishCase {
    const char* name;
    Json step;
    bool ok;
    std::string reply;   // compact JSON of the reply, or the error text (a prefix when it ends in "...")
    std::string marker;  // the stored marker afterwards; "" none
};

// GoogleTest prints a parameter with this operator. Without it a failing case would be shown as
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const PublishCase& c) { return os << c.name; }

// WithParamInterface is used rather than TestWithParam because the fixture already derives from
// ::testing::Test, and a second copy of that base would be ambiguous.
class PublishStatus : public NetworkFixture, public ::testing::WithParamInterface<PublishCase> {};

// The identity and the entry come first because a publish without either one stops before the
// network. That way the scripted answer alone decides the outcome.
TEST_P(PublishStatus, ReplyAndMarker) {
    const PublishCase& c = GetParam();
    make_identity();
    const auto id = add_entry(kFp, analysis_with(Verdict::LeansAi));
    script("/publish", Json::array({c.step}));
    Reply r = call("publish_to_network", {{"entryId", id}});
    expect_reply(r, c.ok, c.reply);
    const auto reqs = requests();
    // Exactly one request is expected for every case, including 429, 503 and the closed
    // connection. The single scripted step repeats, so a retry would get the same answer and show
    // up only in this count.
    ASSERT_EQ(reqs.size(), 1u);
    expect_sound_requests(reqs, "/publish");

    // The marker is read straight from the settings and then again through the command, so the key
    // format and the listing are both held to the same result. Its value is the id from the
    // service's reply.
    const auto marker = with_db([&](AuditDb& db) { return get_setting(db, "published_entry:" + std::to_string(id)); });
    EXPECT_EQ(marker.value_or(""), c.marker);
    const Json ids = ok("get_published_entry_ids");
    // The database is fresh, so the list holds this entry or nothing: entry 7 would give "[7]", in
    // compact JSON without spaces.
    EXPECT_EQ(json::dump(ids), c.marker.empty() ? "[]" : "[" + std::to_string(id) + "]");
}

// Replies with a success status but an unusable body are internal errors, while other statuses and
// failed connections are network errors. The table keeps the two apart by this prefix.
const std::string kBadBody = "internal error: unexpected response: ";

// A success body may be an object or an array in the order id, url, stored. A 204 counts as
// success, so its empty body fails as JSON. A marker is kept whenever the reply is usable, even
// with stored false, and for no refused reply. Error text is shortened: 65,000 bytes give the
// first 300 and an ellipsis, while 70,000 exceed the cap and give no text at all. For 422 and 429
// a fixed sentence replaces the body.
INSTANTIATE_TEST_SUITE_P(
    Service, PublishStatus,
    ::testing::Values(
        PublishCase{"ok_200_extra_keys_ignored",
                    body_step(200, R"({"id":"srv-1","url":"https://verify.kestrin.eu/r/1","stored":true,"x":[1]})"),
                    true, R"({"id":"srv-1","url":"https://verify.kestrin.eu/r/1","stored":true})", "srv-1"},
        PublishCase{"created_201_positional", body_step(201, R"(["srv-2","https://verify.kestrin.eu/r/2",false])"), true,
                    R"({"id":"srv-2","url":"https://verify.kestrin.eu/r/2","stored":false})", "srv-2"},
        PublishCase{"no_content_204", body_step(204, ""), false, kBadBody + "the reply is not valid JSON or repeats a key",
                    ""},
        PublishCase{"missing_stored", body_step(200, R"({"id":"a","url":"https://v.example/a"})"), false,
                    kBadBody + "missing field stored", ""},
        PublishCase{"stored_as_text", body_step(200, R"({"id":"a","url":"https://v.example/a","stored":"yes"})"),
                    false, kBadBody + "field stored is not a boolean", ""},
        PublishCase{"key_twice", body_step(200, R"({"id":"a","id":"b","url":"https://v.example/a","stored":true})"),
                    false, kBadBody + "the reply is not valid JSON or repeats a key", ""},
        PublishCase{"url_not_https", body_step(200, R"({"id":"a","url":"javascript:void","stored":true})"), false,
                    kBadBody + "field url is not an https: address", ""},
        PublishCase{"bad_request_400", body_step(400, "bad record"), false, "network error: Network returned 400: bad record",
                    ""},
        PublishCase{"unauthorized_401", body_step(401, "no"), false, "network error: Network returned 401: no", ""},
        PublishCase{"forbidden_403", body_step(403, "{}"), false, "network error: Network returned 403: {}", ""},
        PublishCase{"conflict_409_with_marker", body_step(409, R"({"error":"key_already_has_handle"})"), false,
                    R"(network error: Network returned 409: {"error":"key_already_has_handle"})", ""},
        PublishCase{"conflict_409_plain", body_step(409, ""), false, "network error: Network returned 409: ", ""},
        PublishCase{"unprocessable_422", body_step(422, "whatever the body says"), false,
                    "network error: The verification network rejected this record \xe2\x80\x94 signature invalid.", ""},
        PublishCase{"too_many_429", body_step(429, "slow down"), false,
                    "network error: Too many requests. Please try again later.", ""},
        PublishCase{"server_error_500_empty", body_step(500, ""), false, "network error: Network returned 500: ", ""},
        PublishCase{"unavailable_503", body_step(503, "down for maintenance"), false,
                    "network error: Network returned 503: down for maintenance", ""},
        PublishCase{"error_body_over_the_cap", body_step(500, std::string(70'000, 'e')), false,
                    "network error: Network returned 500: ", ""},
        PublishCase{"error_body_under_the_cap_is_cut", body_step(500, std::string(65'000, 'e')), false,
                    "network error: Network returned 500: " + std::string(300, 'e') + "\xe2\x80\xa6", ""},
        PublishCase{"no_reply", Json{{"close", true}}, false, "network error: Could not reach the network: ...", ""}),
    [](const ::testing::TestParamInfo<PublishCase>& p) { return std::string(p.param.name); });

class Publish : public NetworkFixture {};

TEST_F(Publish, RecordAsTheServiceSeesIt) {
    const std::string key = make_identity();
    const auto id = add_entry(kFp, analysis_with(Verdict::LikelyAi, "community-forensics-vit"));
    // The declaration changes only the effective verdict: likely_ai from the analysis is still
    // sent as model_verdict, while verdict becomes likely_authentic.
    add_declaration(id, "correct_to_authentic", 100);
    // No answer is scripted here, so the service falls back on its own default reply.
    ok("publish_to_network", {{"entryId", id}});
    const auto reqs = requests();
    ASSERT_EQ(reqs.size(), 1u);
    expect_sound_requests(reqs, "/publish");
    // The log keeps the body as text, exactly as it arrived, so it is parsed a second time here.
    const Json body = Json::parse(reqs[0]["body"].get<std::string>());
    EXPECT_EQ(body["content_hash"], kFp);
    EXPECT_EQ(body["verdict"], "likely_authentic");
    EXPECT_EQ(body["model_verdict"], "likely_ai");
    EXPECT_EQ(body["attested"], true);
    EXPECT_EQ(body["attestation_kind"], "correct_to_authentic");
    EXPECT_EQ(body["analysis_model"], "community-forensics-vit");
    EXPECT_EQ(body["signer_public_key"], key);
    EXPECT_EQ(body["holder_id"], kNeutralHolder);
    // Nothing about the file but its fingerprint leaves the computer.
    const std::string text = reqs[0]["body"].get<std::string>();
    // add_entry stores the name "clip.wav" and the path "/media/clip.wav". Searching the raw text
    // finds either one under whatever key it might be sent.
    EXPECT_EQ(text.find("clip.wav"), std::string::npos);
    EXPECT_EQ(text.find("/media"), std::string::npos);
}

TEST_F(Publish, HolderIsTheValidClaimedHandleElseNeutral) {
    make_identity();
    const auto id = add_entry(kFp);
    // The order matters, because a handle once stored stays for the later rounds: the case without
    // one has to be first. A stored value that is not a valid handle, here with capitals and a
    // space, gives the neutral holder and not an error.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, kNeutralHolder},
        {"anna-k", "anna-k"},
        {"Anna Schmidt", kNeutralHolder},
    };
    for (const auto& [stored, holder] : cases) {
        if (stored) with_db([&](AuditDb& db) { set_setting(db, "claimed_handle", *stored); });
        ok("publish_to_network", {{"entryId", id}});
        const auto reqs = requests();
        ASSERT_FALSE(reqs.empty());
        // The log grows with each round, so the last line is the request just made.
        EXPECT_EQ(Json::parse(reqs.back()["body"].get<std::string>())["holder_id"], holder);
    }
    expect_sound_requests(requests(), "/publish");
}

TEST_F(Publish, TwiceSendsTheSameRecordIdAndKeepsTheNewestMarker) {
    make_identity();
    const auto id = add_entry(kFp);
    // Two steps give the two publishes different answers. With one step the last would repeat and
    // the markers could not be told apart.
    script("/publish", Json::array({body_step(200, R"({"id":"first","url":"https://v.example/1","stored":true})"),
                                   body_step(200, R"({"id":"second","url":"https://v.example/1","stored":false})")}));
    EXPECT_EQ(ok("publish_to_network", {{"entryId", id}})["stored"], true);
    EXPECT_EQ(ok("publish_to_network", {{"entryId", id}})["stored"], false);
    const auto reqs = requests();
    ASSERT_EQ(reqs.size(), 2u);
    // The record id follows from the fingerprint and the signing key, neither of which changes
    // between the calls, so the service can recognise the repeat.
    EXPECT_EQ(Json::parse(reqs[0]["body"].get<std::string>())["id"],
              Json::parse(reqs[1]["body"].get<std::string>())["id"]);
    // The second reply overwrites the marker even though it says stored is false.
    EXPECT_EQ(with_db([&](AuditDb& db) { return get_setting(db, "published_entry:" + std::to_string(id)); }), "second");
}

TEST_F(Publish, MarkerFailureIsPrintedAndTheCommandSucceeds) {
    make_identity();
    const auto id = add_entry(kFp);
    sql("PRAGMA query_only = ON");
    ::testing::internal::CaptureStderr();
    const Json reply = ok("publish_to_network", {{"entryId", id}});
    const std::string err = ::testing::internal::GetCapturedStderr();
    sql("PRAGMA query_only = OFF");
    EXPECT_TRUE(reply["id"].is_string());
    EXPECT_EQ(err, "publish: could not remember entry " + std::to_string(id) +
                       " as published: database error: attempt to write a readonly database\n");
    // The service has the record but the local list does not show it: the list is built from the
    // markers alone.
    EXPECT_EQ(json::dump(ok("get_published_entry_ids")), "[]");
}

TEST_F(Publish, LocalFailuresSendNothing) {
    // No identity yet.
    const auto id = add_entry(kFp);
    // The entry itself is valid at this point, so the missing identity is the only possible cause.
    EXPECT_EQ(error("publish_to_network", {{"entryId", id}}), "internal error: no cryptographic identity found");
    make_identity();
    // An entry that does not exist.
    EXPECT_EQ(error("publish_to_network", {{"entryId", 999}}), "internal error: entry 999 not found: Query returned no rows");
    // A stored time that cannot be read is refused, not replaced.
    sql("UPDATE audit_entries SET timestamp = 'not a time' WHERE id = " + std::to_string(id));
    EXPECT_EQ(error("publish_to_network", {{"entryId", id}}),
              "internal error: cannot publish entry " + std::to_string(id) + ": its recorded time cannot be read");
    // A stored fingerprint that is not hex.
    const auto bad = add_entry("not-hex");
    // Recording accepts any text as a fingerprint. It is decoded only when the record is built, so
    // this second entry, whose time is intact, gets past the time check and fails there.
    EXPECT_EQ(error("publish_to_network", {{"entryId", bad}}),
              "internal error: key operation failed: invalid content_hash hex");
    // One check at the end covers all four failures, since the log is never cleared in between.
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(json::dump(ok("get_published_entry_ids")), "[]");
}

TEST_F(Publish, PublishedIdsInNumericOrder) {
    with_db([&](AuditDb& db) {
        // Sorting as text would put 10 before 9. Suffixes that are not numbers, the empty one and
        // a number too large for 64 bits are passed over without an error, while a negative number
        // is accepted.
        for (const char* key : {"published_entry:10", "published_entry:9", "published_entry:abc", "published_entry:",
                                "published_entry:-3", "published_entry:99999999999999999999"})
            set_setting(db, key, "x");
    });
    EXPECT_EQ(json::dump(ok("get_published_entry_ids")), "[-3,9,10]");
}

TEST_F(Publish, PlainHttpToAnotherHostIsRefused) {
    make_identity();
    const auto id = add_entry(kFp);
    // This overrides the loopback address set in SetUp, and the command picks it up because the
    // address is read after the service has started.
    ScopedEnv remote("KESTRIN_NETWORK_BASE", "http://verify.example");
    const std::string e = error("publish_to_network", {{"entryId", id}});
    EXPECT_EQ(e, "network error: Could not reach the network: plain HTTP is only allowed to loopback hosts: "
                 "http://verify.example/publish");
    // The loopback service is still running, so an empty log also shows that there is no falling
    // back to it.
    EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace kestrin::test
