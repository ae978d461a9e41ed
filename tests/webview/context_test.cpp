// The application context: the configuration compiled into the executable, its version, and
// the thread it is built on.

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "base/json.hpp"
#include "platform/webview/context.hpp"
#include "support/test_support.hpp"

namespace kestrin::webview {
namespace {

// Feeds configuration text, a one-file asset table and an icon buffer to build_app_context and
// checks the AppContext that comes back. The first test pins the values of the application's own
// app.json; the second breaks that same text one value at a time and expects std::invalid_argument
// each time. parse_version is then checked by itself. The last two tests run the build on a thread
// of its own, once to the end and then with callbacks that throw, which ends the process.
const unsigned char kStream[] = {0x0b, 0x00, 0x80, 0x78, 0x03};  // brotli for "x"
const EmbeddedAsset kAssets[] = {{"/index.html", kStream, sizeof kStream}};
// Four bytes for each pixel of a kIconSize square, the length build_app_context accepts; a
// 100-byte buffer is refused further down.
const std::vector<unsigned char> kIcon(kIconSize * kIconSize * 4, 0x7f);

std::string shipped_config() { return test::read_file(test::test_source_dir() / ".." / "config" / "app.json"); }

TEST(AppContext, ShippedConfigurationGivesTheMainWindow) {
    const AppContext c = build_app_context(shipped_config(), kAssets, kIcon);
    EXPECT_EQ(c.product_name, "Kestrin LUMET");
    EXPECT_EQ(c.version.text, "1.1.2");
    EXPECT_EQ(c.version.major, 1u);
    EXPECT_EQ(c.version.minor, 1u);
    EXPECT_EQ(c.version.patch, 2u);
    EXPECT_EQ(c.identifier, "eu.kestrin.app");
    EXPECT_EQ(c.package_name, "desktop");
    const WindowConfig& w = c.window;
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Kestrin LUMET");
    EXPECT_EQ(w.width, 1100);
    EXPECT_EQ(w.height, 720);
    EXPECT_EQ(w.min_width, 900);
    EXPECT_EQ(w.min_height, 600);
    EXPECT_TRUE(w.center);
    EXPECT_TRUE(w.dark);
    EXPECT_TRUE(w.resizable);
    EXPECT_TRUE(w.decorations);
    EXPECT_TRUE(w.drag_drop);
    EXPECT_FALSE(w.incognito);
    EXPECT_EQ(c.icon_rgba[0], 0x7f);
    EXPECT_NE(c.assets.find("/index.html"), nullptr);
}

TEST(AppContext, ValuesThatDoNotParseAreFaultsOfTheBuild) {
    // Parses the shipped text anew for each case, so changes do not pile up from one case to the
    // next.
    auto with = [](const std::function<void(Json&)>& change) {
        Json c = *json::parse_strict(shipped_config());
        change(c);
        return json::dump(c);
    };
    // The first two cases are raw text because a Json value cannot hold a cut-off document or a
    // repeated key. In "minimum above size" 1200 is a valid number by itself and fails against the
    // shipped width of 1100.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"productName\":"},
        {"duplicate key", R"({"productName":"a","productName":"b"})"},
        {"version", with([](Json& c) { c["version"] = "1.1"; })},
        {"version number", with([](Json& c) { c["version"] = 112; })},
        {"absolute url", with([](Json& c) { c["windows"][0]["url"] = "https://example.com/"; })},
        {"url leaving the origin", with([](Json& c) { c["windows"][0]["url"] = "../index.html"; })},
        {"url not in the store", with([](Json& c) { c["windows"][0]["url"] = "other.html"; })},
        {"two windows", with([](Json& c) { c["windows"].push_back(c["windows"][0]); })},
        {"no window", with([](Json& c) { c["windows"] = Json::array(); })},
        {"zero width", with([](Json& c) { c["windows"][0]["width"] = 0; })},
        {"fractional height", with([](Json& c) { c["windows"][0]["height"] = 720.5; })},
        {"minimum above size", with([](Json& c) { c["windows"][0]["minWidth"] = 1200; })},
        {"theme", with([](Json& c) { c["windows"][0]["theme"] = "purple"; })},
        {"switch as text", with([](Json& c) { c["windows"][0]["center"] = "yes"; })},
        {"no identifier", with([](Json& c) { c.erase("identifier"); })},
    };
    for (const auto& [what, config] : cases) EXPECT_THROW(build_app_context(config, kAssets, kIcon), std::invalid_argument) << what;
    EXPECT_THROW(build_app_context(shipped_config(), kAssets, std::vector<unsigned char>(100)), std::invalid_argument);
}

TEST(Version, SemanticVersions) {
    const Version v = parse_version("2.10.3-beta.1+build.5");
    EXPECT_EQ(v.major, 2u);
    EXPECT_EQ(v.minor, 10u);
    EXPECT_EQ(v.patch, 3u);
    EXPECT_EQ(v.pre, "beta.1");
    EXPECT_EQ(v.build, "build.5");
    EXPECT_EQ(parse_version("0.0.0").text, "0.0.0");
    EXPECT_EQ(parse_version("1.0.0+001").build, "001");  // build numbers may have leading zeros
    // Three plain numbers are required, and a part announced by - or + may not be empty. 1.1.2-01
    // fails while 1.0.0+001 above passes, because the ban on leading zeros covers numeric
    // pre-release parts but not build parts. The twenty-digit number does not fit in 64 bits.
    for (const char* bad : {"", "1", "1.1", "1.1.2.3", "01.1.2", "1.01.2", "v1.1.2", "1.1.2-", "1.1.2+", "1.1.2-01",
                            "1.1.2-a..b", "1.1.2-a_b", "1.1.-2", "1. 1.2", "99999999999999999999.0.0"})
        EXPECT_THROW(parse_version(bad), std::invalid_argument) << bad;
}

TEST(ContextThread, BuildsOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    // The attributes are read inside the callback because pthread_self must name the new thread
    // there. The context is returned from that callback, so both captured locals are set before
    // they are checked.
    AppContext c = build_context_on_own_thread([&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        other_thread = !pthread_equal(caller, pthread_self());
        return build_app_context(shipped_config(), kAssets, kIcon);
    });
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, kContextThreadStack);
    EXPECT_EQ(c.window.width, 1100);
}

TEST(ContextThreadDeathTest, AFailedBuildEndsTheProcessWithStatus101) {
    // The threadsafe style runs the test program afresh for the child instead of carrying on from
    // a bare fork, which matters when the tested statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(build_context_on_own_thread([]() -> AppContext { throw std::invalid_argument("invalid version 1.1"); }),
                testing::ExitedWithCode(101), "^building the generated application context failed: invalid version 1.1\n$");
    // An int has no what() text, so just the fixed part of the message is expected, with the same
    // status.
    EXPECT_EXIT(build_context_on_own_thread([]() -> AppContext { throw 42; }), testing::ExitedWithCode(101),
                "building the generated application context failed");
}

}  // namespace
}  // namespace kestrin::webview
