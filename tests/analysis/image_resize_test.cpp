// The fixed-point bicubic resize: its weights, and its bytes against Pillow's BICUBIC.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/image/resize.hpp"
#include "base/app_error.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

// Weights are integers in which 4194304 (2 to the power 22) stands for 1. first is the source
// index that the first weight applies to.
TEST(BicubicWeightsTest, KnownAxes) {
    const auto down = bicubic_weights(512, 256);
    ASSERT_EQ(down.size(), 256u);
    EXPECT_EQ(down[0].first, 0u);
    // At the edge, the reach of 4 around centre 1 is cut at index 0, which leaves 5 of 8 weights.
    // They add up to 4194303, one below the full sum, because they are rounded integers.
    EXPECT_EQ(down[0].weights, (std::vector<std::int64_t>{1947982, 1947982, 508932, -157945, -52648}));
    // Halving puts output 128 at source position 128.5 * 2 = 257. The bicubic reach of 2 is
    // doubled to 4, so the samples run from 253 to 260, eight in all.
    EXPECT_EQ(down[128].first, 253u);
    EXPECT_EQ(down[128].weights,
              (std::vector<std::int64_t>{-49152, -147456, 475136, 1818624, 1818624, 475136, -147456, -49152}));

    // When enlarging, the reach stays at 2 source pixels. Output 0 lies at about 0.29 and keeps
    // two weights, output 1 at about 0.87 and keeps three.
    const auto up = bicubic_weights(256, 440);
    EXPECT_EQ(up[0].first, 0u);
    EXPECT_EQ(up[0].weights, (std::vector<std::int64_t>{4521228, -326924}));
    EXPECT_EQ(up[1].first, 0u);
    EXPECT_EQ(up[1].weights, (std::vector<std::int64_t>{2854059, 1510514, -170269}));

    // An unchanged axis is an exact identity.
    for (const auto& w : bicubic_weights(7, 7)) {
        // Exactly one weight may be 1 and the others must be 0, whatever the number of weights in
        // the list.
        int at_one = 0, non_zero = 0;
        for (auto v : w.weights) {
            at_one += v == 4194304;
            non_zero += v != 0;
        }
        EXPECT_EQ(at_one, 1);
        EXPECT_EQ(non_zero, 1);
    }
}

// These files hold bare RGB bytes without a header; the size comes from the table in the test.
std::vector<std::uint8_t> load_raw(const std::filesystem::path& p) {
    const std::string s = test::read_file(p);
    return {s.begin(), s.end()};
}

TEST(BicubicResizeTest, MatchesPillowByteForByte) {
    struct Size {
        std::uint32_t W, H, w, h;
    };
    // Covers shrinking, enlarging, single rows and columns, and an unchanged size. 129411 / 100 is
    // an integer division and gives 1294.
    const Size sizes[] = {
        {1000, 500, 880, 440}, {300, 300, 440, 440}, {333, 1000, 440, 1321}, {640, 480, 256, 256},
        {37, 91, 256, 256},    {256, 256, 256, 256}, {5000, 17, 256, 256},   {1, 1, 256, 256},
        {1, 300, 440, 1},      {300, 1, 1, 440},     {97, 3, 1, 1},          {2, 2, 3, 5},
        {512, 512, 256, 256},  {256, 100, 440, 172}, {17, 5000, 440, 129411 / 100}, {64, 48, 64, 47},
    };
    // Builds one argument such as "1000,500,880,440;300,300,440,440". The position in this list is
    // the number in the names src_N.rgb and dst_N.rgb, so both loops must keep the same order.
    std::ostringstream spec;
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        spec << (i ? ";" : "") << sizes[i].W << "," << sizes[i].H << "," << sizes[i].w << "," << sizes[i].h;
    test::TempDir dir;
    auto r = test::run_python_script("analysis/image_fixtures.py", {"resize", dir.path().string(), spec.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const auto& s = sizes[i];
        SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H) + " -> " + std::to_string(s.w) + "x" +
                     std::to_string(s.h));
        RgbImage src{s.W, s.H, load_raw(dir / ("src_" + std::to_string(i) + ".rgb"))};
        // A copy taken before the call, to show that the resize leaves its source unchanged.
        const auto before = src.pixels;
        const RgbImage out = resize_rgb_bicubic(src, s.w, s.h);
        EXPECT_EQ(src.pixels, before);
        ASSERT_EQ(out.width, s.w);
        ASSERT_EQ(out.height, s.h);
        const auto want = load_raw(dir / ("dst_" + std::to_string(i) + ".rgb"));
        ASSERT_EQ(out.pixels.size(), want.size());
        std::size_t differing = 0;
        // Counts the wrong bytes, so a mismatch is reported once with its extent and not byte by
        // byte.
        for (std::size_t k = 0; k < want.size(); ++k) differing += out.pixels[k] != want[k];
        EXPECT_EQ(differing, 0u);
    }
}

