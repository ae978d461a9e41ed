#pragma once
// Internal to the image decoding layer: the per-format decoders and the memory budget they share.

#include <cstdint>
#include <span>
#include <string>

#include "analysis/image/decode.hpp"

namespace kestrin::image_detail {

// Counts the pixel memory of one decode against its limit, and against the shared pool when
// it has a lease. Every decoder reserves what it is about to allocate, before allocating it.
class Budget {
public:
    explicit Budget(const DecodeLimits& limits, ImageMemoryLease* lease = nullptr) : limits_(limits), lease_(lease) {}
    ~Budget();  // gives the lease back what was taken for this decode, except what is kept
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;
    // Leaves `bytes` of this decode's reservations with the lease (the returned picture).
    void keep(std::uint64_t bytes);
    // Refuses zero sides and sides over the limits.
    void check_dimensions(std::uint64_t width, std::uint64_t height) const;
    // width * height * bytes_per_pixel, checked for overflow and against what is left.
    void reserve_pixels(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel);
    void reserve(std::uint64_t bytes);
    std::uint64_t remaining() const { return limits_.max_bytes - used_; }
    const DecodeLimits& limits() const { return limits_; }

private:
    void take(std::uint64_t bytes);

    DecodeLimits limits_;
    ImageMemoryLease* lease_ = nullptr;
    std::uint64_t used_ = 0;
    std::uint64_t leased_ = 0;  // taken from the lease by this decode and not kept
};

[[noreturn]] void fail(const std::string& message);

// Output picture of width x height, memory already reserved.
RgbImage make_rgb(std::uint32_t width, std::uint32_t height);

// Float samples to 8 bits, by the rule in decode.hpp.
std::uint8_t scale_float(float v);

// The reduced decode of decode_image_for_target: the target in, the stored size out.
struct JpegReduction {
    const TargetSize* target = nullptr;
    std::uint32_t stored_width = 0;
    std::uint32_t stored_height = 0;
};

// rgb_and_grey_only: the dedicated path (RGB and 8-bit grey); otherwise CMYK too.
RgbImage decode_jpeg(std::span<const std::uint8_t> bytes, Budget& budget, bool rgb_and_grey_only,
                     JpegReduction* reduction = nullptr);
RgbImage decode_png(std::span<const std::uint8_t> bytes, Budget& budget);
RgbImage decode_gif(std::span<const std::uint8_t> bytes, Budget& budget);
RgbImage decode_webp(std::span<const std::uint8_t> bytes, Budget& budget);
RgbImage decode_tiff(std::span<const std::uint8_t> bytes, Budget& budget);
RgbImage decode_bmp(std::span<const std::uint8_t> bytes, Budget& budget);
RgbImage decode_exr(std::span<const std::uint8_t> bytes, Budget& budget);

}  // namespace kestrin::image_detail
