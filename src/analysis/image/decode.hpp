#pragma once
// Image decoding shared by the analysis and the file previews.
//
// The format is recognised from the content only. Every decoder reads the header first and
// checks the dimensions and the memory the decode needs against the caller's limits before it
// allocates any pixel memory, so a header that declares a huge picture fails cleanly. The
// result is always 8-bit RGB, converted by one set of rules for every format: alpha is dropped
// without blending, grey is copied into all three channels, 16-bit samples are scaled to
// 0..255 (v * 255 / 65535, rounded) and float samples are clamped to 0..1, multiplied by 255
// and rounded. No orientation tag is applied and no colour profile is converted. Animated
// formats give their first frame.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin {

// Width x height pixels, rows from the top, each pixel red, green, blue.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes
};

enum class ImageFormat { Unknown, Jpeg, Png, Gif, Webp, Tiff, Bmp, OpenExr };

// Recognises the format from the leading bytes.
ImageFormat sniff_image_format(std::span<const std::uint8_t> bytes);

// The analysers' allocation limit for one decode: 512 MiB.
inline constexpr std::uint64_t kImageDecodeBudget = 536870912;

struct DecodeLimits {
    std::uint64_t max_bytes = kImageDecodeBudget;  // all pixel memory one decode may take
    std::uint32_t max_width = 0;                   // 0: no limit of its own
    std::uint32_t max_height = 0;                  // 0: no limit of its own
};

// A decode failure; what() is the decoder's message without any prefix.
class ImageDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes any supported format to RGB. Throws ImageDecodeError.
RgbImage decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// The dedicated JPEG path: three-component and 8-bit grey JPEGs only (nothing for CMYK,
// other precisions or broken data). Never throws. Keeps the analysers' allocation limit.
std::optional<RgbImage> decode_jpeg_rgb(std::span<const std::uint8_t> bytes);

// Reads a whole file and decodes it: JPEG data goes to decode_jpeg_rgb first, then to the
// general decoder. Throws AppError: Io when the file cannot be read, Internal with
// "image decode: " and the decoder's message when it cannot be decoded.
RgbImage load_rgb_image(const std::filesystem::path& path);
// The decoding half of load_rgb_image, over bytes already read.
RgbImage decode_rgb_image(std::span<const std::uint8_t> bytes);

// Reads a whole regular file (a FIFO or device is FileNotFound, never waited on); throws
// AppError Io when it cannot be read.
std::vector<std::uint8_t> read_image_file(const std::filesystem::path& path);

}  // namespace kestrin
