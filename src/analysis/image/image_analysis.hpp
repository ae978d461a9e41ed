#pragma once
// Preparing a picture for the two image detectors, and turning their scores into a result.

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/image/decode.hpp"
#include "audit/db/records.hpp"

namespace kestrin {

using ChannelConstants = std::array<float, 3>;  // red, green, blue

inline constexpr ChannelConstants kClipMean{0.48145466f, 0.4578275f, 0.40821073f};
inline constexpr ChannelConstants kClipStd{0.26862954f, 0.26130258f, 0.27577711f};
inline constexpr ChannelConstants kImageNetMean{0.485f, 0.456f, 0.406f};
inline constexpr ChannelConstants kImageNetStd{0.229f, 0.224f, 0.225f};

inline constexpr const char* kImageModelName = "Kestrin image check";
inline constexpr const char* kImageModelVersion = "community-forensics-vit + swinv2 detector (int8), AI score = max";

// The shorter side resized to 440 (the longer keeps the aspect ratio, rounded down), then the
// centre 384 x 384 crop, normalised with the CLIP constants: [1, 3, 384, 384].
std::vector<float> preprocess_clip_crop(const RgbImage& picture);

// The size preprocess_clip_crop resizes a width x height picture to.
std::pair<std::uint32_t, std::uint32_t> clip_resize_size(std::uint32_t width, std::uint32_t height);

// [1, 3, H, W] row-major, (p / 255 - mean[c]) / std[c] in 32-bit arithmetic.
std::vector<float> to_nchw_tensor(const RgbImage& picture, const ChannelConstants& mean, const ChannelConstants& std);

// 32-bit softmax; the maximum skips NaN values. Empty in, empty out.
std::vector<float> softmax(const std::vector<float>& values);

// The larger score, a NaN cf score giving way to the ruvo score.
float combine_image_scores(float cf, float ruvo);

// The image result for a pair of scores; inferenceMs counts from `start`.
AnalysisResult image_analysis_result(std::pair<float, float> scores, std::chrono::steady_clock::time_point start);

// Whole milliseconds since `start`.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace kestrin
