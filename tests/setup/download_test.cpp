// The download task against a scripted loopback server: resumption, refusals, failures, cancel.

#include <gtest/gtest.h>

#include "setup/mod/download.hpp"
#include "setup_fixture.hpp"

namespace kestrin::test {
namespace {

// Runs the setup against a scripted local server and compares what it leaves behind: the state and
// error in the snapshot, the phases reported, the files on disk and the Range headers the server
// saw. Each test builds a manifest from fixture files, hands it to a SetupRuntime through its
// config, and calls prepare_setup_run before run_setup. The table-driven download cases cover a
// single item while the others are already installed. Further tests cover a second run on the same
// runtime, a late cancel, missing digests, unreachable hosts and the free-space check that comes
// before any request.
constexpr std::size_t kSize = 300'000;

struct DownloadCase {
    const char* name;
    std::int64_t partial;  // bytes of the file already in the partial download; -1 none
    std::vector<std::string> script;
    bool wrong_digest;
    bool cancel_in_body;
    const char* state;
    const char* code;  // "" when the run has no error
    // Repeats in a row are folded into one entry. The last entry is also the phase expected in the
    // final snapshot, so the list must not be empty.
    std::vector<std::string> phases;
    bool installed;
    std::int64_t part_left;  // length of the partial file afterwards; -1 absent; -2 the last progress
    // One entry for each request expected, in order. An entry without a value means a request with
    // no Range header; an empty list means that the server is not asked at all.
    std::vector<std::optional<std::string>> ranges;
};

const std::optional<std::string> kNoRange;
// Range offsets count from 0, so with 100,000 bytes on disk (0 to 99,999) the first missing byte
// is number 100,000.
const std::string kResume = "bytes=100000-";

// GoogleTest prints a parameter through this operator; without it, a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DownloadCase& c) { return os << c.name; }

class DownloadScenario : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadScenario, PhasesStateErrorAndFiles) {
    const DownloadCase& c = GetParam();
    SetupFixture fx;
    fx.start_server();
    const std::string content = pattern_bytes(kSize, 7);
    write_file(fx.file("cf"), content);
    write_file(fx.file("small"), "0123456789");
    fx.route("/image_cf", fx.file("cf"), c.script);

    auto cf = fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false);
    // Only the digest in the manifest changes. The server still sends the right bytes with the
    // right length, so nothing but the hash comparison can fail.
    if (c.wrong_digest) cf.sha256 = std::string(64, 'a');
    auto vav = fx.item("image_vav", fx.file("small"), "image-check/vav.int8.onnx", false);
    auto audio = fx.item("audio", fx.file("small"), "deepfake-audio-detection/model.onnx", false);
    auto ff = fx.item("ffmpeg", fx.file("small"), "", true);
    // With the other three items in place, image_cf is the only one left to fetch, and the request
    // list below belongs to it alone.
    for (const auto* m : {&vav, &audio, &ff}) fx.preinstall(*m);

    const auto dest = item_target_path(cf, fx.data_dir());
    const auto part = partial_path(dest);
    if (c.partial >= 0) {
        fs::create_directories(part.parent_path());
        const auto n = static_cast<std::size_t>(c.partial);
        // Up to kSize the partial file is a true prefix of the content. The overlong case has
        // 300,010 bytes: the whole content and ten bytes more.
        write_file(part, n <= kSize ? content.substr(0, n) : content + std::string(n - kSize, 'z'));
    }

