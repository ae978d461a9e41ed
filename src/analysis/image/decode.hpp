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

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Pixel memory shared by the image analyses of the whole process. A decode given a lease takes
// what it reserves from this pool as well as from its own limits. Before its first
// reservation (its picture) it waits while the pool has no room for it and some other lease
// holds memory; later reservations of the same lease are taken without waiting, so that no
// two leases wait on each other. What a decode reserves beyond its picture is given back when
// it ends; the picture stays counted until the lease ends, while the caller works on it.
inline constexpr std::uint64_t kImageMemoryPool = kImageDecodeBudget;

// How long a decode waits for room in the pool; then AppError AnalysisFailed with
// kImageMemoryWaitText.
inline constexpr std::chrono::minutes kImageMemoryDefaultWait{10};
inline constexpr const char* kImageMemoryWaitText =
    "Other image analyses are using the memory this picture needs; try again when they have finished.";
std::chrono::milliseconds image_memory_wait_limit();
void set_image_memory_wait_limit(std::chrono::milliseconds limit);

class ImageMemoryLease {
public:
    ImageMemoryLease() = default;
    ~ImageMemoryLease();  // gives back everything it holds
    ImageMemoryLease(const ImageMemoryLease&) = delete;
    ImageMemoryLease& operator=(const ImageMemoryLease&) = delete;

    // Takes bytes from the pool, waiting as described above when nothing is held yet. False
    // when the wait limit passed; every later take of this lease then fails at once.
    bool take(std::uint64_t bytes);
    void give_back(std::uint64_t bytes);
    std::uint64_t held() const { return held_; }
    bool timed_out() const { return timed_out_; }

private:
    std::uint64_t held_ = 0;
    bool timed_out_ = false;
};

// The pool's bytes held by all leases now (for tests).
std::uint64_t image_memory_in_use();

// A decode failure; what() is the decoder's message without any prefix.
class ImageDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes any supported format to RGB. Throws ImageDecodeError; with a lease, also AppError
// AnalysisFailed when the wait for the shared memory lasts too long.
RgbImage decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {},
                      ImageMemoryLease* lease = nullptr);

// A picture that is only resized to a small target: target(stored width, stored height) gives
// the size it will be resized to. A JPEG is decoded by libjpeg at the smallest of its n/8
// scales whose sides are both at least twice the target's (whole when no smaller one is);
// other formats are decoded whole. The limits apply to the stored size, as in decode_image.
using TargetSize = std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t, std::uint32_t)>;
struct ReducedImage {
    RgbImage picture;
    std::uint32_t stored_width = 0;
    std::uint32_t stored_height = 0;
};
ReducedImage decode_image_for_target(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     const TargetSize& target);

// The dedicated JPEG path: three-component and 8-bit grey JPEGs only (nothing for CMYK,
// other precisions or broken data). Never throws, except for the wait of a lease as above.
// Keeps the analysers' allocation limit.
std::optional<RgbImage> decode_jpeg_rgb(std::span<const std::uint8_t> bytes, ImageMemoryLease* lease = nullptr);

// Reads a whole file and decodes it: JPEG data goes to decode_jpeg_rgb first, then to the
// general decoder. Throws AppError: Io when the file cannot be read, Internal with
// "image decode: " and the decoder's message when it cannot be decoded, AnalysisFailed when
// the lease's wait lasts too long.
RgbImage load_rgb_image(const std::filesystem::path& path, ImageMemoryLease* lease = nullptr);
// The decoding half of load_rgb_image, over bytes already read.
RgbImage decode_rgb_image(std::span<const std::uint8_t> bytes, ImageMemoryLease* lease = nullptr);

// Reads a whole regular file (a FIFO or device is FileNotFound, never waited on); throws
// AppError Io when it cannot be read.
std::vector<std::uint8_t> read_image_file(const std::filesystem::path& path);

}  // namespace kestrin