// Both the vector passes and the plain loops, whole and cropped: every crop is the part of
// Pillow's whole resize, byte for byte.
TEST(BicubicResizeTest, PlainLoopsAndCropsMatchPillowToo) {
    struct Size {
        std::uint32_t W, H, w, h;
    };
    const Size sizes[] = {{1203, 803, 660, 440}, {803, 1203, 256, 256}, {5000, 17, 256, 256}, {2, 2, 3, 5},
                          {37, 91, 440, 1082},   {17, 33, 17, 33},     {1, 300, 440, 1},     {6000, 40, 659, 441}};
    std::ostringstream spec;
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        spec << (i ? ";" : "") << sizes[i].W << "," << sizes[i].H << "," << sizes[i].w << "," << sizes[i].h;
    test::TempDir dir;
    auto r = test::run_python_script("analysis/image_fixtures.py", {"resize", dir.path().string(), spec.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The kernel switch outlives this test, and a failed ASSERT returns early. The destructor
    // turns the vector passes on again on either way out.
    struct Restore {
        ~Restore() { set_resize_vector_kernels(true); }
    } restore;
    for (bool vector : {true, false}) {
        set_resize_vector_kernels(vector);
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            const auto& s = sizes[i];
            SCOPED_TRACE(std::string(vector ? "vector " : "plain ") + std::to_string(s.W) + "x" + std::to_string(s.H) +
                         " -> " + std::to_string(s.w) + "x" + std::to_string(s.h));
            const RgbImage src{s.W, s.H, load_raw(dir / ("src_" + std::to_string(i) + ".rgb"))};
            const auto want = load_raw(dir / ("dst_" + std::to_string(i) + ".rgb"));
            EXPECT_TRUE(resize_rgb_bicubic(src, s.w, s.h).pixels == want);
            // The centre, a corner, a single pixel and one whole row.
            struct Crop {
                std::uint32_t left, top, width, height;
            };
            // For a 660 x 440 target the first crop is 330 x 220 at (165, 110). Adding 1 before
            // halving keeps a side of 1 from becoming 0, as in the 440 x 1 case. The last crop
            // reaches exactly to the right and bottom edges.
            const Crop crops[] = {{s.w / 4, s.h / 4, (s.w + 1) / 2, (s.h + 1) / 2},
                                  {0, s.h - 1, s.w, 1},
                                  {s.w - 1, 0, 1, 1},
                                  {s.w / 3, s.h / 3, s.w - s.w / 3, s.h - s.h / 3}};
            for (const auto& c : crops) {
                SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " " + std::to_string(c.width) + "x" +
                             std::to_string(c.height));
                const RgbImage got = resize_rgb_bicubic_crop(src, s.w, s.h, c.left, c.top, c.width, c.height);
                ASSERT_EQ(got.width, c.width);
                ASSERT_EQ(got.height, c.height);
                std::vector<std::uint8_t> part;
                for (std::uint32_t y = c.top; y < c.top + c.height; ++y) {
                    // Start of the crop's row within the whole picture: for y = 110, width 660 and
                    // left 165 this is (110 * 660 + 165) * 3 = 218295.
                    const auto at = want.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(y) * s.w + c.left) * 3);
                    part.insert(part.end(), at, at + static_cast<std::ptrdiff_t>(c.width) * 3);
                }
                EXPECT_TRUE(got.pixels == part);
            }
        }
    }
    RgbImage small{4, 4, std::vector<std::uint8_t>(48, 9)};
    // 5 + 4 = 9 goes past the target width of 8; the next call asks for a crop of zero width.
    EXPECT_THROW(resize_rgb_bicubic_crop(small, 8, 8, 5, 0, 4, 8), AppError);
    EXPECT_THROW(resize_rgb_bicubic_crop(small, 8, 8, 0, 0, 0, 8), AppError);
}

// A flat colour shows a rounding error at once: with edge weights adding up to 4194303, 255 comes
// to 254.9999, which must round to 255 and not be cut to 254.
TEST(BicubicResizeTest, UniformColourStaysExactAndIdentityIsExact) {
    for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{255}, std::uint8_t{77}}) {
        RgbImage src{123, 45, std::vector<std::uint8_t>(123 * 45 * 3, v)};
        for (auto [w, h] : {std::pair{440u, 440u}, std::pair{256u, 256u}, std::pair{7u, 300u}}) {
            const auto out = resize_rgb_bicubic(src, w, h);
            for (auto b : out.pixels) ASSERT_EQ(b, v);
        }
    }
    RgbImage noise{31, 17, {}};
    // Repeatable noise: the product is shifted right by 24 and the cast keeps the low 8 bits, so i
    // = 1 gives 158 and i = 2 gives 316 - 256 = 60.
    for (std::size_t i = 0; i < 31 * 17 * 3; ++i) noise.pixels.push_back(static_cast<std::uint8_t>(i * 2654435761u >> 24));
    EXPECT_EQ(resize_rgb_bicubic(noise, 31, 17).pixels, noise.pixels);
}

TEST(BicubicResizeTest, ZeroSizesAndHugeTargetsAreRefused) {
    RgbImage src{4, 4, std::vector<std::uint8_t>(48, 9)};
    EXPECT_THROW(resize_rgb_bicubic(src, 0, 4), AppError);
    EXPECT_THROW(resize_rgb_bicubic(src, 4, 0), AppError);
    // An empty source has no pixels to sample, so it is refused like an empty target.
    EXPECT_THROW(resize_rgb_bicubic(RgbImage{}, 4, 4), AppError);
    try {
        // This target would need 400000 * 400000 * 3 bytes, 480 GB. It must end in the resize's
        // own error text, which the prefix check below confirms.
        resize_rgb_bicubic(src, 400000, 400000);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.display().rfind("internal error: image resize: ", 0), 0u) << e.display();
    }
}

}  // namespace
}  // namespace kestrin
