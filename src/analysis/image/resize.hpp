#pragma once
// Separable fixed-point bicubic resampling (cubic convolution, a = -0.5), horizontal pass
// first, an 8-bit intermediate picture, 22-bit fixed-point weights. When reducing, the filter
// widens with the scale, which antialiases. A side that keeps its length is reproduced exactly.

#include <cstdint>
#include <vector>

#include "analysis/image/decode.hpp"

namespace kestrin {

// The weights of one output position: the first contributing input and one weight per input
// from there on, in fixed point with 22 fractional bits (4194304 stands for 1.0).
struct AxisWeights {
    std::uint32_t first = 0;
    std::vector<std::int64_t> weights;
};

inline constexpr int kResizePrecisionBits = 22;

// The coefficients of one axis from n_in to n_out samples, in output order.
std::vector<AxisWeights> bicubic_weights(std::uint32_t n_in, std::uint32_t n_out);

// A new picture of exactly width x height; the input stays as it was. Throws AppError
// Internal ("image resize: ...") for a zero-sized input or target, or a result that would
// exceed the decoding memory limit.
RgbImage resize_rgb_bicubic(const RgbImage& src, std::uint32_t width, std::uint32_t height);

// The part [left, left + crop_width) x [top, top + crop_height) of resize_rgb_bicubic(src,
// width, height), byte for byte, without making the rest. The same errors, and Internal for a
// crop that does not lie within width x height.
RgbImage resize_rgb_bicubic_crop(const RgbImage& src, std::uint32_t width, std::uint32_t height, std::uint32_t left,
                                 std::uint32_t top, std::uint32_t crop_width, std::uint32_t crop_height);

// Where the processor has them, both passes use vector instructions with the same integer
// arithmetic; tests turn them off to check the plain loops against the same expectations.
void set_resize_vector_kernels(bool enabled);

}  // namespace kestrin
