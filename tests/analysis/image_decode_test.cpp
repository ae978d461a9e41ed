// Image decoding: every format against what Pillow (or our own rule) says the pixels are,
// content sniffing, the memory limit checked before allocating, and the file reading rules.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ImfRgbaFile.h>

#include <cstring>

#include "analysis/image/decode.hpp"
#include "base/app_error.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

using test::TempDir;

// The conversion to unsigned matters for bytes above 127: a char holding 0xFF becomes 255 here, as
// the decoders and the comparisons need.
std::vector<std::uint8_t> bytes_of(const std::filesystem::path& p) {
    const std::string s = test::read_file(p);
    return {s.begin(), s.end()};
}

// The right answer for one fixture, read from the ".expect" file next to it.
struct Expected {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
};

// Layout: width and height as 4-byte numbers, then the RGB bytes. For the 37 x 23 picture that is
// 8 + 37 * 23 * 3 = 2561 bytes. memcpy takes the numbers in the machine's own byte order, and the
// file must hold at least 8 bytes, as no length is checked.
Expected expected_of(const std::filesystem::path& p) {
    const auto b = bytes_of(p);
    Expected e;
    std::memcpy(&e.w, b.data(), 4);
    std::memcpy(&e.h, b.data() + 4, 4);
    e.rgb.assign(b.begin() + 8, b.end());
    return e;
}

// Runs the fixture script once for the whole suite rather than for each test. The folder is
// shared, so tests that create files of their own use a separate TempDir.
class ImageDecodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        // Both script modes write into the same folder, so fixture() finds normal and oversized
        // pictures alike.
        for (const char* kind : {"decode", "huge"}) {
            auto r = test::run_python_script("analysis/image_fixtures.py", {kind, dir_->path().string()});
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }
    // Called after the suite's last test; fixture() must not be used from then on, because dir_ is
    // null.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::filesystem::path fixture(const std::string& name) { return dir_->path() / name; }
    static TempDir* dir_;
};
TempDir* ImageDecodeTest::dir_ = nullptr;

// One row of the format table; the file name also leads to the expected pixels, by adding
// ".expect".
struct FormatCase {
    const char* file;
    ImageFormat format;
    int tolerance;  // largest allowed difference per byte
};

