// The built-in manifest, where its items go, and the readiness report read from the disk.

#include <gtest/gtest.h>

#include <functional>

#include "analysis/model_loader/model_slot.hpp"
#include "lib/commands/dispatch.hpp"
#include "platform/paths.hpp"
#include "setup_fixture.hpp"

namespace kestrin::test {
namespace {

// Checks the parts of setup that need no download: the built-in manifest and its target paths, the
// parsing of the download list, and the readiness computed from file sizes on disk. Two tables
// carry much of it: a ListCase edits a parsed copy of the source tree's list before it is parsed
// again, and a StatusCase arranges a data folder before the status is computed. The manifest reads
// its environment variables at each call, so a ScopedEnv has to be in place before
// builtin_manifest is called. The last tests go through the setup_status command and compare the
// free space with Python's figure.
TEST(BuiltinManifest, FourItemsInOrderAtTheAnalyzersPaths) {
    TempDir tmp;
    ScopedEnv xdg("XDG_DATA_HOME", tmp.path().string());
    // With the variable unset, the URLs fall back to the default download host checked at the end.
    ScopedEnv base("KESTRIN_DOWNLOAD_BASE", std::nullopt);
    const auto m = builtin_manifest();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].id, "image_cf");
    EXPECT_EQ(m[1].id, "image_vav");
    EXPECT_EQ(m[2].id, "audio");
    EXPECT_EQ(m[3].id, "ffmpeg");
    // The four sizes add up to 714,830,889, the total that the status tests below expect; a
    // changed size has to be changed there as well.
    EXPECT_EQ(m[0].size, 22'880'466u);
    EXPECT_EQ(m[1].size, 198'631'264u);
    EXPECT_EQ(m[2].size, 378'551'083u);
    EXPECT_EQ(m[3].size, 114'768'076u);
    EXPECT_FALSE(m[0].is_archive || m[1].is_archive || m[2].is_archive);
    EXPECT_TRUE(m[3].is_archive);
    // The archive has no fixed place of its own; its target is derived as a file in the ffmpeg
    // folder, as checked below.
    EXPECT_TRUE(m[3].rel_path.empty());

    const auto data = app_data_dir();
    // The manifest and the analysers get their paths separately. If they drifted apart, a model
    // would be downloaded and then not found.
    EXPECT_EQ(item_target_path(m[0], data), cf_model_path());
    EXPECT_EQ(item_target_path(m[1], data), ruvo_model_path());
    EXPECT_EQ(item_target_path(m[2], data), audio_model_path());
    EXPECT_EQ(item_target_path(m[1], data), tmp.path() / "eu.kestrin.app/models/image-check/vav.int8.onnx");
    EXPECT_EQ(item_target_path(m[3], data), tmp.path() / "eu.kestrin.app/ffmpeg/ffmpeg-9.0.2-essentials_build.zip");
    // The suffix is added to the whole file name, giving cf.int8.onnx.part, and does not replace
    // .onnx.
    EXPECT_EQ(partial_path(cf_model_path()).string(), cf_model_path().string() + ".part");

    for (const auto& i : m) {
        // rfind with position 0 can match at the start alone, which makes this a prefix test.
        EXPECT_EQ(i.url.rfind("https://", 0), 0u) << i.url;
        // A digest is known or marked as unknown, never a placeholder.
        if (i.sha256) {
            EXPECT_EQ(i.sha256->size(), 64u);
            EXPECT_NE(*i.sha256, std::string(64, '0'));
        }
        EXPECT_EQ(is_item_installable(i), i.sha256.has_value());
        EXPECT_EQ(manifest_item(i.id).id, i.id);
    }
    EXPECT_EQ(m[0].url, "https://downloads.kestrin.eu/models/v1/cf.int8.onnx");
    EXPECT_NE(m[3].url.find("/releases/download/9.0.2/ffmpeg-9.0.2-essentials_build.zip"), std::string::npos);
}

TEST(BuiltinManifest, DownloadBaseComesFromTheEnvironment) {
    // The base ends in a slash and the list's paths begin with one; the URLs below must still have
    // a single slash between them.
    ScopedEnv base("KESTRIN_DOWNLOAD_BASE", "http://127.0.0.1:8123/");
    const auto m = builtin_manifest();
    EXPECT_EQ(m[0].url, "http://127.0.0.1:8123/models/v1/cf.int8.onnx");
    EXPECT_EQ(m[1].url, "http://127.0.0.1:8123/models/v1/vav.int8.onnx");
    EXPECT_EQ(m[3].url.rfind("http://127.0.0.1:8123/", 0), 0u);
}