    std::vector<std::string> phases;
    // The callback needs the runtime, but the runtime is built from the config that holds the
    // callback. The pointer breaks this circle and must be set before run_setup.
    SetupRuntime* rtp = nullptr;
    auto cfg = fx.config({cf, vav, audio, ff});
    cfg.on_progress = [&](const SetupItemProgress& p) {
        if (p.id != "image_cf") return;
        // Progress within a phase is reported repeatedly as bytes arrive; only a change of phase
        // is recorded.
        if (phases.empty() || phases.back() != p.phase) phases.push_back(p.phase);
        // Waiting for done > 0 makes the cancel fall after some bytes have arrived, so that a
        // partial file is left to check.
        if (c.cancel_in_body && p.phase == "downloading" && p.done > 0) rtp->cancel.store(true);
    };
    SetupRuntime rt(cfg);
    rtp = &rt;
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);

    const SetupProgress snap = rt.setup_progress_snapshot();
    EXPECT_EQ(snap.state, c.state);
    if (*c.code == '\0') {
        EXPECT_FALSE(snap.error.has_value());
    } else {
        ASSERT_TRUE(snap.error.has_value());
        EXPECT_EQ(snap.error->code, c.code);
        EXPECT_EQ(snap.error->item, "image_cf");
        // The two space figures are filled for "disk-full" only; a failed download leaves them at
        // 0.
        EXPECT_EQ(snap.error->needed, 0u);
        EXPECT_EQ(snap.error->free, 0u);
    }
    EXPECT_EQ(phases, c.phases);
    ASSERT_EQ(snap.items.size(), 4u);
    EXPECT_EQ(snap.items[0].phase, c.phases.back());
    if (c.phases.back() == "failed") {
        // A failed item goes back to 0 in the snapshot even where its partial file is kept, as in
        // the case with 120,000 bytes left on disk.
        EXPECT_EQ(snap.items[0].done, 0u);
    }
    if (c.phases.back() == "done") {
        EXPECT_EQ(snap.items[0].done, kSize);
    }

    EXPECT_EQ(fs::exists(dest), c.installed);
    if (c.installed) {
        EXPECT_EQ(read_file(dest), content);
    }
    if (c.part_left == -1) {
        EXPECT_FALSE(fs::exists(part));
    } else {
        ASSERT_TRUE(fs::exists(part));
        const auto len = fs::file_size(part);
        if (c.part_left == -2) {
            // Where the cancel takes effect depends on timing, so no fixed length can be expected.
            // The file must instead agree with the last progress: a byte counted but not written,
            // or written but not counted, fails here.
            EXPECT_EQ(len, snap.items[0].done);
            EXPECT_GT(len, 0u);
            EXPECT_LT(len, kSize);
        } else {
            EXPECT_EQ(len, static_cast<std::uint64_t>(c.part_left));
        }
        // What is kept must be an exact prefix of the content, since a later run appends to it.
        EXPECT_EQ(read_file(part), content.substr(0, len));
    }

    const auto reqs = fx.requests();
    // Has to be fatal: the loop below uses the index of a request for c.ranges as well.
    ASSERT_EQ(reqs.size(), c.ranges.size());
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        EXPECT_EQ(reqs[i]["path"], "/image_cf");
        EXPECT_EQ(reqs[i]["user_agent"], "Kestrin-Lumet-setup/1.0");
        if (c.ranges[i]) {
            EXPECT_EQ(reqs[i]["range"], *c.ranges[i]) << "request " << i;
        } else {
            EXPECT_TRUE(reqs[i]["range"].is_null()) << "request " << i;
        }
    }
}

const std::vector<std::string> kFullPhases = {"downloading", "verifying", "done"};

