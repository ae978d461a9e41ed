// The update check: choosing the download entry, and fetching the manifest from loopback.

#include <gtest/gtest.h>

#include <chrono>

#include "lib/commands/dispatch.hpp"
#include "setup/mod/update.hpp"
#include "setup_fixture.hpp"

namespace kestrin::test {
namespace {

// The two entries differ in address and in the extra "signature" member. The expected replies are
// built from these same texts, so a passing case shows that the chosen entry was copied whole into
// "windows", signature included, and not just its address. They are written without spaces because
// a changed manifest comes back compact.
const std::string kDeb = R"({"url":"https://dl.example/lumet.deb","signature":"d"})";
const std::string kPlain = R"({"url":"https://dl.example/lumet.tar.gz"})";

// One call of select_update_platform and the text it must return. An empty kind stands for an
// install whose package type was not given.
struct SelectCase {
    // Becomes part of the gtest test name, so it must be unique in the list and hold nothing but
    // letters, digits and underscores.
    const char* name;
    std::string manifest;
    std::optional<std::string> kind;
    std::string reply;  // "=" : the manifest verbatim
};

// gtest prints a parameter through this operator in its messages. Without it, it would fall back
// to dumping the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const SelectCase& c) { return os << c.name; }

class SelectPlatform : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectPlatform, Reply) {
    const SelectCase& c = GetParam();
    const std::string got = select_update_platform(c.manifest, c.kind);
    // "=" asks for the input byte for byte. The case with odd spacing around "version" relies on
    // this, since a reply that was parsed and written again would lose those spaces.
    EXPECT_EQ(got, c.reply == "=" ? c.manifest : c.reply);
}

// Ends in two braces, the inner one for "platforms" and the last one for the root. The expected
// replies cut that last brace with size() - 1, append a "windows" member and close the root again.
// Must stay below kDeb and kPlain, because globals in one source file are initialised in the order
// they are written.
const std::string kBoth = R"({"version":"2.0.0","platforms":{"linux-x86_64-deb":)" + kDeb +
                          R"(,"linux-x86_64":)" + kPlain + "}}";

// An entry counts when its "url" is a string that starts with https. With kind "deb" the deb entry
// is tried first and the plain one is the fallback, as when the deb url is the number 5. The
// winner is written to "windows" at the root, at the end or in the place of an existing key. With
// no winner, an existing "windows" entry stays if it has an https url and is dropped otherwise.
// The last case repeats a key but lacks its closing brace, so it counts as no JSON and comes back
// verbatim instead of being refused.
INSTANTIATE_TEST_SUITE_P(
    Manifests, SelectPlatform,
    ::testing::Values(
        SelectCase{"deb_install_takes_deb_entry", kBoth, "deb",
                   kBoth.substr(0, kBoth.size() - 1) + R"(,"windows":)" + kDeb + "}"},
        SelectCase{"other_kind_takes_plain_entry", kBoth, "appimage",
                   kBoth.substr(0, kBoth.size() - 1) + R"(,"windows":)" + kPlain + "}"},
        SelectCase{"no_kind_takes_plain_entry", kBoth, std::nullopt,
                   kBoth.substr(0, kBoth.size() - 1) + R"(,"windows":)" + kPlain + "}"},
        SelectCase{"kind_entry_with_numeric_url_is_ignored",
                   R"({"platforms":{"linux-x86_64-deb":{"url":5},"linux-x86_64":)" + kPlain + "}}", "deb",
                   R"({"platforms":{"linux-x86_64-deb":{"url":5},"linux-x86_64":)" + kPlain + R"(},"windows":)" +
                       kPlain + "}"},
        SelectCase{"no_usable_entry_is_verbatim", R"({ "version" : "2.0.0", "platforms": {"linux-x86_64-deb": {}} })",
                   "deb", "="},
        SelectCase{"windows_keys_are_not_ours", R"({"platforms":{"windows-x86_64":{"url":"https://x/y.msi"}}})",
                   std::nullopt, "="},
        SelectCase{"existing_key_replaced_in_place",
                   R"({"windows":{"url":"old"},"version":"2","platforms":{"linux-x86_64":)" + kPlain + "}}",
                   std::nullopt, R"({"windows":)" + kPlain + R"(,"version":"2","platforms":{"linux-x86_64":)" + kPlain +
                                     "}}"},
        SelectCase{"pretty_manifest_comes_back_compact",
                   "{\n  \"version\": \"2.0.0\",\n  \"notes\": [1, 2.5, null],\n  \"platforms\": {\n"
                   "    \"linux-x86_64\": {\"url\": \"https://dl.example/a\"}\n  }\n}\n",
                   std::nullopt,
                   R"({"version":"2.0.0","notes":[1,2.5,null],"platforms":{"linux-x86_64":{"url":"https://dl.example/a"}},)"
                   R"("windows":{"url":"https://dl.example/a"}})"},
        SelectCase{"plain_http_url_is_not_offered", R"({"platforms":{"linux-x86_64":{"url":"http://dl.example/a"}}})",
                   std::nullopt, "="},
        SelectCase{"not_json_is_verbatim", "<html>maintenance</html>", "deb", "="},
        SelectCase{"array_root_is_verbatim", R"([{"platforms":{"linux-x86_64":{"url":"https://a/b"}}}])",
                   std::nullopt, "="},
        SelectCase{"platforms_not_an_object", R"({"platforms":["linux-x86_64"]})", std::nullopt, "="},
        SelectCase{"own_plain_http_entry_is_dropped", R"({"version":"2","windows":{"url":"http://dl.example/a"}})",
                   std::nullopt, R"({"version":"2"})"},
        SelectCase{"own_entry_beside_unusable_platform_entry_is_dropped",
                   R"({ "windows": {"url": "file:///etc/passwd"},)"
                   R"( "platforms": {"linux-x86_64": {"url": "http://a/b"}} })",
                   "deb", R"({"platforms":{"linux-x86_64":{"url":"http://a/b"}}})"},
        SelectCase{"own_https_entry_is_verbatim", R"({"windows":{"url":"https://dl.example/w.msi"},"v":1})",
                   std::nullopt, "="},
        SelectCase{"own_entry_without_a_url_is_dropped", R"({"windows":{"href":"https://dl.example/w.msi"},"v":1})",
                   std::nullopt, R"({"v":1})"},
        SelectCase{"windows_key_below_the_root_is_passed_through",
                   R"({"notes":{"windows":{"url":"http://dl.example/a"}}})", std::nullopt, "="},
        SelectCase{"repeated_key_before_a_syntax_error_is_verbatim", R"({"a":1,"a":2)", std::nullopt, "="}),
    [](const ::testing::TestParamInfo<SelectCase>& p) { return std::string(p.param.name); });

// A manifest that must make select_update_platform throw, with the exact text of the exception.
struct RefuseCase {
    const char* name;
    std::string manifest;
    const char* error;
};

std::ostream& operator<<(std::ostream& os, const RefuseCase& c) { return os << c.name; }

class RefuseManifest : public ::testing::TestWithParam<RefuseCase> {};

// Another JSON reader could take either of two keys; such a manifest is refused whole.
TEST_P(RefuseManifest, Throws) {
    const RefuseCase& c = GetParam();
    // Tried with and without a kind, since the refusal must not depend on which entry would be
    // picked. The repeated "linux-x86_64-deb" key, for example, is refused even when no deb
    // package is asked for.
    for (const auto& kind : {std::optional<std::string>("deb"), std::optional<std::string>()}) {
        try {
            const std::string got = select_update_platform(c.manifest, kind);
            // Records the failure and goes on, so the second kind is still tried after the first
            // was wrongly accepted.
            ADD_FAILURE() << "accepted: " << got;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// Two hundred arrays inside one another, properly closed, so the text is valid JSON and its depth
// is the sole ground for refusing it.
const std::string kNested = std::string(200, '[') + std::string(200, ']');

// The repeats sit at the root, inside "platforms", inside an entry and deep in "notes", which the
// selection has no use for, so the check has to cover the whole text. In the "notes" case both
// values of "a" are 1 and another key stands between them: equal values do not excuse a repeat,
// and comparing neighbouring keys would miss it.
INSTANTIATE_TEST_SUITE_P(
    Manifests, RefuseManifest,
    ::testing::Values(
        RefuseCase{"platforms_given_twice",
                   R"({"platforms":{"linux-x86_64":)" + kPlain +
                       R"(},"platforms":{"linux-x86_64":{"url":"file:///etc/passwd"}}})",
                   "duplicate-key"},
        RefuseCase{"url_given_twice_in_the_entry",
                   R"({"platforms":{"linux-x86_64":{"url":"https://a/b","url":"file:///etc/passwd"}}})",
                   "duplicate-key"},
        RefuseCase{"platform_key_given_twice",
                   R"({"platforms":{"linux-x86_64-deb":)" + kDeb + R"(,"linux-x86_64-deb":)" + kPlain + "}}",
                   "duplicate-key"},
        RefuseCase{"own_entry_given_twice", R"({"windows":{"url":"https://a/b"},"windows":{"url":"http://a/b"}})",
                   "duplicate-key"},
        RefuseCase{"repeat_deep_in_an_unused_key", R"({"notes":[{"x":{"a":1,"b":2,"a":1}}],"platforms":{}})",
                   "duplicate-key"},
        RefuseCase{"nested_too_deep", R"({"windows":{"url":"http://a/b"},"pad":)" + kNested + "}", "too-deep"}),
    [](const ::testing::TestParamInfo<RefuseCase>& p) { return std::string(p.param.name); });

// A JSON object of exactly n bytes.
std::string manifest_of_size(std::size_t n) {
    // The head takes 26 bytes and the tail 2, so a size of 65,536 gets 65,508 filler letters.
    const std::string head = R"({"version":"2.0.0","pad":")", tail = "\"}";
    // n must be at least 28, because the subtraction is unsigned and a smaller n would wrap round
    // to an enormous length.
    return head + std::string(n - head.size() - tail.size(), 'p') + tail;
}

struct FetchCase {
    const char* name;
    std::string body;
    std::vector<std::string> script;
    // False means that the fetch must throw, and `expected` is then compared with the text of the
    // exception.
    bool ok;
    std::string expected;  // the reply, or the error text; "=" : the body verbatim
};

std::ostream& operator<<(std::ostream& os, const FetchCase& c) { return os << c.name; }

class FetchManifest : public ::testing::TestWithParam<FetchCase> {};

// Serves the body from a local server, fetches it once and compares either the reply or the error
// text, then looks at the request the server logged.
TEST_P(FetchManifest, ReplyOrError) {
    const FetchCase& c = GetParam();
    SetupFixture fx;
    fx.start_server();
    write_file(fx.file("latest.json"), c.body);
    fx.route("/latest.json", fx.file("latest.json"), c.script);
    // Holds the reply or the error text, whichever came, so one comparison serves both outcomes
    // and a wrong outcome is printed with its text.
    std::string got;
    bool ok = true;
    try {
        got = fetch_update_manifest(fx.url("/latest.json"), std::nullopt);
    } catch (const std::runtime_error& e) {
        ok = false;
        got = e.what();
    }
    EXPECT_EQ(ok, c.ok) << got;
    EXPECT_EQ(got, c.expected == "=" ? c.body : c.expected);
    const auto reqs = fx.requests();
    // Exactly one request, for failures too: a 304 or a 500 is not followed by another try. It is
    // an ASSERT because the lines below index the first request.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0]["method"], "GET");
    EXPECT_EQ(reqs[0]["user_agent"], "Kestrin-Lumet-update-check/1.0");
    EXPECT_EQ(reqs[0]["cache_control"], "no-cache");
    // The whole file is asked for, with no byte range as a resumed download would send.
    EXPECT_TRUE(reqs[0]["range"].is_null());
}

// The size limit is 64 KiB inclusive. The UTF-8 positions count from zero: 13 bytes stand before
// the stray \xff, and 12 before the \xc3 whose second byte is missing. \xed\xa0\x80 would encode a
// surrogate, which UTF-8 forbids. Valid UTF-8 that is no JSON still passes through, so the
// encoding check and the JSON check are separate. A 201 counts as success and gives an empty
// reply, not the "{}" of the served file.
INSTANTIATE_TEST_SUITE_P(
    Loopback, FetchManifest,
    ::testing::Values(
        FetchCase{"body_of_65536_bytes", manifest_of_size(65'536), {"full"}, true, "="},
        FetchCase{"body_of_65537_bytes", manifest_of_size(65'537), {"full"}, false, "too-big"},
        FetchCase{"entry_added", R"({"version":"2.0.0","platforms":{"linux-x86_64":)" + kPlain + "}}", {"full"}, true,
                  R"({"version":"2.0.0","platforms":{"linux-x86_64":)" + kPlain + R"(},"windows":)" + kPlain + "}"},
        FetchCase{"invalid_utf8", "{\"version\":\"2\xff\"}", {"full"}, false, "invalid UTF-8 byte at index 13"},
        FetchCase{"truncated_utf8", "{\"version\":\"\xc3", {"full"}, false, "incomplete UTF-8 sequence at index 12"},
        FetchCase{"encoded_surrogate", "\"\xed\xa0\x80\"", {"full"}, false, "invalid UTF-8 sequence at index 1"},
        FetchCase{"valid_utf8_not_json", "Wartung \xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", {"full"}, true, "="},
        FetchCase{"not_modified", "{}", {"status:304"}, false, "http-304"},
        FetchCase{"server_error", "{}", {"status:500"}, false, "http-500"},
        FetchCase{"created_is_success", "{}", {"status:201"}, true, ""},
        FetchCase{"repeated_key", R"({"version":"2","version":"3"})", {"full"}, false, "duplicate-key"}),
    [](const ::testing::TestParamInfo<FetchCase>& p) { return std::string(p.param.name); });

// The server stalls long before the 5000 bytes of the manifest are sent, so the fetch can end only
// through its own time limit.
TEST(FetchManifestLimits, StalledServerFailsAtTheTimeLimit) {
    SetupFixture fx;
    fx.start_server();
    write_file(fx.file("latest.json"), manifest_of_size(5000));
    fx.route("/latest.json", fx.file("latest.json"), {"stall-after:100"});
    const auto t0 = std::chrono::steady_clock::now();
    try {
        fetch_update_manifest(fx.url("/latest.json"), std::nullopt, std::chrono::milliseconds(800));
        ADD_FAILURE() << "a stalled reply succeeded";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("timed out"), std::string::npos) << what;
    }
    const auto took = std::chrono::steady_clock::now() - t0;
    // Far above the 800 ms limit, to allow for a slow machine, yet low enough to show that the
    // limit passed in was used.
    EXPECT_LT(took, std::chrono::seconds(10));
}

// Without a connection there is no status code, so the text must not take the "http-404" form kept
// for replies from a server.
TEST(FetchManifestLimits, NoServerIsTheClientsDescription) {
    try {
        fetch_update_manifest("http://127.0.0.1:1/latest.json", std::nullopt);
        ADD_FAILURE() << "succeeded without a server";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_FALSE(what.empty());
        // Searching backwards from position 0 can match at the very start alone, so this is a test
        // for the prefix.
        EXPECT_EQ(what.rfind("http-", 0), std::string::npos) << what;
    }
}

TEST(FetchManifestCommand, RepliesTextOrErrorString) {
    SetupFixture fx;
    fx.start_server();
    write_file(fx.file("latest.json"), R"({"version":"2.0.0"})");
    fx.route("/lumet/latest.json", fx.file("latest.json"), {"full"});
    ScopedEnv base("KESTRIN_UPDATE_BASE", fx.url("/lumet/"));
    // The base ends in a slash here and the joined address must not get a second one.
    EXPECT_EQ(update_manifest_url(), fx.url("/lumet/latest.json"));
    CommandContext ctx;
    ctx.setup = std::make_shared<SetupRuntime>();
    Dispatcher d(CommandTable::with_handlers(), ctx);
    Reply r = d.call("fetch_update_manifest", Json::object());
    EXPECT_TRUE(r.ok);
    // The value is a JSON string that holds the manifest text, not a parsed object.
    EXPECT_EQ(r.value, Json(R"({"version":"2.0.0"})"));

    // Changed after the dispatcher was built, and the next call must already see it, so the
    // address has to be worked out per call and not kept from construction.
    ScopedEnv missing("KESTRIN_UPDATE_BASE", fx.url("/nowhere"));
    r = d.call("fetch_update_manifest", Json::object());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, Json("http-404"));
}

TEST(UpdateAddress, BuiltInDefaultIsHttps) {
    ScopedEnv base("KESTRIN_UPDATE_BASE", std::nullopt);
    EXPECT_EQ(update_manifest_url().rfind("https://", 0), 0u);
    EXPECT_NE(update_manifest_url().find("/latest.json"), std::string::npos);
}

}  // namespace
}  // namespace kestrin::test