fs::path download_list_file() {
    return test_source_dir().parent_path() / "src" / "setup" / "manifest" / "downloads.json";
}

// The build carries the list of the source tree, item for item.
TEST(DownloadList, TheBuiltInListIsTheOneInTheSourceTree) {
    ScopedEnv base("KESTRIN_DOWNLOAD_BASE", std::nullopt);
    const auto built_in = builtin_manifest();
    // The base given here has to equal the built-in default, or the URLs would differ although the
    // lists agree.
    const auto from_file = parse_download_list(read_file(download_list_file()), "https://downloads.kestrin.eu");
    // Fatal, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(built_in.size(), from_file.size());
    for (std::size_t i = 0; i < built_in.size(); ++i) {
        EXPECT_EQ(built_in[i].id, from_file[i].id);
        EXPECT_EQ(built_in[i].url, from_file[i].url);
        EXPECT_EQ(built_in[i].size, from_file[i].size);
        EXPECT_EQ(built_in[i].sha256, from_file[i].sha256);
        EXPECT_EQ(built_in[i].licence, from_file[i].licence);
    }
}

// Gives a fixed text when nothing is thrown, so a list accepted by mistake shows up as a plain
// mismatch. Exceptions of other types pass through and fail the test.
std::string error_message(const std::function<void()>& f) {
    try {
        f();
    } catch (const DownloadListError& e) {
        return e.what();
    }
    return "(no error)";
}

struct ListCase {
    const char* name;
    // Applied to the parsed list with its digests set to null, so a case states just its own
    // difference.
    std::function<void(Json&)> change;
    const char* error;  // "" when the list is read
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) { return os << c.name; }

// A list file named in the environment takes the built-in list's place; one that cannot be
// read or is refused leaves the built-in list in force.
TEST(DownloadList, AListFileInTheEnvironmentReplacesTheBuiltInOne) {
    ScopedEnv base("KESTRIN_DOWNLOAD_BASE", "http://127.0.0.1:9");
    TempDir dir;
    Json list = *json::parse_strict(read_file(download_list_file()));
    // A recognisable digest that tells this list from the built-in one.
    for (auto& item : list["items"]) item["sha256"] = std::string(64, 'a');
    const fs::path good = dir.path() / "good.json";
    write_file(good, json::dump_pretty(list));
    // The good file is already written, so this change goes into the bad one alone. A single wrong
    // size is enough to have the whole list refused.
    list["items"][0]["size"] = 0;
    const fs::path bad = dir.path() / "bad.json";
    write_file(bad, json::dump_pretty(list));
    {
        // The block ends this setting before the loop below makes its own.
        ScopedEnv file("KESTRIN_DOWNLOAD_LIST", good.string());
        const auto m = builtin_manifest();
        ASSERT_EQ(m.size(), 4u);
        for (const auto& i : m) EXPECT_EQ(i.sha256, std::string(64, 'a')) << i.id;
        // The download base still applies to a list taken from the environment.
        EXPECT_EQ(m[0].url, "http://127.0.0.1:9/models/v1/cf.int8.onnx");
    }
    for (const fs::path& refused : {bad, dir.path() / "missing.json"}) {
        ScopedEnv file("KESTRIN_DOWNLOAD_LIST", refused.string());
        ::testing::internal::CaptureStderr();
        // Called between the start and end of the capture, because the warning is written while
        // the manifest is being built.
        const auto m = builtin_manifest();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("KESTRIN_DOWNLOAD_LIST is not used: download list: "), std::string::npos) << said;
        ASSERT_EQ(m.size(), 4u);
        // The bad file also has its digests filled in, so unknown digests here show that no part
        // of it was used.
        for (const auto& i : m) EXPECT_EQ(i.sha256, std::nullopt) << i.id;
    }
}

class DownloadListText : public ::testing::TestWithParam<ListCase> {};

