// The built-in manifest, where its items go, and the readiness report read from the disk.

#include <gtest/gtest.h>

#include <functional>

#include "analysis/model_loader/model_slot.hpp"
#include "lib/commands/dispatch.hpp"
#include "platform/paths.hpp"
#include "setup_fixture.hpp"

namespace kestrin::test {
namespace {

TEST(BuiltinManifest, FourItemsInOrderAtTheAnalysersPaths) {
    TempDir tmp;
    ScopedEnv xdg("XDG_DATA_HOME", tmp.path().string());
    ScopedEnv base("KESTRIN_DOWNLOAD_BASE", std::nullopt);
    const auto m = builtin_manifest();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].id, "image_cf");
    EXPECT_EQ(m[1].id, "image_vav");
    EXPECT_EQ(m[2].id, "audio");
    EXPECT_EQ(m[3].id, "ffmpeg");
    EXPECT_EQ(m[0].size, 22'880'466u);
    EXPECT_EQ(m[1].size, 198'631'264u);
    EXPECT_EQ(m[2].size, 378'551'083u);
    EXPECT_EQ(m[3].size, 114'768'076u);
    EXPECT_FALSE(m[0].is_archive || m[1].is_archive || m[2].is_archive);
    EXPECT_TRUE(m[3].is_archive);
    EXPECT_TRUE(m[3].rel_path.empty());

    const auto data = app_data_dir();
    EXPECT_EQ(item_target_path(m[0], data), cf_model_path());
    EXPECT_EQ(item_target_path(m[1], data), ruvo_model_path());
    EXPECT_EQ(item_target_path(m[2], data), audio_model_path());
    EXPECT_EQ(item_target_path(m[1], data), tmp.path() / "eu.kestrin.app/models/image-check/vav.int8.onnx");
    EXPECT_EQ(item_target_path(m[3], data), tmp.path() / "eu.kestrin.app/ffmpeg/ffmpeg-9.0.2-essentials_build.zip");
    EXPECT_EQ(partial_path(cf_model_path()).string(), cf_model_path().string() + ".part");

    for (const auto& i : m) {
        EXPECT_EQ(i.url.rfind("https://", 0), 0u) << i.url;
        EXPECT_EQ(i.sha256.size(), 64u);
        EXPECT_EQ(manifest_item(i.id).id, i.id);
    }
    EXPECT_EQ(m[0].url, "https://downloads.kestrin.eu/models/v1/cf.int8.onnx");
    EXPECT_NE(m[3].url.find("/releases/download/9.0.2/ffmpeg-9.0.2-essentials_build.zip"), std::string::npos);
}

TEST(BuiltinManifest, DownloadBaseComesFromTheEnvironment) {
    ScopedEnv base("KESTRIN_DOWNLOAD_BASE", "http://127.0.0.1:8123/");
    const auto m = builtin_manifest();
    EXPECT_EQ(m[0].url, "http://127.0.0.1:8123/models/v1/cf.int8.onnx");
    EXPECT_EQ(m[1].url, "http://127.0.0.1:8123/models/v1/vav.int8.onnx");
    EXPECT_EQ(m[3].url.rfind("http://127.0.0.1:8123/", 0), 0u);
}

void sparse(const fs::path& p, std::uint64_t len) {
    fs::create_directories(p.parent_path());
    write_file(p, "");
    fs::resize_file(p, len);
}

struct StatusCase {
    const char* name;
    std::function<void(const fs::path& data, const std::vector<ManifestItem>&)> arrange;
    std::vector<bool> installed;
    std::vector<std::uint64_t> partial;
    bool image_ready, audio_ready, video_ready, ready;
    std::uint64_t missing;
};

std::ostream& operator<<(std::ostream& os, const StatusCase& c) { return os << c.name; }

void install_ffmpeg_folder(const fs::path& data, bool with_version) {
    const auto dir = ffmpeg_dir(data);
    fs::create_directories(dir);
    write_file(dir / "ffmpeg", "x");
    write_file(dir / "ffprobe", "x");
    if (with_version) write_file(dir / "VERSION", "9.0.2 sha256:x\n");
}

void install_models(const fs::path& data, const std::vector<ManifestItem>& m) {
    for (const auto& i : m)
        if (!i.is_archive) sparse(item_target_path(i, data), i.size);
}

