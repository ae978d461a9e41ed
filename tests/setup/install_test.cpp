// Unpacking the FFmpeg archive: which entries become which files, the completion marker, limits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "setup/mod/download.hpp"
#include "setup/mod/ffmpeg_install.hpp"
#include "setup_fixture.hpp"

namespace kestrin::test {
namespace {

// Unpacks small ZIP files made for each case and checks which files appear, whether they are
// executable and what becomes of the completion marker VERSION. The table-driven test calls
// install_ffmpeg_archive directly on a folder that already holds an old marker, so that a failure
// before unpacking can be told from one during it. The last test goes through a complete setup
// run, where the same failure has to surface as an error of the item. An installation counts as
// complete only with a marker, whatever other files are there.
const std::string kDigest = std::string(32, 'a') + std::string(32, 'B');
const std::string kUrl = "https://example.test/releases/download/9.0.2/ffmpeg-9.0.2-essentials_build.zip";

// Fresh: written by this installation. Absent: the old marker was removed and no new one written,
// as the installation failed half-way. Old: the file could not be read as a ZIP, and the earlier
// marker was left alone.
enum class Marker { Fresh, Absent, Old };

struct InstallCase {
    const char* name;
    std::vector<std::string> entries;  // empty: the file is not a ZIP at all
    // Largest unpacked size allowed for one entry, the limit itself included: with 4096, an entry
    // of 4096 bytes passes and one of 4097 fails the installation.
    std::uint64_t cap;
    bool ok;
    std::string ffmpeg;   // expected content of the installed ffmpeg; "" when absent
    std::string ffprobe;  // likewise
    std::string licence;  // expected LICENSE.txt; "" when absent
    Marker marker;
};

std::ostream& operator<<(std::ostream& os, const InstallCase& c) { return os << c.name; }

class InstallArchive : public ::testing::TestWithParam<InstallCase> {};

TEST_P(InstallArchive, Outputs) {
    const InstallCase& c = GetParam();
    TempDir tmp;
    const fs::path zip = tmp / "ff.zip";
    const fs::path dest = tmp / "data" / "ffmpeg";
    if (c.entries.empty()) {
        write_file(zip, "this is not a zip archive");
    } else {
        make_zip(zip, c.entries);
    }
    // An earlier installation's marker.
    fs::create_directories(dest);
    write_file(dest / "VERSION", "old\n");

    bool ok = true;
    try {
        install_ffmpeg_archive(zip, dest, "9.0.2", kDigest, kUrl, c.cap);
    } catch (const std::exception&) {
        ok = false;
    }
    EXPECT_EQ(ok, c.ok);

    // Empty content means that the file must not exist. A fatal check in here leaves only the
    // lambda, so the files after it are still looked at.
    auto expect_file = [&](const char* name, const std::string& content, bool executable) {
        const fs::path p = dest / name;
        if (content.empty()) {
            EXPECT_FALSE(fs::exists(p)) << name;
            return;
        }
        ASSERT_TRUE(fs::exists(p)) << name;
        EXPECT_EQ(read_file(p), content) << name;
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // One execute bit, for owner, group or others, is enough to count as executable; the
        // licence must have none.
        EXPECT_EQ((st.st_mode & 0111) != 0, executable) << name;
    };
    expect_file("ffmpeg", c.ffmpeg, true);
    expect_file("ffprobe", c.ffprobe, true);
    expect_file("LICENSE.txt", c.licence, false);

    switch (c.marker) {
        case Marker::Fresh:
            // The digest is written as it was passed in: its second half is in capitals and must
            // stay so.
            EXPECT_EQ(read_file(dest / "VERSION"), "9.0.2 sha256:" + kDigest + "\n");
            EXPECT_EQ(read_file(dest / "SOURCE.txt"),
                      "FFmpeg 9.0.2 (Kestrin essentials build), downloaded by Kestrin Lumet from\n" + kUrl +
                          "\nSHA-256 of the archive: " + kDigest +
                          "\nLicence: see LICENSE.txt in this folder.\n"
                          "Source code: https://ffmpeg.org and https://downloads.kestrin.eu/ffmpeg/releases/tag/9.0.2\n");
            EXPECT_TRUE(is_ffmpeg_installed(tmp / "data"));
            break;
        case Marker::Absent:
            EXPECT_FALSE(fs::exists(dest / "VERSION"));
            // Some of the files may be there all the same: without ffprobe in the archive, ffmpeg
            // and the licence are still unpacked. The missing marker is what keeps such a folder
            // from counting as installed.
            EXPECT_FALSE(is_ffmpeg_installed(tmp / "data"));
            break;
        case Marker::Old:
            EXPECT_EQ(read_file(dest / "VERSION"), "old\n");
            break;
    }
    // Nothing half-written keeps a name, and nothing else is unpacked.
    for (const auto& e : fs::directory_iterator(dest)) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "ffmpeg" || n == "ffprobe" || n == "LICENSE.txt" || n == "SOURCE.txt" || n == "VERSION") << n;
    }
}