TEST_P(DownloadListText, ReadOrRefused) {
    const ListCase& c = GetParam();
    Json list = *json::parse_strict(read_file(download_list_file()));
    // Gives the cases the same starting point, whatever digests the source tree's list holds.
    for (auto& item : list["items"]) item["sha256"] = nullptr;
    c.change(list);
    const std::string text = json::dump_pretty(list);
    if (*c.error == '\0') {
        const auto m = parse_download_list(text, "http://127.0.0.1:9");
        ASSERT_EQ(m.size(), 4u);
        EXPECT_EQ(m[0].url, "http://127.0.0.1:9/models/v1/cf.int8.onnx");
        // The expected digest is read back from the changed list, so the parser must hand it on as
        // written: capitals stay capitals.
        EXPECT_EQ(m[1].sha256, list["items"][1]["sha256"].is_null()
                                   ? std::nullopt
                                   : std::optional<std::string>(list["items"][1]["sha256"].get<std::string>()));
        return;
    }
    // The whole message is compared, including the item number, because it is what tells the
    // list's editor where to look.
    EXPECT_EQ(error_message([&] { parse_download_list(text, "http://127.0.0.1:9"); }), c.error);
}

// Well formed, so each case made from it breaks one rule: substr(1) leaves 63 digits, and "g" in
// front of those restores the length but is not hexadecimal.
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Messages count items from 1, so a change to items[2] is reported as item 3. Ids are bound to
// their positions, which is why swapping the first two is refused at item 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadListText,
    ::testing::Values(
        ListCase{"digests_unknown", [](Json&) {}, ""},
        ListCase{"digest_known", [](Json& l) { l["items"][1]["sha256"] = kDigest; }, ""},
        ListCase{"digest_in_capitals",
                 [](Json& l) { l["items"][1]["sha256"] = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"; },
                 ""},
        ListCase{"all_zero_digest", [](Json& l) { l["items"][2]["sha256"] = std::string(64, '0'); },
                 "download list: item 3: an all-zero \"sha256\" is no digest (null when not known)"},
        ListCase{"short_digest", [](Json& l) { l["items"][0]["sha256"] = kDigest.substr(1); },
                 "download list: item 1: \"sha256\" must be 64 hexadecimal digits or null"},
        ListCase{"digest_not_hex", [](Json& l) { l["items"][0]["sha256"] = "g" + kDigest.substr(1); },
                 "download list: item 1: \"sha256\" must be 64 hexadecimal digits or null"},
        ListCase{"digest_missing", [](Json& l) { l["items"][3].erase("sha256"); },
                 "download list: item 4: \"sha256\" is missing (null when not known)"},
        ListCase{"items_swapped", [](Json& l) { std::swap(l["items"][0], l["items"][1]); },
                 "download list: item 1: the id must be \"image_cf\""},
        ListCase{"three_items", [](Json& l) { l["items"].erase(3); }, "download list: \"items\" must list 4 items"},
        ListCase{"unknown_item_key", [](Json& l) { l["items"][0]["sha"] = kDigest; },
                 "download list: item 1: unknown key \"sha\""},
        ListCase{"unknown_top_key", [](Json& l) { l["base"] = "https://elsewhere.example"; },
                 "download list: unknown key \"base\""},
        ListCase{"size_zero", [](Json& l) { l["items"][0]["size"] = 0; },
                 "download list: item 1: \"size\" must be a whole number above 0"},
        ListCase{"size_negative", [](Json& l) { l["items"][0]["size"] = -5; },
                 "download list: item 1: \"size\" must be a whole number above 0"},
        ListCase{"size_as_text", [](Json& l) { l["items"][0]["size"] = "22880466"; },
                 "download list: item 1: \"size\" must be a whole number above 0"},
        ListCase{"relative_path", [](Json& l) { l["items"][0]["path"] = "models/v1/cf.int8.onnx"; },
                 "download list: item 1: the path must begin with \"/\""},
        ListCase{"label_missing", [](Json& l) { l["items"][0].erase("label"); },
                 "download list: item 1: \"label\" must be a text"}),
    [](const ::testing::TestParamInfo<ListCase>& p) { return std::string(p.param.name); });

TEST(DownloadList, DuplicateKeysAreRefused) {
    const std::string text = read_file(download_list_file());
    // Needs a list with at least one digest still unknown; otherwise the assertion below stops the
    // test.
    const auto at = text.find("\"sha256\": null");
    ASSERT_NE(at, std::string::npos);
    // The repeated key is spliced into the text because a parsed object cannot hold the same key
    // twice. It sits right before the original, inside the same item.
    const std::string doubled = text.substr(0, at) + "\"sha256\": \"" + kDigest + "\", " + text.substr(at);
    EXPECT_EQ(error_message([&] { parse_download_list(doubled, "https://downloads.kestrin.eu"); }),
              "download list: not valid JSON");
}