TEST_F(ImageDecodeTest, EveryFormatDecodesToTheExpectedPixels) {
    // Only the CMYK JPEG may differ, by up to 2 per byte; all other rows must match exactly. The
    // last row is a PNG with a .jpg name: the content must decide the format, not the extension.
    const FormatCase cases[] = {
        {"rgb.jpg", ImageFormat::Jpeg, 0},          {"progressive.jpg", ImageFormat::Jpeg, 0},
        {"grey.jpg", ImageFormat::Jpeg, 0},         {"cmyk.jpg", ImageFormat::Jpeg, 2},
        {"rgb.png", ImageFormat::Png, 0},           {"rgba.png", ImageFormat::Png, 0},
        {"palette.png", ImageFormat::Png, 0},       {"grey.png", ImageFormat::Png, 0},
        {"grey16.png", ImageFormat::Png, 0},        {"interlaced.png", ImageFormat::Png, 0},
        {"rgb.gif", ImageFormat::Gif, 0},           {"rgb.tiff", ImageFormat::Tiff, 0},
        {"lzw.tiff", ImageFormat::Tiff, 0},         {"rgba.tiff", ImageFormat::Tiff, 0},
        {"grey.tiff", ImageFormat::Tiff, 0},        {"rgb24.bmp", ImageFormat::Bmp, 0},
        {"palette8.bmp", ImageFormat::Bmp, 0},      {"mono1.bmp", ImageFormat::Bmp, 0},
        {"bitfields565.bmp", ImageFormat::Bmp, 0},  {"topdown32.bmp", ImageFormat::Bmp, 0},
        {"rle8.bmp", ImageFormat::Bmp, 0},          {"lossless.webp", ImageFormat::Webp, 0},
        {"lossy.webp", ImageFormat::Webp, 0},       {"png-named.jpg", ImageFormat::Png, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto data = bytes_of(fixture(c.file));
        EXPECT_EQ(sniff_image_format(data), c.format);
        const Expected want = expected_of(fixture(std::string(c.file) + ".expect"));
        const RgbImage got = load_rgb_image(fixture(c.file));
        ASSERT_EQ(got.width, want.w);
        ASSERT_EQ(got.height, want.h);
        // Must stop the test on a mismatch, since the loop below indexes both buffers with one
        // counter.
        ASSERT_EQ(got.pixels.size(), want.rgb.size());
        // Keeps the largest difference, so a bad picture gives one failure instead of one per
        // byte. A byte of 200 against an expected 198 makes worst 2: accepted for cmyk.jpg, a
        // failure for any other file.
        int worst = 0;
        for (std::size_t i = 0; i < got.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(got.pixels[i]) - int(want.rgb[i])));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(ImageDecodeTest, JpegPathTakesRgbAndGreyButLeavesCmykToTheGeneralDecoder) {
    EXPECT_TRUE(decode_jpeg_rgb(bytes_of(fixture("rgb.jpg"))).has_value());
    const auto grey = decode_jpeg_rgb(bytes_of(fixture("grey.jpg")));
    ASSERT_TRUE(grey.has_value());
    // Grey must come out as three equal channels, so the loop steps from pixel to pixel, 3 bytes
    // at a time.
    for (std::size_t i = 0; i < grey->pixels.size(); i += 3) {
        ASSERT_EQ(grey->pixels[i], grey->pixels[i + 1]);
        ASSERT_EQ(grey->pixels[i], grey->pixels[i + 2]);
    }
    // An empty result means "not handled here" and is no error; decode_image must then manage the
    // same bytes.
    EXPECT_FALSE(decode_jpeg_rgb(bytes_of(fixture("cmyk.jpg"))).has_value());
    EXPECT_NO_THROW(decode_image(bytes_of(fixture("cmyk.jpg"))));
}

// Each of these declares a picture far over the limit; the decode must fail before it
// allocates (the sanitizer build would report a failed or huge allocation otherwise).
TEST_F(ImageDecodeTest, OversizedHeadersFailBeforeAllocating) {
    for (const char* name : {"huge.jpg", "huge.png", "huge.gif", "huge.bmp", "huge.tiff", "huge.webp"}) {
        SCOPED_TRACE(name);
        try {
            load_rgb_image(fixture(name));
            // Reached only if no exception came; without it a successful decode would pass
            // unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), AppError::Kind::Internal);
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(e.detail().rfind("image decode: ", 0), 0u) << e.detail();
            EXPECT_NE(e.detail().find("memory limit"), std::string::npos) << e.detail();
        }
    }
    // The JPEG path answers an oversized header with an empty result, not with an exception.
    EXPECT_FALSE(decode_jpeg_rgb(bytes_of(fixture("huge.jpg"))).has_value());
}

TEST_F(ImageDecodeTest, BrokenUnknownAndZeroSizedDataAreDecodeErrors) {
    TempDir d;
    const auto jpeg = test::read_file(fixture("rgb.jpg"));
    // Half the file still starts like a JPEG, so the sniffing may succeed and the error come
    // later; only the common prefix is checked for it.
    test::write_file(d / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    // The two start bytes of a JPEG with nothing after them must not be enough to recognise the
    // format.
    test::write_file(d / "ffd8.bin", std::string("\xFF\xD8", 2));
    // The length 24 is needed because the text begins with zero bytes, where a plain C string
    // would end at once. The literal is split after \x18 because the f of "ftyp" would otherwise
    // be read as another hex digit.
    test::write_file(d / "heic.heic", std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24));
    test::write_file(d / "empty.png", "");
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {d / "cut.jpg", "image decode: "},
        {d / "ffd8.bin", "image decode: the image format could not be determined"},
        {d / "heic.heic", "image decode: the image format could not be determined"},
        {d / "empty.png", "image decode: the image format could not be determined"},
        {fixture("zero.bmp"), "image decode: "},
    };
    for (const auto& [path, prefix] : cases) {
        SCOPED_TRACE(path.string());
        try {
            load_rgb_image(path);
            ADD_FAILURE() << "decoded";
        } catch (const AppError& e) {
            // display() puts "internal error: " before the detail text, so the expected prefix is
            // joined from both.
            EXPECT_EQ(e.display().rfind(std::string("internal error: ") + prefix, 0), 0u) << e.display();
        }
    }
}

// Calls decode_image directly, where a refusal is an ImageDecodeError; load_rgb_image reports its
// refusals as AppError.
TEST_F(ImageDecodeTest, CallerLimitsRefuseLargerPictures) {
    const auto data = bytes_of(fixture("rgb.png"));  // 37 x 23
    // Each of these three limits is one short of the need: width 36 for 37, height 22 for 23, and
    // 2552 bytes for 37 * 23 * 3 = 2553.
    EXPECT_THROW(decode_image(data, DecodeLimits{kImageDecodeBudget, 36, 0}), ImageDecodeError);
    EXPECT_THROW(decode_image(data, DecodeLimits{kImageDecodeBudget, 0, 22}), ImageDecodeError);
    EXPECT_THROW(decode_image(data, DecodeLimits{37 * 23 * 3 - 1, 0, 0}), ImageDecodeError);
    // The limits are inclusive: a picture of exactly 37 x 23 passes.
    EXPECT_NO_THROW(decode_image(data, DecodeLimits{kImageDecodeBudget, 37, 23}));
    // The same refusal from the other decoders, so that a limit is not honoured for PNG alone.
    for (const char* name : {"rgb.jpg", "rgb.gif", "rgb.tiff", "rgb24.bmp", "lossless.webp"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(decode_image(bytes_of(fixture(name)), DecodeLimits{kImageDecodeBudget, 16, 16}), ImageDecodeError);
    }
}

TEST(ImageFileTest, MissingFoldersAndFifosAreRefusedWithoutWaiting) {
    TempDir d;
    try {
        load_rgb_image(d / "missing.png");
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), AppError::Kind::Io);
    }
    try {
        load_rgb_image(d.path());
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), AppError::Kind::Io);
    }
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here. A
    // loader that simply opened the path would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((d / "x.png").c_str(), 0600), 0);
    try {
        load_rgb_image(d / "x.png");
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), AppError::Kind::FileNotFound);
    }
}

