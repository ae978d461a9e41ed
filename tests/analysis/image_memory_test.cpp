// Pixel memory shared by every image analysis of the process: concurrent analyses of large
// pictures take turns instead of all holding their pictures at once, and a wait that lasts too
// long ends in a clear error.

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "analysis/image/decode.hpp"
#include "base/app_error.hpp"
#include "base/json.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A flat 8000 x 8000 PNG: 192 MB of pixels from a file of a few hundred kilobytes.
constexpr int kSide = 8000;
constexpr std::uint64_t kPicture = std::uint64_t{kSide} * kSide * 3;

fs::path flat_png(const TempDir& dir) {
    const fs::path p = dir / "large.png";
    auto r = test::run_python_script("analysis/image_fixtures.py", {"flat", p.string(), std::to_string(kSide), std::to_string(kSide)});
    EXPECT_EQ(r.status, 0) << r.err;
    return p;
}

// Twelve analyze_image calls at once in one process. Decoded all together they would need 12
// pictures; within the shared memory only two fit at a time.
TEST(ImageMemory, ConcurrentAnalysesOfLargePicturesTakeTurns) {
    TempDir data, files;
    const fs::path models = data / "eu.kestrin.app" / "models" / "image-check";
    fs::create_directories(models);
    fs::copy_file(test::test_model("const_cf=1"), models / "cf.int8.onnx");
    fs::copy_file(test::test_model("const_ruvo=0,0"), models / "vav.int8.onnx");
    const fs::path png = flat_png(files);
    const std::vector<std::string> env{"XDG_DATA_HOME=" + data.path().string()};

    Json scan = Json::object();
    scan["filePath"] = png.string();
    auto recorded = test::run_process({test::kestrin_call_path(), "scan_file", json::dump(scan)}, env);
    ASSERT_EQ(recorded.status, 0) << recorded.out << recorded.err;
    const auto id = Json::parse(recorded.out)["id"].get<std::int64_t>();

    constexpr int kCalls = 12;
    std::string lines;
    for (int i = 0; i < kCalls; ++i) lines += "analyze_image {\"entryId\":" + std::to_string(id) + "}\n";
    auto session = test::run_process({test::kestrin_call_path(), "--session"}, env, lines);
    ASSERT_EQ(session.status, 0) << session.err;

    std::set<std::int64_t> answered;
    for (std::size_t at = 0, nl; (nl = session.out.find('\n', at)) != std::string::npos; at = nl + 1) {
        const Json reply = Json::parse(session.out.substr(at, nl - at));
        EXPECT_EQ(reply["ok"], true) << json::dump(reply);
        EXPECT_EQ(reply["value"]["modelName"], "Kestrin image check");
        answered.insert(reply["seq"].get<std::int64_t>());
    }
    EXPECT_EQ(answered.size(), static_cast<std::size_t>(kCalls));
    // Two pictures and the process itself fit well under five; twelve pictures do not.
    EXPECT_LT(session.peak_rss_bytes, 5 * kPicture) << "peak " << (session.peak_rss_bytes >> 20) << " MiB";
}

// The accounting of a lease: a decode keeps only its picture, a failed decode keeps nothing, and
// a decode that finds the pool full waits up to the limit and then fails with the wait's text.
TEST(ImageMemory, LeasesHoldTheirPicturesAndAWaitHasALimit) {
    TempDir dir;
    auto r = test::run_python(
        "import sys\nfrom PIL import Image\nimg = Image.new('RGB', (90, 70), (10, 200, 30))\n"
        "img.save(sys.argv[1] + '/p.png'); img.save(sys.argv[1] + '/p.jpg', quality=90)\n"
        "open(sys.argv[1] + '/cut.png', 'wb').write(open(sys.argv[1] + '/p.png', 'rb').read()[:60])\n",
        {dir.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::uint64_t picture = 90 * 70 * 3;
    ASSERT_EQ(image_memory_in_use(), 0u);
    set_image_memory_wait_limit(std::chrono::milliseconds(300));

    for (const char* name : {"p.png", "p.jpg"}) {
        SCOPED_TRACE(name);
        {
            ImageMemoryLease lease;
            const RgbImage img = load_rgb_image(dir / name, &lease);
            EXPECT_EQ(img.pixels.size(), picture);
            EXPECT_EQ(lease.held(), picture);
            EXPECT_EQ(image_memory_in_use(), picture);
        }
        EXPECT_EQ(image_memory_in_use(), 0u);

        ImageMemoryLease others;
        ASSERT_TRUE(others.take(kImageMemoryPool));
        ImageMemoryLease lease;
        EXPECT_EQ(test::error_text<AppError>([&] { load_rgb_image(dir / name, &lease); }),
                  std::string("analysis failed: ") + kImageMemoryWaitText);
        EXPECT_EQ(lease.held(), 0u);
        EXPECT_EQ(image_memory_in_use(), kImageMemoryPool);
        others.give_back(kImageMemoryPool);
        EXPECT_EQ(image_memory_in_use(), 0u);
    }
    {
        ImageMemoryLease lease;
        EXPECT_EQ(test::error_text<AppError>([&] { load_rgb_image(dir / "cut.png", &lease); }).rfind("internal error: image decode: ", 0),
                  0u);
        EXPECT_EQ(lease.held(), 0u);
    }
    EXPECT_EQ(image_memory_in_use(), 0u);
    set_image_memory_wait_limit(kImageMemoryDefaultWait);
}

}  // namespace
}  // namespace kestrin