// Makes a file of the wanted length without writing its contents, so models of hundreds of
// megabytes cost little time and, where the file system supports holes, little space. The empty
// write comes first because resize_file needs an existing file.
void sparse(const fs::path& p, std::uint64_t len) {
    fs::create_directories(p.parent_path());
    write_file(p, "");
    fs::resize_file(p, len);
}

struct StatusCase {
    const char* name;
    // May be null, in which case the data folder is not even created.
    std::function<void(const fs::path& data, const std::vector<ManifestItem>&)> arrange;
    // This list and the next follow the manifest's order: the two image models, audio, ffmpeg.
    std::vector<bool> installed;
    std::vector<std::uint64_t> partial;
    bool image_ready, audio_ready, video_ready, ready;
    // The sizes of the items not installed, less what their partial files already hold.
    std::uint64_t missing;
};

std::ostream& operator<<(std::ostream& os, const StatusCase& c) { return os << c.name; }

// The contents do not matter, only that the files exist. Without VERSION the folder looks like an
// unfinished installation and must not count as installed.
void install_ffmpeg_folder(const fs::path& data, bool with_version) {
    const auto dir = ffmpeg_dir(data);
    fs::create_directories(dir);
    write_file(dir / "ffmpeg", "x");
    write_file(dir / "ffprobe", "x");
    if (with_version) write_file(dir / "VERSION", "9.0.2 sha256:x\n");
}

// Gives each model exactly its manifest size, the one property by which the status takes it as
// installed. The archive is skipped because its installed form is the tools folder.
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
    // The fixed answer of 5 keeps the result independent of the machine's disk and shows that the
    // figure is passed through.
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
    // The total covers the whole manifest and does not shrink as items are installed.
    EXPECT_EQ(s.total_bytes, 714'830'889u);
    EXPECT_EQ(s.free_bytes, 5u);
}

