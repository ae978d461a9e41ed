#include "analysis/image/decode.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/image/decoders.hpp"
#include "lib/app_error.hpp"
#include "platform/files.hpp"

namespace kestrin {

namespace image_detail {

void fail(const std::string& message) { throw ImageDecodeError(message); }

void Budget::check_dimensions(std::uint64_t width, std::uint64_t height) const {
    if (width == 0 || height == 0) fail("image has a zero width or height");
    if (limits_.max_width != 0 && width > limits_.max_width)
        fail("image width " + std::to_string(width) + " exceeds the limit of " + std::to_string(limits_.max_width));
    if (limits_.max_height != 0 && height > limits_.max_height)
        fail("image height " + std::to_string(height) + " exceeds the limit of " +
             std::to_string(limits_.max_height));
}

void Budget::reserve_pixels(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel) {
    check_dimensions(width, height);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    if (width > max / height || width * height > max / bytes_per_pixel)
        fail("image of " + std::to_string(width) + "x" + std::to_string(height) + " exceeds the memory limit");
    const std::uint64_t bytes = width * height * bytes_per_pixel;
    if (bytes > remaining())
        fail("image of " + std::to_string(width) + "x" + std::to_string(height) + " needs " + std::to_string(bytes) +
             " bytes, over the memory limit of " + std::to_string(limits_.max_bytes));
    used_ += bytes;
}

void Budget::reserve(std::uint64_t bytes) {
    if (bytes > remaining()) fail("decoding needs more than the memory limit of " + std::to_string(limits_.max_bytes) + " bytes");
    used_ += bytes;
}

RgbImage make_rgb(std::uint32_t width, std::uint32_t height) {
    RgbImage img;
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    return img;
}

std::uint8_t scale_float(float v) {
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace image_detail

using namespace image_detail;

ImageFormat sniff_image_format(std::span<const std::uint8_t> b) {
    auto starts = [&](std::initializer_list<int> magic, std::size_t at = 0) {
        if (b.size() < at + magic.size()) return false;
        std::size_t i = at;
        for (int m : magic)
            if (b[i++] != static_cast<std::uint8_t>(m)) return false;
        return true;
    };
    if (starts({0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::Png;
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) return ImageFormat::Gif;
    if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) return ImageFormat::Webp;
    if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A}) || starts({'I', 'I', 0x2B, 0x00}) ||
        starts({'M', 'M', 0x00, 0x2B}))
        return ImageFormat::Tiff;
    if (starts({0x76, 0x2F, 0x31, 0x01})) return ImageFormat::OpenExr;
    if (starts({'B', 'M'}) && b.size() >= 26) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

RgbImage decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
    Budget budget(limits);
    switch (sniff_image_format(bytes)) {
        case ImageFormat::Jpeg: return decode_jpeg(bytes, budget, false);
        case ImageFormat::Png: return decode_png(bytes, budget);
        case ImageFormat::Gif: return decode_gif(bytes, budget);
        case ImageFormat::Webp: return decode_webp(bytes, budget);
        case ImageFormat::Tiff: return decode_tiff(bytes, budget);
        case ImageFormat::Bmp: return decode_bmp(bytes, budget);
        case ImageFormat::OpenExr: return decode_exr(bytes, budget);
        case ImageFormat::Unknown: break;
    }
    fail("the image format could not be determined");
}

std::optional<RgbImage> decode_jpeg_rgb(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    try {
        Budget budget{DecodeLimits{}};
        return decode_jpeg(bytes, budget, true);
    } catch (const ImageDecodeError&) {
        return std::nullopt;
    }
}

std::vector<std::uint8_t> read_image_file(const std::filesystem::path& path) {
    // Non-blocking open so a FIFO cannot stall us; only regular files are read.
    const platform::OpenedFile f = platform::open_regular_nonblocking(path);
    if (f.error != 0) throw AppError::from_errno(f.error);
    if (S_ISDIR(f.st.st_mode)) throw AppError::from_errno(EISDIR);
    if (!f.fd) throw AppError::file_not_found(path.string());
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(f.st.st_size));
    std::uint8_t buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(f.fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw AppError::from_errno(errno);
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    return data;
}

RgbImage load_rgb_image(const std::filesystem::path& path) { return decode_rgb_image(read_image_file(path)); }

RgbImage decode_rgb_image(std::span<const std::uint8_t> bytes) {
    if (auto jpeg = decode_jpeg_rgb(bytes)) return std::move(*jpeg);
    try {
        return decode_image(bytes);
    } catch (const ImageDecodeError& e) {
        throw AppError::internal(std::string("image decode: ") + e.what());
    }
}

}  // namespace kestrin