class StatusTable : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTable, FromTheDisk) {
    const StatusCase& c = GetParam();
    TempDir tmp;
    const fs::path data = tmp / "eu.kestrin.app";
    const auto m = builtin_manifest();
    if (c.arrange) c.arrange(data, m);
    const SetupStatus s = compute_setup_status(m, data, [](const fs::path&) { return std::uint64_t{5}; });
    ASSERT_EQ(s.items.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.items[i].id, m[i].id);
        EXPECT_EQ(s.items[i].installed, c.installed[i]) << m[i].id;
        EXPECT_EQ(s.items[i].size, m[i].size);
        EXPECT_EQ(s.items[i].partial, c.partial[i]) << m[i].id;
    }
    EXPECT_EQ(s.image_ready, c.image_ready);
    EXPECT_EQ(s.audio_ready, c.audio_ready);
    EXPECT_EQ(s.video_ready, c.video_ready);
    EXPECT_EQ(s.ready, c.ready);
    EXPECT_EQ(s.missing_bytes, c.missing);
    EXPECT_EQ(s.total_bytes, 714'830'889u);
    EXPECT_EQ(s.free_bytes, 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Builtin, StatusTable,
    ::testing::Values(
        StatusCase{"empty", nullptr, {false, false, false, false}, {0, 0, 0, 0}, false, false, false, false,
                   714'830'889},
        StatusCase{"only_ffmpeg", [](const fs::path& d, const auto&) { install_ffmpeg_folder(d, true); },
                   {false, false, false, true}, {0, 0, 0, 0}, false, false, true, false, 600'062'813},
        StatusCase{"ffmpeg_without_version",
                   [](const fs::path& d, const auto& m) {
                       install_ffmpeg_folder(d, false);
                       install_models(d, m);
                   },
                   {true, true, true, false}, {0, 0, 0, 0}, true, false, false, false, 114'768'076},
        StatusCase{"everything",
                   [](const fs::path& d, const auto& m) {
                       install_ffmpeg_folder(d, true);
                       install_models(d, m);
                   },
                   {true, true, true, true}, {0, 0, 0, 0}, true, true, true, true, 0},
        StatusCase{"model_one_byte_short_with_partial",
                   [](const fs::path& d, const auto& m) {
                       sparse(item_target_path(m[0], d), m[0].size - 1);
                       sparse(partial_path(item_target_path(m[0], d)), 1000);
                   },
                   {false, false, false, false}, {1000, 0, 0, 0}, false, false, false, false, 714'830'889 - 1000},
        StatusCase{"model_one_byte_long",
                   [](const fs::path& d, const auto& m) {
                       install_models(d, m);
                       sparse(item_target_path(m[1], d), m[1].size + 1);
                   },
                   {true, false, true, false}, {0, 0, 0, 0}, false, false, false, false, 198'631'264 + 114'768'076},
        StatusCase{"partial_longer_than_size_counts_as_size",
                   [](const fs::path& d, const auto& m) {
                       sparse(partial_path(item_target_path(m[2], d)), m[2].size + 50);
                   },
                   {false, false, false, false}, {0, 0, 378'551'083, 0}, false, false, false, false,
                   714'830'889 - 378'551'083},
        StatusCase{"installed_item_ignores_its_partial",
                   [](const fs::path& d, const auto& m) {
                       install_models(d, m);
                       sparse(partial_path(item_target_path(m[0], d)), 77);
                   },
                   {true, true, true, false}, {0, 0, 0, 0}, true, false, false, false, 114'768'076},
        StatusCase{"destination_is_a_folder",
                   [](const fs::path& d, const auto& m) { fs::create_directories(item_target_path(m[0], d)); },
                   {false, false, false, false}, {0, 0, 0, 0}, false, false, false, false, 714'830'889}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

Json call(Dispatcher& d, const std::string& name, const Json& args = Json::object()) {
    auto r = d.call(name, args);
    EXPECT_TRUE(r.ok) << json::dump(r.value);
    return r.value;
}

TEST(SetupStatusCommand, JsonKeysAndValues) {
    TempDir tmp;
    ScopedEnv xdg("XDG_DATA_HOME", tmp.path().string());
    CommandContext ctx;
    ctx.setup = std::make_shared<SetupRuntime>();
    Dispatcher d(CommandTable::with_handlers(), ctx);
    install_ffmpeg_folder(app_data_dir(), true);
    const Json s = call(d, "setup_status");
    EXPECT_EQ(json_keys(s), (std::vector<std::string>{"items", "ready", "image_ready", "audio_ready", "video_ready",
                                                 "missing_bytes", "total_bytes", "free_bytes"}));
    ASSERT_EQ(s["items"].size(), 4u);
    EXPECT_EQ(json_keys(s["items"][0]), (std::vector<std::string>{"id", "installed", "size", "partial"}));
    EXPECT_EQ(json::dump(s["items"][3]), R"({"id":"ffmpeg","installed":true,"size":114768076,"partial":0})");
    EXPECT_EQ(s["video_ready"], true);
    EXPECT_EQ(s["ready"], false);
    EXPECT_EQ(json::dump(s["missing_bytes"]), "600062813");
    EXPECT_EQ(json::dump(s["total_bytes"]), "714830889");
    EXPECT_TRUE(s["free_bytes"].is_number_unsigned());
}

// The data folder does not exist yet: the free space is that of its nearest existing ancestor,
// as the operating system reports it to Python.
TEST(SetupStatusCommand, FreeSpaceOfTheNearestExistingAncestor) {
    TempDir tmp;
    const fs::path data = tmp / "not" / "yet" / "eu.kestrin.app";
    const std::uint64_t ours = free_space_bytes(data);
    auto r = run_python("import os,sys;v=os.statvfs(sys.argv[1]);print(v.f_bavail*v.f_frsize)", {tmp.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::uint64_t theirs = std::stoull(r.out);
    ASSERT_GT(ours, 0u);
    const std::uint64_t diff = ours > theirs ? ours - theirs : theirs - ours;
    EXPECT_LT(diff, 256u * 1024 * 1024) << ours << " vs " << theirs;
    EXPECT_FALSE(fs::exists(tmp / "not"));
}

}  // namespace
}  // namespace kestrin::test
