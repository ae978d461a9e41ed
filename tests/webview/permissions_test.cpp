// What the front end may ask of the shell: the plug-in allow-list, the opener's address scope
// and its report-file scope.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/webview/permissions.hpp"
#include "support/test_support.hpp"

namespace kestrin::webview {
namespace {

namespace fs = std::filesystem;

// Tables of accepted and refused inputs for the checks between the page and the shell. Plug-in
// commands are looked up by exact name, addresses are judged by their scheme, and report files by
// their name, folder and file type. The first three tests need nothing but strings; the last
// builds real folders, because its answer also depends on what lies at the path. The refusal texts
// are compared whole.
TEST(PluginGrants, OnlyTheCommandsTheFrontEndSendsAreAdmitted) {
    const std::pair<const char*, PluginCommand> granted[] = {
        {"plugin:app|version", PluginCommand::AppVersion},
        {"plugin:event|listen", PluginCommand::EventListen},
        {"plugin:event|unlisten", PluginCommand::EventUnlisten},
        {"plugin:dialog|open", PluginCommand::DialogOpen},
        {"plugin:opener|open_url", PluginCommand::OpenerOpenUrl},
        {"plugin:opener|open_path", PluginCommand::OpenerOpenPath},
    };
    for (const auto& [name, command] : granted) {
        EXPECT_TRUE(is_plugin_command(name));
        EXPECT_EQ(granted_plugin_command(name), command) << name;
    }
    // Near misses show that the comparison is exact: a trailing space or newline, another letter
    // case, one letter more or a missing half is enough for a refusal.
    for (const char* name : {"plugin:window|set_title", "plugin:window|close", "plugin:webview|create_webview_window",
                             "plugin:opener|reveal_item_in_dir", "plugin:shell|execute", "plugin:fs|read_file",
                             "plugin:app|version ", "PLUGIN:app|version", "plugin:App|version", "plugin:app|versions",
                             "plugin:app", "plugin:", "plugin:|version", "plugin:dialog|open\n"}) {
        EXPECT_FALSE(granted_plugin_command(name)) << name;
    }
    // A name without the plugin: prefix is not a plug-in command at all, which is a different
    // answer from a plug-in command that is refused.
    EXPECT_FALSE(is_plugin_command("get_audit_entries"));
    EXPECT_EQ(acl_refusal_text("plugin:window|close"), "Command plugin:window|close not allowed by ACL");
}

TEST(OpenerScope, WebMailAndTelephoneAddressesOnly) {
    // The scheme is compared without regard to case. Web addresses also need the two slashes, so
    // https:example.com fails, while mailto: and tel: do without them. Leading space is not
    // trimmed.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/", true},
        {"http://example.com/path?q=1#f", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:someone@example.com", true},
        {"MailTo:someone@example.com", true},
        {"tel:+41 44 000 00 00", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<p>x</p>", false},
        {"app://localhost/index.html", false},
        {"ftp://example.com/", false},
        {"vbscript:msgbox", false},
        {"https:example.com", false},
        {" https://example.com", false},
        {"https ://example.com", false},
        {"//example.com", false},
        {"example.com", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(url_in_opener_scope(url), allowed) << url;
    EXPECT_EQ(url_refusal_text("file:///x"), "Not allowed to open url file:///x");
    EXPECT_EQ(path_refusal_text("/bin/sh"), "Not allowed to open path /bin/sh");
}

TEST(ReportScope, FileNamesFollowTheReportPattern) {
    // After entry or range come exactly two whole numbers. The first may be negative: in entry--5
    // one dash separates and the other is the sign. An optional space and bracketed counter may
    // follow, starting at 2 and without leading zeros, so (137) passes while (1) and (02) do not.
    const std::pair<const char*, bool> cases[] = {
        {"kestrin-report-entry-12-1767225600.pdf", true},
        {"kestrin-report-range-1767225600-1767225600.pdf", true},
        {"kestrin-report-entry--5-1767225600.pdf", true},
        {"kestrin-report-entry-0-0.pdf", true},
        {"kestrin-report-entry-12-1767225600.PDF", false},
        {"kestrin-report-entry-12.pdf", false},
        {"kestrin-report-entry-1-2-3.pdf", false},
        {"kestrin-report-entry-a-2.pdf", false},
        {"kestrin-report-entry-1-2.pdf.exe", false},
        {"kestrin-report-entry-1-2.pdf.sh", false},
        {"kestrin-report-other-1-2.pdf", false},
        {"kestrin-report-entry-1-.pdf", false},
        {"kestrin-report-entry--.pdf", false},
        {"report-entry-1-2.pdf", false},
        {"", false},
        // A report whose name was taken in the same second.
        {"kestrin-report-entry-12-1767225600 (2).pdf", true},
        {"kestrin-report-range-1767225600-1767225600 (137).pdf", true},
        {"kestrin-report-entry-12-1767225600 (1).pdf", false},
        {"kestrin-report-entry-12-1767225600 (02).pdf", false},
        {"kestrin-report-entry-12-1767225600 (-2).pdf", false},
        {"kestrin-report-entry-12-1767225600 ().pdf", false},
        {"kestrin-report-entry-12-1767225600(2).pdf", false},
        {"kestrin-report-entry-12-1767225600 (2) (2).pdf", false},
        {"kestrin-report-entry-12 (2)-1767225600.pdf", false},
        {"kestrin-report-entry-12-1767225600 (2.pdf", false},
    };
    for (const auto& [name, ok] : cases) EXPECT_EQ(is_report_file_name(name), ok) << name;
}

TEST(ReportScope, OnlyReportFilesInTheReportFolders) {
    test::TempDir tmp;
    const fs::path downloads = tmp / "Downloads", documents = tmp / "Documents", other = tmp / "other";
    for (const auto& d : {downloads, documents, other, downloads / "sub"}) fs::create_directories(d);
    const std::string name = "kestrin-report-entry-3-1767225600.pdf";
    // The same valid name goes into every folder, so for these files the folder alone decides the
    // answer.
    for (const auto& d : {downloads, documents, other, downloads / "sub"}) test::write_file(d / name, "%PDF-1.7\n");
    // The link has a valid name and leads to a real report file, which leaves its being a link as
    // the reason for refusal.
    fs::create_symlink(other / name, downloads / "kestrin-report-entry-4-1767225600.pdf");
    fs::create_directory(downloads / "kestrin-report-entry-5-1767225600.pdf");
    // Asserted because a FIFO that was not created would be refused as missing, and its case would
    // pass without testing anything.
    ASSERT_EQ(mkfifo((downloads / "kestrin-report-entry-6-1767225600.pdf").c_str(), 0600), 0);
    test::write_file(downloads / "setup.exe", "MZ");

    // The second folder is given with a trailing slash, which must not keep its files from
    // matching.
    const std::vector<fs::path> dirs = {downloads, documents.string() + "/"};
    const std::string d = downloads.string();
    // The forms with sub/.. and ./ lead to the very file accepted in the first case, yet are
    // refused: the path must name the folder directly. A relative path is refused as well.
    const std::pair<std::string, bool> cases[] = {
        {d + "/" + name, true},
        {documents.string() + "/" + name, true},
        {other.string() + "/" + name, false},
        {d + "/sub/" + name, false},
        {d + "/sub/../" + name, false},
        {d + "/./" + name, false},
        {"Downloads/" + name, false},
        {d + "/kestrin-report-entry-4-1767225600.pdf", false},  // a link, even to a report
        {d + "/kestrin-report-entry-5-1767225600.pdf", false},  // a folder
        {d + "/kestrin-report-entry-6-1767225600.pdf", false},  // a FIFO
        {d + "/kestrin-report-entry-7-1767225600.pdf", false},  // missing
        {d + "/setup.exe", false},
        {"/bin/sh", false},
        {"", false},
    };
    for (const auto& [path, ok] : cases) EXPECT_EQ(path_in_report_scope(path, dirs), ok) << path;
    EXPECT_FALSE(path_in_report_scope(d + "/" + name, {})) << "no report folder at all";
}

}  // namespace
}  // namespace kestrin::webview
