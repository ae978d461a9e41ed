// The front end compiled into the executable: every file of the front-end build, each stored
// as one brotli stream that decodes to exactly that file, and the index document it needs.

#include <gtest/gtest.h>

#ifdef KESTRIN_HAVE_ASSETS

#include <filesystem>
#include <regex>
#include <set>

#include "platform/webview/context.hpp"
#include "support/test_support.hpp"

namespace kestrin::webview {
namespace {

namespace fs = std::filesystem;

// Checks the assets built into the program against the front-end build folder on disk, and the way
// serve_request hands them out. The context is generated once, on first use, and shared by the
// tests, which only read it. The first test compares names and decoded bytes in both directions.
// The others go through serve_request as a page would, checking the index document, the script and
// stylesheet it names, the fonts and the icon.
const AppContext& context() {
    static const AppContext c = generated_context();
    return c;
}

// Body of a served asset as text. A request that is not answered with an asset makes std::get
// throw, which fails the calling test.
std::string served_text(const std::string& request) {
    auto served = serve_request(context().assets, request);
    const auto& a = std::get<ServedAsset>(served);
    return std::string(a.body.begin(), a.body.end());
}

TEST(EmbeddedStore, HoldsEveryFileOfTheFrontEndBuildExactly) {
    const fs::path dist = KESTRIN_UI_DIST;
    std::set<std::string> on_disk;
    // The leading slash gives disk names the same form as the store's paths, so the two sets can
    // be compared directly.
    for (const auto& e : fs::recursive_directory_iterator(dist))
        if (e.is_regular_file()) on_disk.insert("/" + fs::relative(e.path(), dist).generic_string());
    std::set<std::string> stored;
    for (const auto& a : context().assets.entries()) {
        stored.insert(std::string(a.path));
        auto decoded = context().assets.get(a.path);
        ASSERT_TRUE(decoded) << a.path;
        // The leading slash is cut off because joining an absolute path to dist would discard dist
        // and read from the file system root.
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), test::read_file(dist / std::string(a.path).substr(1)))
            << a.path;
    }
    // Comparing whole sets finds a file missing from the store as well as a stored file that the
    // build does not have.
    EXPECT_EQ(stored, on_disk);
}

TEST(EmbeddedStore, IndexDocumentLoadsTheBundleAndStylesheetOnly) {
    const std::string html = served_text("/");
    EXPECT_EQ(html, served_text("/index.html"));
    EXPECT_EQ(html.rfind("<!doctype html>", 0), 0u);
    EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(html.find("<meta charset=\"UTF-8\""), std::string::npos);
    EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\""), std::string::npos);
    EXPECT_NE(html.find("<title>Kestrin LUMET</title>"), std::string::npos);
    EXPECT_NE(html.find("<link rel=\"icon\" type=\"image/png\" href=\"/favicon.png\""), std::string::npos);
    EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);

    std::smatch m;
    // The file name carries an eight-character part that differs between builds, so the name is
    // captured from the page and used for the requests below.
    const std::regex script(R"re(<script type="module" crossorigin src="(/assets/index-[A-Za-z0-9_-]{8}\.js)"></script>)re");
    ASSERT_TRUE(std::regex_search(html, m, script)) << html;
    const std::string js = m[1];
    const std::regex style(R"re(<link rel="stylesheet" crossorigin href="(/assets/index-[A-Za-z0-9_-]{8}\.css)">)re");
    ASSERT_TRUE(std::regex_search(html, m, style)) << html;
    const std::string css = m[1];
    EXPECT_NE(html.find(js), std::string::npos);
    // No inline script or style.
    const std::regex any_script("<script");
    // The one script tag counted here must be the module script matched above, as that match
    // already proved there is one.
    EXPECT_EQ(std::distance(std::sregex_iterator(html.begin(), html.end(), any_script), std::sregex_iterator()), 1);
    EXPECT_EQ(html.find("<style"), std::string::npos);
    EXPECT_EQ(html.find("style="), std::string::npos);
    EXPECT_LT(html.find(js), html.find(css)) << "the script comes before the stylesheet";

    const std::pair<std::string, const char*> types[] = {
        {"/", "text/html"}, {js, "text/javascript"}, {css, "text/css"}, {"/favicon.png", "image/png"}};
    for (const auto& [path, mime] : types)
        EXPECT_EQ(std::get<ServedAsset>(serve_request(context().assets, path)).mime, mime) << path;
}

TEST(EmbeddedStore, WebFontsAndIcon) {
    std::set<std::string> fonts;
    const std::regex font_name(R"(/assets/(inter|sora|jetbrains-mono)-(latin|latin-ext)-(\d00)-normal-[A-Za-z0-9_-]{8}\.woff2)");
    for (const auto& a : context().assets.entries()) {
        const std::string p(a.path);
        // The length is tested first: for a path under six characters the unsigned subtraction
        // would wrap and substr would throw.
        if (p.size() < 6 || p.substr(p.size() - 6) != ".woff2") continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(p, m, font_name)) << p;
        // Family, subset and weight are kept and the changing part is dropped, so
        // inter-latin-400-normal plus its eight characters becomes inter-latin-400.
        fonts.insert(m[1].str() + "-" + m[2].str() + "-" + m[3].str());
        EXPECT_EQ(std::get<ServedAsset>(serve_request(context().assets, p)).mime, "application/font-woff") << p;
    }
    const std::set<std::string> expected = {
        "inter-latin-400", "inter-latin-500", "inter-latin-600", "inter-latin-700",
        "inter-latin-ext-400", "inter-latin-ext-500", "inter-latin-ext-600", "inter-latin-ext-700",
        "sora-latin-200", "sora-latin-300", "sora-latin-400", "sora-latin-600", "sora-latin-700",
        "sora-latin-ext-400", "sora-latin-ext-600", "sora-latin-ext-700",
        "jetbrains-mono-latin-400", "jetbrains-mono-latin-600", "jetbrains-mono-latin-ext-400",
        "jetbrains-mono-latin-ext-600",
    };
    EXPECT_EQ(fonts, expected);

    // The favicon must be byte for byte the 64x64 icon from the configuration folder.
    EXPECT_EQ(served_text("/favicon.png"), test::read_file(test::test_source_dir() / ".." / "config" / "icons" / "64x64.png"));
    const auto& c = context();
    EXPECT_EQ(c.version.text, "1.1.2");
    EXPECT_EQ(c.window.width, 1100);
}

}  // namespace
}  // namespace kestrin::webview

#endif