// OpenEXR written by the library itself: half floats clamped to 0..1, scaled and rounded,
// and a data window whose origin is not 0,0.
TEST(ImageExrTest, HalfFloatsAreClampedScaledAndRounded) {
    TempDir d;
    const auto path = d / "pic.exr";
    // Both corners are inclusive: x runs from -2 to 1 and y from 5 to 6.
    const Imath::Box2i window(Imath::V2i(-2, 5), Imath::V2i(1, 6));  // 4 x 2
    {
        Imf::Header header(window, window);
        // The writer must be destroyed before the picture is loaded, since its destructor
        // completes the file; that is what the inner block is for.
        Imf::RgbaOutputFile out(path.c_str(), header, Imf::WRITE_RGBA);
        const float values[8][3] = {{0, 0.5f, 1}, {1.5f, -1, 0.25f}, {0.1f, 0.2f, 0.3f}, {1, 1, 1},
                                    {0, 0, 0},    {0.75f, 0.9f, 2},  {0.002f, 0.998f, 0.5f}, {65504.f, 0, 0}};
        std::vector<Imf::Rgba> px(8);
        for (int i = 0; i < 8; ++i) px[i] = Imf::Rgba(values[i][0], values[i][1], values[i][2], 1);
        // The library finds pixel (x, y) at base + x + 4 * y, so the base is shifted to make the
        // window's origin land on px[0]: 2 - 20 + (-2) + 4 * 5 = 0. The last pixel (1, 6) gives 2
        // - 20 + 1 + 24 = 7.
        out.setFrameBuffer(px.data() + 2 - 5 * 4, 1, 4);
        out.writePixels(2);
    }
    const RgbImage img = load_rgb_image(path);
    ASSERT_EQ(img.width, 4u);
    ASSERT_EQ(img.height, 2u);
    // Goes through half first, as the file does, because that can change the byte: 0.1 becomes
    // about 0.09998 as a half, and times 255 that is 25.49, so 25. The float itself would give
    // 25.5 and round to 26.
    auto scaled = [](float v) {
        const float h = static_cast<float>(half(v));
        return h <= 0 ? 0 : h >= 1 ? 255 : static_cast<int>(std::lround(h * 255.0f));
    };
    const float values[8][3] = {{0, 0.5f, 1}, {1.5f, -1, 0.25f}, {0.1f, 0.2f, 0.3f}, {1, 1, 1},
                                {0, 0, 0},    {0.75f, 0.9f, 2},  {0.002f, 0.998f, 0.5f}, {65504.f, 0, 0}};
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(img.pixels[3 * i + c], scaled(values[i][c])) << i << "," << c;
    // Fixed numbers that do not depend on the lambda above: 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(img.pixels[0], 0);
    EXPECT_EQ(img.pixels[1], 128);
    EXPECT_EQ(img.pixels[3], 255);  // 1.5 clamps
    EXPECT_EQ(img.pixels[4], 0);    // -1 clamps
}

TEST(ImageExrTest, OversizedDataWindowFailsBeforeTheLibraryReadsIt) {
    TempDir d;
    const auto path = d / "big.exr";
    {
        const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(3, 3));
        Imf::Header header(window, window);
        Imf::RgbaOutputFile out(path.c_str(), header, Imf::WRITE_RGB);
        std::vector<Imf::Rgba> px(16, Imf::Rgba(0.5f, 0.5f, 0.5f, 1));
        out.setFrameBuffer(px.data(), 1, 4);
        out.writePixels(4);
    }
    // Patch the dataWindow attribute to 70000 x 70000.
    std::string bytes = test::read_file(path);
    // The explicit length 17 keeps the inner and final zero bytes in the search text: 11 for the
    // name with its zero, 6 for the type.
    const auto at = bytes.find(std::string("dataWindow\0box2i\0", 17));
    ASSERT_NE(at, std::string::npos);
    // Skips the 17 bytes found and the 4-byte attribute size that stands before the value.
    const std::size_t value = at + 17 + 4;
    // The maximum corner is inclusive, so 69999 means 70000 pixels per side, or 14.7 GB as RGB.
    // The length of the file stays the same.
    const std::int32_t box[4] = {0, 0, 69999, 69999};
    std::memcpy(bytes.data() + value, box, sizeof box);
    test::write_file(path, bytes);
    try {
        load_rgb_image(path);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_NE(e.detail().find("image decode: "), std::string::npos);
        EXPECT_NE(e.detail().find("memory limit"), std::string::npos) << e.detail();
    }
}

}  // namespace
}  // namespace kestrin