// Readiness in these cases: images need both image models, audio needs its model and the tools,
// and video needs the tools alone. With just ffmpeg installed, video is ready and 714,830,889 -
// 114,768,076 = 600,062,813 bytes are missing.
INSTANTIATE_TEST_SUITE_P(
    Builtin, StatusTable,
    ::testing::Values(
        StatusCase{"empty", nullptr, {false, false, false, false}, {0, 0, 0, 0}, false, false, false, false,
                   714'830'889},
        StatusCase{"only_ffmpeg", [](const fs::path& d, const auto&) { install_ffmpeg_folder(d, true); },
                   {false, false, false, true}, {0, 0, 0, 0}, false, false, true, false, 600'062'813},
        StatusCase{"ffmpeg_without_version",
                   [](const fs::path& d, const auto& m) {
                       // The audio model is in place here, yet audio is not ready, because it also
                       // depends on the tools.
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
                       // A file one byte short earns no credit for its length; only the 1,000
                       // bytes of the partial file are subtracted, leaving 714,829,889.
                       sparse(item_target_path(m[0], d), m[0].size - 1);
                       sparse(partial_path(item_target_path(m[0], d)), 1000);
                   },
                   {false, false, false, false}, {1000, 0, 0, 0}, false, false, false, false, 714'830'889 - 1000},
        StatusCase{"model_one_byte_long",
                   [](const fs::path& d, const auto& m) {
                       install_models(d, m);
                       // Replaces the correct file with one a byte too long. The size must match
                       // exactly, so the model counts as missing in full: 198,631,264 +
                       // 114,768,076 = 313,399,340.
                       sparse(item_target_path(m[1], d), m[1].size + 1);
                   },
                   {true, false, true, false}, {0, 0, 0, 0}, false, false, false, false, 198'631'264 + 114'768'076},
        StatusCase{"partial_longer_than_size_counts_as_size",
                   [](const fs::path& d, const auto& m) {
                       // Capping the partial at the item's size keeps the unsigned subtraction
                       // from going below zero; the item then adds nothing to the missing bytes.
                       sparse(partial_path(item_target_path(m[2], d)), m[2].size + 50);
                   },
                   {false, false, false, false}, {0, 0, 378'551'083, 0}, false, false, false, false,
                   714'830'889 - 378'551'083},
        StatusCase{"installed_item_ignores_its_partial",
                   [](const fs::path& d, const auto& m) {
                       install_models(d, m);
                       // The leftover is reported as 0 and not subtracted, or the missing bytes
                       // would come out 77 too low.
                       sparse(partial_path(item_target_path(m[0], d)), 77);
                   },
                   {true, true, true, false}, {0, 0, 0, 0}, true, false, false, false, 114'768'076},
        StatusCase{"destination_is_a_folder",
                   [](const fs::path& d, const auto& m) { fs::create_directories(item_target_path(m[0], d)); },
                   {false, false, false, false}, {0, 0, 0, 0}, false, false, false, false, 714'830'889}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

// A refused call is recorded without ending the test, and its reply is returned for the checks
// that follow.
Json call(Dispatcher& d, const std::string& name, const Json& args = Json::object()) {
    auto r = d.call(name, args);
    EXPECT_TRUE(r.ok) << json::dump(r.value);
    return r.value;
}

TEST(SetupStatusCommand, JsonKeysAndValues) {
    TempDir tmp;
    ScopedEnv xdg("XDG_DATA_HOME", tmp.path().string());
    CommandContext ctx;
    // Made without a config, so it works on the built-in manifest and the data folder of the
    // environment, which is redirected above.
    ctx.setup = std::make_shared<SetupRuntime>();
    Dispatcher d(CommandTable::with_handlers(), ctx);
    // Written after the dispatcher exists: the status is read from the disk when asked for, not
    // when the runtime is made.
    install_ffmpeg_folder(app_data_dir(), true);
    const Json s = call(d, "setup_status");
    EXPECT_EQ(json_keys(s), (std::vector<std::string>{"items", "ready", "image_ready", "audio_ready", "video_ready",
                                                 "missing_bytes", "total_bytes", "free_bytes"}));
    ASSERT_EQ(s["items"].size(), 4u);
    EXPECT_EQ(json_keys(s["items"][0]),
              (std::vector<std::string>{"id", "installed", "size", "partial", "installable"}));
    // Computed instead of written out, so the expected text stays right once the list knows the
    // archive's digest.
    const Json installable = is_item_installable(builtin_manifest()[3]);
    EXPECT_EQ(json::dump(s["items"][3]), R"({"id":"ffmpeg","installed":true,"size":114768076,"partial":0,"installable":)" +
                                             json::dump(installable) + "}");
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(s["items"][i]["installable"], builtin_manifest()[i].sha256.has_value());
    EXPECT_EQ(s["video_ready"], true);
    EXPECT_EQ(s["ready"], false);
    // The dumped text also shows that a byte count is written as a plain whole number, without a
    // fraction or exponent.
    EXPECT_EQ(json::dump(s["missing_bytes"]), "600062813");
    EXPECT_EQ(json::dump(s["total_bytes"]), "714830889");
    // The real free space varies by machine, so just its type is checked.
    EXPECT_TRUE(s["free_bytes"].is_number_unsigned());
}

// The data folder does not exist yet: the free space is that of its nearest existing ancestor,
// as the operating system reports it to Python.
TEST(SetupStatusCommand, FreeSpaceOfTheNearestExistingAncestor) {
    TempDir tmp;
    const fs::path data = tmp / "not" / "yet" / "eu.kestrin.app";
    // Three levels of this path are absent, so the function has to climb to the temporary folder,
    // the one that Python measures below.
    const std::uint64_t ours = free_space_bytes(data);
    // f_bavail counts the blocks open to ordinary users, without those reserved for the superuser,
    // and f_frsize is the size of such a block.
    auto r = run_python("import os,sys;v=os.statvfs(sys.argv[1]);print(v.f_bavail*v.f_frsize)", {tmp.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::uint64_t theirs = std::stoull(r.out);
    ASSERT_GT(ours, 0u);
    // The smaller is taken from the larger because an unsigned difference would otherwise wrap
    // round to a huge number.
    const std::uint64_t diff = ours > theirs ? ours - theirs : theirs - ours;
    // Other processes may write between the two readings, so up to 256 MiB of difference is
    // accepted.
    EXPECT_LT(diff, 256u * 1024 * 1024) << ours << " vs " << theirs;
    // Asking for the free space must not create the folders it was asked about.
    EXPECT_FALSE(fs::exists(tmp / "not"));
}

}  // namespace
}  // namespace kestrin::test
