/*
 * Turns a decoded picture into the float tensors that the detectors take, and a pair of scores
 * into one analysis result. For the CLIP crop, the resize size is computed first, then just the
 * centre of that size is resampled, and the bytes are normalised into three colour planes. On the
 * way back, the two scores are merged into one and the result is stamped with the time since the
 * caller's start point. The functions share no state, so they can be called from several threads.
 */
#include "analysis/image/image_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/image/resize.hpp"

namespace kestrin {

namespace {

constexpr std::uint32_t kClipShortSide = 440;
constexpr std::uint32_t kClipCrop = 384;

std::uint32_t scaled_side(std::uint32_t longer, std::uint32_t shorter) {
    // For 1920 x 1080 the longer side becomes 1920 * 440 / 1080 = 782.2, cut to 782. The clamp
    // keeps the conversion to 32 bits defined for extreme aspect ratios.
    double v = std::trunc(static_cast<double>(longer) * kClipShortSide / static_cast<double>(shorter));
    v = std::clamp(v, 0.0, 4294967295.0);
    return std::max(static_cast<std::uint32_t>(v), kClipShortSide);
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> clip_resize_size(std::uint32_t width, std::uint32_t height) {
    // A square picture takes the second return and becomes 440 x 440.
    if (width > height) return {scaled_side(width, height), kClipShortSide};
    return {kClipShortSide, scaled_side(height, width)};
}

std::vector<float> preprocess_clip_crop(const RgbImage& picture) {
    const auto [w, h] = clip_resize_size(picture.width, picture.height);
    // Both sides are at least 440, so subtracting 384 cannot wrap. For 782 x 440 the crop starts
    // at column (782 - 384) / 2 = 199 and row 28.
    const std::uint32_t left = std::min((w - kClipCrop) / 2, w), top = std::min((h - kClipCrop) / 2, h);
    const std::uint32_t cw = std::min(kClipCrop, w - left), ch = std::min(kClipCrop, h - top);
    // Only the crop is resized: the same bytes as cutting it from the whole resized picture.
    return to_nchw_tensor(resize_rgb_bicubic_crop(picture, w, h, left, top, cw, ch), kClipMean, kClipStd);
}

std::vector<float> to_nchw_tensor(const RgbImage& picture, const ChannelConstants& mean, const ChannelConstants& std) {
    // Each byte value maps to one float per channel, so a table gives the same bits.
    float table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 256; ++p) table[c][p] = (static_cast<float>(p) / 255.0f - mean[c]) / std[c];
    // The output holds all red values, then all green, then all blue. The picture must have width
    // * height * 3 bytes, as no size is checked here.
    const std::size_t plane = static_cast<std::size_t>(picture.width) * picture.height;
    std::vector<float> out(plane * 3, 0.0f);
    const std::uint8_t* px = picture.pixels.data();
    float* r = out.data();
    float* g = r + plane;
    float* b = g + plane;
    for (std::size_t i = 0; i < plane; ++i) {
        r[i] = table[0][px[3 * i]];
        g[i] = table[1][px[3 * i + 1]];
        b[i] = table[2][px[3 * i + 2]];
    }
    return out;
}

std::vector<float> softmax(const std::vector<float>& values) {
    float m = -std::numeric_limits<float>::infinity();
    for (float v : values)
        if (!std::isnan(v) && v > m) m = v;
    std::vector<float> e(values.size());
    float sum = 0.0f;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // With the maximum subtracted, exponents of finite values are at most 0 and exp cannot
        // overflow: {1, 3} gives 0.135 and 1, then 0.119 and 0.881. A NaN input still reaches the
        // sum and so makes all outputs NaN.
        e[i] = std::exp(values[i] - m);
        sum += e[i];
    }
    for (auto& v : e) v /= sum;
    return e;
}

float combine_image_scores(float cf, float ruvo) {
    if (std::isnan(cf)) return ruvo;
    // A NaN ruvo score fails the comparison, so cf is returned; the result is NaN only if both
    // are.
    return ruvo > cf ? ruvo : cf;
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
    const auto d = std::chrono::steady_clock::now() - start;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    // A start point later than now counts as zero instead of wrapping to a huge value.
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

AnalysisResult image_analysis_result(std::pair<float, float> scores, std::chrono::steady_clock::time_point start) {
    const float score = combine_image_scores(scores.first, scores.second);
    AnalysisResult r = scored_analysis_result(kImageModelName, kImageModelVersion, score);
    r.inference_ms = elapsed_ms(start);
    return r;
}

}  // namespace kestrin
