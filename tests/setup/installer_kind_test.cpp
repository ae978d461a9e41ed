// The installer kind compiled into this copy and the update entry it makes the check choose.
// test_setup is built like the program (no kind); test_setup_deb like the Debian package's
// program, with KESTRIN_EXPECTED_KIND naming the kind its build set.

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "setup/mod/update.hpp"

#ifndef KESTRIN_EXPECTED_KIND
#define KESTRIN_EXPECTED_KIND ""
#endif

namespace kestrin::test {
namespace {

TEST(InstallerKind, IsTheKindTheBuildSetAndChoosesItsEntry) {
    const std::string expected = KESTRIN_EXPECTED_KIND;
    ASSERT_TRUE(expected.empty() || expected == "deb") << "no entry is expected for the kind " << expected;
    const std::optional<std::string> kind = installer_bundle_type();
    EXPECT_EQ(kind, expected.empty() ? std::nullopt : std::optional<std::string>(expected));

    const std::string manifest = R"({"version":"2.0.0","platforms":{)"
                                 R"("linux-x86_64-appimage":{"url":"https://dl.example/lumet.AppImage"},)"
                                 R"("linux-x86_64-deb":{"url":"https://dl.example/lumet.deb"},)"
                                 R"("linux-x86_64":{"url":"https://dl.example/lumet.tar.gz"}}})";
    const Json reply = Json::parse(select_update_platform(manifest, kind));
    const char* chosen = expected == "deb" ? "https://dl.example/lumet.deb" : "https://dl.example/lumet.tar.gz";
    EXPECT_EQ(reply["windows"], Json({{"url", chosen}}));
}

}  // namespace
}  // namespace kestrin::test