// A partial file survives where its bytes may still be good: a 404, an early close, a stall, a
// cancel. It is dropped after a 416, surplus bytes or a wrong digest. An unusable Content-Range or
// a 416 leads to one more request without a range, and a second 416 then fails the item. Surplus
// bytes fail before "verifying", as the length alone shows the mismatch. A partial file of exactly
// 300,000 bytes goes straight to verification; one of 300,010 is started over without a range.
INSTANTIATE_TEST_SUITE_P(
    Loopback, DownloadScenario,
    ::testing::Values(
        DownloadCase{"fresh", -1, {"range"}, false, false, "done", "", kFullPhases, true, -1, {kNoRange}},
        DownloadCase{"resume_206", 100'000, {"range"}, false, false, "done", "", kFullPhases, true, -1, {kResume}},
        DownloadCase{"range_ignored_200", 100'000, {"full"}, false, false, "done", "", kFullPhases, true, -1, {kResume}},
        DownloadCase{"bad_content_range_restarts", 100'000, {"bad-range", "range"}, false, false, "done", "",
                     kFullPhases, true, -1, {kResume, kNoRange}},
        DownloadCase{"range_416_twice", 100'000, {"status:416"}, false, false, "failed", "http-416", {"failed"}, false,
                     -1, {kResume, kNoRange}},
        DownloadCase{"not_found_keeps_partial", 100'000, {"status:404"}, false, false, "failed", "http-404", {"failed"},
                     false, 100'000, {kResume}},
        DownloadCase{"too_many_bytes", -1, {"extra:5000"}, false, false, "failed", "hash-mismatch",
                     {"downloading", "failed"}, false, -1, {kNoRange}},
        DownloadCase{"early_close_keeps_partial", -1, {"close-after:120000"}, false, false, "failed", "network",
                     {"downloading", "failed"}, false, 120'000, {kNoRange}},
        DownloadCase{"stalled_server", -1, {"stall-after:50000"}, false, false, "failed", "network",
                     {"downloading", "failed"}, false, 50'000, {kNoRange}},
        DownloadCase{"cancel_in_body", -1, {"slow:4096:2"}, false, true, "cancelled", "", {"downloading"}, false, -2,
                     {kNoRange}},
        DownloadCase{"digest_differs", -1, {"range"}, true, false, "failed", "hash-mismatch",
                     {"downloading", "verifying", "failed"}, false, -1, {kNoRange}},
        DownloadCase{"complete_partial_needs_no_request", static_cast<std::int64_t>(kSize), {"range"}, false, false,
                     "done", "", {"verifying", "done"}, true, -1, {}},
        DownloadCase{"complete_partial_with_wrong_digest", static_cast<std::int64_t>(kSize), {"range"}, true, false,
                     "failed", "hash-mismatch", {"verifying", "failed"}, false, -1, {}},
        DownloadCase{"overlong_partial_starts_over", static_cast<std::int64_t>(kSize) + 10, {"range"}, false, false,
                     "done", "", kFullPhases, true, -1, {kNoRange}}),
    [](const ::testing::TestParamInfo<DownloadCase>& p) { return std::string(p.param.name); });

// A connection that ends early leaves the bytes received; the next run asks only for the rest.
TEST(DownloadResume, EarlyCloseThenNextRunResumes) {
    SetupFixture fx;
    fx.start_server();
    const std::string content = pattern_bytes(kSize, 3);
    write_file(fx.file("cf"), content);
    // One script step for each run: the first connection ends after 120,000 bytes, the second
    // serves the range asked for.
    fx.route("/image_cf", fx.file("cf"), {"close-after:120000", "range"});
    auto cf = fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false);
    SetupRuntime rt(fx.config({cf}));

    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    ASSERT_EQ(rt.setup_progress_snapshot().state, "failed");
    // A failed run leaves the runtime reusable, but it has to be prepared again before the next
    // run_setup.
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    EXPECT_EQ(rt.setup_progress_snapshot().state, "done");

    const auto reqs = fx.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_TRUE(reqs[0]["range"].is_null());
    EXPECT_EQ(reqs[1]["range"], "bytes=120000-");
    // Comparing the whole file shows that the two pieces, 120,000 and 180,000 bytes, were joined
    // without a gap or an overlap.
    EXPECT_EQ(read_file(item_target_path(cf, fx.data_dir())), content);
}

// The flag is looked at only while a body is received: a cancel during the last item's
// verification lets the run finish.
TEST(DownloadCancel, DuringLastVerificationTheRunEndsDone) {
    SetupFixture fx;
    fx.start_server();
    const std::string content = pattern_bytes(20'000, 11);
    write_file(fx.file("cf"), content);
    fx.route("/image_cf", fx.file("cf"), {"range"});
    auto cf = fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false);
    auto cfg = fx.config({cf});
    SetupRuntime* rtp = nullptr;
    cfg.on_progress = [&](const SetupItemProgress& p) {
        // Verification starts once the body is complete. With a single item no further body
        // follows, so nothing looks at the flag again.
        if (p.phase == "verifying") rtp->cancel.store(true);
    };
    SetupRuntime rt(cfg);
    rtp = &rt;
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    EXPECT_EQ(rt.setup_progress_snapshot().state, "done");
    EXPECT_EQ(read_file(item_target_path(cf, fx.data_dir())), content);
}

// An item whose digest is not known could never be verified: the run stops before any request,
// also for the items before it, while one already installed needs no digest.
TEST(DownloadDigest, AnItemWithoutADigestStopsTheRunBeforeAnyRequest) {
    SetupFixture fx;
    fx.start_server();
    write_file(fx.file("cf"), pattern_bytes(5000, 2));
    write_file(fx.file("small"), "0123456789");
    fx.route("/image_cf", fx.file("cf"), {"range"});
    fx.route("/image_vav", fx.file("small"), {"range"});
    auto cf = fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false);
    auto vav = fx.item("image_vav", fx.file("small"), "image-check/vav.int8.onnx", false);
    auto audio = fx.item("audio", fx.file("small"), "deepfake-audio-detection/model.onnx", false);
    vav.sha256.reset();
    // The audio item loses its digest too but is installed below, which leaves image_vav as the
    // only item that can stop the run.
    audio.sha256.reset();
    fx.preinstall(audio);
    SetupRuntime rt(fx.config({cf, vav, audio}));
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);

    const auto snap = rt.setup_progress_snapshot();
    EXPECT_EQ(snap.state, "failed");
    ASSERT_TRUE(snap.error);
    EXPECT_EQ(snap.error->code, "no-digest");
    EXPECT_EQ(snap.error->item, "image_vav");
    ASSERT_EQ(snap.items.size(), 3u);
    // The first item has a digest and a working route, yet stays untouched: digests are checked
    // for the whole list before the first download.
    EXPECT_EQ(snap.items[0].phase, "pending");
    EXPECT_EQ(snap.items[1].phase, "failed");
    EXPECT_EQ(snap.items[1].done, 0u);
    EXPECT_EQ(snap.items[2].phase, "done");
    EXPECT_TRUE(fx.requests().empty());
    // Not even the target folder is created. The installed audio item lives in another folder, so
    // it does not disturb this check.
    EXPECT_FALSE(fs::exists(item_target_path(vav, fx.data_dir()).parent_path()));
}

TEST(DownloadNetwork, NoServerIsNetworkFailureOfTheItem) {
    SetupFixture fx;
    write_file(fx.file("cf"), "abc");
    // The item is written out by hand because no server is started here. It does carry a digest,
    // so the run gets past the digest check and on to the connection.
    ManifestItem cf{"image_cf", "", "http://127.0.0.1:1/image_cf", std::string(64, '0'), "image-check/cf.int8.onnx",
                    "", 3, false};
    SetupRuntime rt(fx.config({cf}));
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    const auto snap = rt.setup_progress_snapshot();
    EXPECT_EQ(snap.state, "failed");
    ASSERT_TRUE(snap.error);
    EXPECT_EQ(snap.error->code, "network");
    EXPECT_EQ(snap.error->item, "image_cf");
}

TEST(DownloadNetwork, PlainHttpToAnotherHostIsRefusedBeforeConnecting) {
    SetupFixture fx;
    ManifestItem cf{"image_cf", "", "http://example.invalid/image_cf", std::string(64, '0'),
                    "image-check/cf.int8.onnx", "", 3, false};
    SetupRuntime rt(fx.config({cf}));
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    const auto snap = rt.setup_progress_snapshot();
    ASSERT_TRUE(snap.error);
    // A refused address is reported with the same code as a failed connection.
    EXPECT_EQ(snap.error->code, "network");
}

// The space check: needed = missing bytes + 100,000,000, + 260,000,000 while FFmpeg is missing.
struct SpaceCase {
    const char* name;
    bool ffmpeg_installed;
    std::int64_t free_offset;  // free = needed + offset; INT64_MIN: free is 0 (unknown)
    bool fails;
};

std::ostream& operator<<(std::ostream& os, const SpaceCase& c) { return os << c.name; }

class SpaceCheck : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(SpaceCheck, FailsOnlyBelowNeeded) {
    const SpaceCase& c = GetParam();
    SetupFixture fx;
    fx.start_server();
    write_file(fx.file("cf"), pattern_bytes(5000, 1));
    write_file(fx.file("small"), "0123456789");
    fx.route("/image_cf", fx.file("cf"), {"range"});
    auto cf = fx.item("image_cf", fx.file("cf"), "image-check/cf.int8.onnx", false);
    auto ff = fx.item("ffmpeg", fx.file("small"), "", true);
    if (c.ffmpeg_installed) fx.preinstall(ff);
    // A partial download counts: only the rest of the file is missing.
    write_file(fx.file("part"), read_file(fx.file("cf")).substr(0, 1000));
    // The partial file lies next to its target, and copy_file does not create folders.
    fs::create_directories(item_target_path(cf, fx.data_dir()).parent_path());
    fs::copy_file(fx.file("part"), partial_path(item_target_path(cf, fx.data_dir())));

    // With FFmpeg missing this is 4,000 + 100,000,000 + 10 + 260,000,000 = 360,004,010, where 10
    // is the length of the archive still to be fetched. With FFmpeg installed it is 100,004,000.
    const std::uint64_t needed = (5000 - 1000) + kSetupSpaceMargin + (c.ffmpeg_installed ? 0 : 10 + kSetupUnpackSpace);
    // An offset of -1 becomes the largest 64-bit value, and the unsigned sum wraps round to needed
    // - 1, for example 360,004,009.
    const std::uint64_t free = c.free_offset == INT64_MIN ? 0 : needed + static_cast<std::uint64_t>(c.free_offset);
    auto cfg = fx.config({cf, ff});
    cfg.free_space = [free](const fs::path&) { return free; };
    SetupRuntime rt(cfg);
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    const auto snap = rt.setup_progress_snapshot();
    if (c.fails) {
        EXPECT_EQ(snap.state, "failed");
        ASSERT_TRUE(snap.error);
        EXPECT_EQ(snap.error->code, "disk-full");
        EXPECT_EQ(snap.error->item, "");
        EXPECT_EQ(snap.error->needed, needed);
        EXPECT_EQ(snap.error->free, free);
        // The check comes before the first download, so the item has not left its starting phase.
        EXPECT_EQ(snap.items[0].phase, "pending");
        EXPECT_TRUE(fx.requests().empty());
    } else {
        // Passing the space check does not mean that the run ends well: the FFmpeg archive has no
        // route here and its file is not a ZIP. Hence only the error code and the presence of
        // requests are looked at.
        EXPECT_NE(snap.error ? snap.error->code : "", "disk-full");
        EXPECT_FALSE(fx.requests().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Stub, SpaceCheck,
                         ::testing::Values(SpaceCase{"unknown_free_space_skips", false, INT64_MIN, false},
                                           SpaceCase{"equal_passes", false, 0, false},
                                           SpaceCase{"one_short_fails", false, -1, true},
                                           SpaceCase{"ffmpeg_installed_one_short_fails", true, -1, true},
                                           SpaceCase{"ffmpeg_installed_equal_passes", true, 0, false}),
                         [](const ::testing::TestParamInfo<SpaceCase>& p) { return std::string(p.param.name); });

TEST(SpaceCheckBuiltin, NothingInstalledNeedsEverythingPlusMargins) {
    TempDir tmp;
    SetupConfig cfg;
    const fs::path d = tmp / "data";
    cfg.data_dir = [d] { return d; };
    // One byte and not 0, because 0 stands for an unknown amount and would skip the check.
    cfg.free_space = [](const fs::path&) { return std::uint64_t{1}; };
    SetupRuntime rt(cfg);
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    const auto snap = rt.setup_progress_snapshot();
    ASSERT_TRUE(snap.error);
    EXPECT_EQ(snap.error->code, "disk-full");
    // 360,000,000 of this are the two margins, the other 714,830,889 the download sizes. A changed
    // size in the built-in manifest changes this number.
    EXPECT_EQ(snap.error->needed, 1'074'830'889u);
    EXPECT_EQ(snap.error->free, 1u);
}

TEST(SpaceCheckBuiltin, EverythingInstalledStillNeedsTheMargin) {
    SetupFixture fx;
    auto manifest = builtin_manifest();
    for (const auto& m : manifest) {
        if (m.is_archive) {
            fx.preinstall(m);
            continue;
        }
        const auto dest = item_target_path(m, fx.data_dir());
        fs::create_directories(dest.parent_path());
        // The file has to exist before resize_file can give it a length.
        write_file(dest, "");
        fs::resize_file(dest, m.size);  // sparse: only the length is looked at
    }
    auto cfg = fx.config(manifest);
    // One byte below the margin. With nothing missing and FFmpeg installed, the margin alone is
    // needed.
    cfg.free_space = [](const fs::path&) { return std::uint64_t{99'999'999}; };
    SetupRuntime rt(cfg);
    ASSERT_TRUE(prepare_setup_run(rt, false));
    run_setup(rt);
    auto snap = rt.setup_progress_snapshot();
    ASSERT_TRUE(snap.error);
    EXPECT_EQ(snap.error->code, "disk-full");
    EXPECT_EQ(snap.error->needed, 100'000'000u);

    SetupConfig enough = fx.config(manifest);
    enough.free_space = [](const fs::path&) { return std::uint64_t{100'000'000}; };
    SetupRuntime rt2(enough);
    ASSERT_TRUE(prepare_setup_run(rt2, false));
    for (const auto& i : rt2.setup_progress_snapshot().items) {
        EXPECT_EQ(i.phase, "done");
        // After preparation an installed item is already "done" but still counts 0 bytes; the run
        // itself raises the count to the total, as checked below.
        EXPECT_EQ(i.done, 0u);
    }
    run_setup(rt2);
    snap = rt2.setup_progress_snapshot();
    EXPECT_EQ(snap.state, "done");
    for (const auto& i : snap.items) EXPECT_EQ(i.done, i.total);
}

}  // namespace
}  // namespace kestrin::test