constexpr std::uint64_t kBig = kMaxArchiveEntryBytes;

// The programs are taken only from a folder named bin, at whatever depth the cases show, with
// backslashes accepted as separators. Both programs are required, the licence is not. Of two
// matching entries the later one wins. Entries are handled in archive order: when ffmpeg, the
// first, breaks the cap, ffprobe after it is not unpacked either.
INSTANTIATE_TEST_SUITE_P(
    Zip, InstallArchive,
    ::testing::Values(
        InstallCase{"as_shipped",
                    {"bin/ffmpeg=text:FF", "bin/ffprobe=text:FP", "LICENSE=text:GPL", "doc/readme.txt=text:r"},
                    kBig, true, "FF", "FP", "GPL", Marker::Fresh},
        InstallCase{"inside_a_top_folder",
                    {"ffmpeg-9.0.2/LICENSE=text:GPL", "ffmpeg-9.0.2/bin/ffmpeg=text:FF",
                     "ffmpeg-9.0.2/bin/ffprobe=text:FP", "ffmpeg-9.0.2/bin/ffplay=text:no"},
                    kBig, true, "FF", "FP", "GPL", Marker::Fresh},
        InstallCase{"backslash_names", {"ff\\bin\\ffmpeg=text:FF", "ff\\bin\\ffprobe=text:FP"}, kBig, true, "FF",
                    "FP", "", Marker::Fresh},
        InstallCase{"later_entry_replaces_earlier",
                    {"a/bin/ffmpeg=text:first", "bin/ffprobe=text:FP", "b/bin/ffmpeg=text:second"}, kBig, true,
                    "second", "FP", "", Marker::Fresh},
        InstallCase{"missing_ffprobe", {"bin/ffmpeg=text:FF", "LICENSE=text:GPL"}, kBig, false, "FF", "", "GPL",
                    Marker::Absent},
        InstallCase{"names_are_case_sensitive", {"bin/FFMPEG=text:FF", "bin/ffprobe=text:FP"}, kBig, false, "", "FP",
                    "", Marker::Absent},
        InstallCase{"not_under_bin", {"ffmpeg=text:FF", "ffprobe=text:FP"}, kBig, false, "", "", "", Marker::Absent},
        InstallCase{"entry_at_the_cap", {"bin/ffmpeg=zeros:4096", "bin/ffprobe=text:FP"}, 4096, true,
                    std::string(4096, '\0'), "FP", "", Marker::Fresh},
        InstallCase{"entry_over_the_cap", {"bin/ffmpeg=zeros:4097", "bin/ffprobe=text:FP"}, 4096, false, "", "", "",
                    Marker::Absent},
        InstallCase{"not_a_zip", {}, kBig, false, "", "", "", Marker::Old}),
    [](const ::testing::TestParamInfo<InstallCase>& p) { return std::string(p.param.name); });

// A downloaded archive that cannot be installed fails the run with "extract"; the ZIP stays.
TEST(InstallInRun, BadArchiveFailsWithExtract) {
    SetupFixture fx;
    fx.start_server();
    // A valid ZIP without ffprobe: the download and its verification succeed, and only the
    // unpacking can fail.
    make_zip(fx.file("ff.zip"), {"bin/ffmpeg=text:FF", "LICENSE=text:GPL"});
    write_file(fx.file("small"), "0123456789");
    fx.route("/ffmpeg", fx.file("ff.zip"), {"range"});
    auto cf = fx.item("image_cf", fx.file("small"), "image-check/cf.int8.onnx", false);
    auto ff = fx.item("ffmpeg", fx.file("ff.zip"), "", true);
    // With the image item in place, FFmpeg is the only download. It is second in the manifest,
    // hence items[1] below.
    fx.preinstall(cf);

    std::vector<std::string> phases;
    auto cfg = fx.config({cf, ff});
    cfg.on_progress = [&](const SetupItemProgress& p) {
        if (p.id == "ffmpeg" && (phases.empty() || phases.back() != p.phase)) phases.push_back(p.phase);
    };
    SetupRuntime rt(cfg);
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    const auto snap = rt.setup_progress_snapshot();
    EXPECT_EQ(snap.state, "failed");
    ASSERT_TRUE(snap.error);
    EXPECT_EQ(snap.error->code, "extract");
    EXPECT_EQ(snap.error->item, "ffmpeg");
    EXPECT_EQ(phases, (std::vector<std::string>{"downloading", "verifying", "extracting", "failed"}));
    EXPECT_EQ(snap.items[1].done, 0u);
    const auto zip = item_target_path(ff, fx.data_dir());
    // The verified archive stays complete at its target path, although its installation failed.
    EXPECT_EQ(read_file(zip), read_file(fx.file("ff.zip")));
    EXPECT_FALSE(is_ffmpeg_installed(fx.data_dir()));
    EXPECT_FALSE(fs::exists(ffmpeg_dir(fx.data_dir()) / "VERSION"));
}

}  // namespace
}  // namespace kestrin::test
