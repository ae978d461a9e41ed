// Score combination, verdict thresholds, softmax, normalisation and the image result.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "analysis/image/image_analysis.hpp"

namespace kestrin {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(VerdictTest, ThresholdBoundaries) {
    const std::pair<float, Verdict> cases[] = {
        {1.0f, Verdict::LikelyAi},        {0.75f, Verdict::LikelyAi},
        {0.7499999f, Verdict::LeansAi},   {0.6f, Verdict::LeansAi},
        {std::nextafter(0.6f, 0.0f), Verdict::Inconclusive},
        {0.4f, Verdict::Inconclusive},    {std::nextafter(0.4f, 0.0f), Verdict::LeansAuthentic},
        {0.25f, Verdict::LeansAuthentic}, {0.2499999f, Verdict::LikelyAuthentic},
        {0.0f, Verdict::LikelyAuthentic}, {kNaN, Verdict::LikelyAuthentic},
    };
    for (auto [score, want] : cases) EXPECT_EQ(verdict_from_score(score), want) << score;
}

TEST(ImageScoreTest, TheLargerScoreWinsAndNanGivesWay) {
    struct Case {
        float cf, ruvo, want;
    };
    const Case cases[] = {{0.2f, 0.8f, 0.8f}, {0.8f, 0.2f, 0.8f}, {kNaN, 0.3f, 0.3f}, {0.3f, kNaN, 0.3f}, {0.5f, 0.5f, 0.5f}};
    for (const auto& c : cases) EXPECT_EQ(combine_image_scores(c.cf, c.ruvo), c.want) << c.cf << " " << c.ruvo;
    // NaN is unequal even to itself, so this case needs isnan and can't sit in the table above.
    EXPECT_TRUE(std::isnan(combine_image_scores(kNaN, kNaN)));

    // A start 25 ms in the past gives inference_ms a known lower bound without sleeping.
    const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds(25);
    const AnalysisResult r = image_analysis_result({0.2f, 0.8f}, start);
    EXPECT_EQ(r.model_name, "Kestrin image check");
    EXPECT_EQ(r.model_version, "community-forensics-vit + swinv2 detector (int8), AI score = max");
    EXPECT_EQ(r.ai_probability, 0.8f);
    // Kept as a subtraction because 1.0f - 0.8f is about 0.19999999, not the float 0.2f, and the
    // comparison is exact.
    EXPECT_EQ(r.authentic_probability, 1.0f - 0.8f);
    EXPECT_EQ(r.verdict, Verdict::LikelyAi);
    EXPECT_GE(r.inference_ms, 25u);
    EXPECT_FALSE(r.note.has_value());
    EXPECT_TRUE(std::holds_alternative<ImageMetadata>(r.metadata));

    const AnalysisResult both_nan = image_analysis_result({kNaN, kNaN}, start);
    EXPECT_TRUE(std::isnan(both_nan.ai_probability));
    EXPECT_EQ(both_nan.verdict, Verdict::LikelyAuthentic);
    EXPECT_EQ(image_analysis_result({kNaN, 0.3f}, start).verdict, Verdict::LeansAuthentic);
}

TEST(SoftmaxTest, SkipsNanForTheMaximumAndKeepsLength) {
    EXPECT_TRUE(softmax({}).empty());
    const auto p = softmax({2.0f, 0.0f});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p[0], 1.0f / (1.0f + std::exp(-2.0f)));
    // exp(1000) overflows a float, so exact 1 and 0 come out only if the maximum is subtracted
    // first: exp(0) = 1 and exp(-1000) = 0.
    const auto big = softmax({1000.0f, 0.0f});
    EXPECT_EQ(big[0], 1.0f);
    EXPECT_EQ(big[1], 0.0f);
    const auto with_nan = softmax({kNaN, 1.0f});
    EXPECT_TRUE(std::isnan(with_nan[0]));
}

TEST(NormaliseTest, ChannelPlanesWithClipConstants) {
    // The pixels are interleaved, (255,0,128) then (10,20,30), and the tensor is planar: value =
    // channel * 2 + pixel, so pixel 1's blue lands at index 5.
    RgbImage px{2, 1, {255, 0, 128, 10, 20, 30}};
    const auto t = to_nchw_tensor(px, kClipMean, kClipStd);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], (255.0f / 255.0f - 0.48145466f) / 0.26862954f);
    EXPECT_NEAR(t[0], 1.93034, 1e-5);
    EXPECT_EQ(t[1], (10.0f / 255.0f - 0.48145466f) / 0.26862954f);  // red plane, second pixel
    EXPECT_EQ(t[2], (0.0f / 255.0f - 0.4578275f) / 0.26130258f);    // green plane
    EXPECT_EQ(t[5], (30.0f / 255.0f - 0.40821073f) / 0.27577711f);  // blue plane
}

TEST(ClipCropTest, ShorterSideBecomes440) {
    // The longer side is cut down, not rounded: 5000 * 440 / 17 is 129411.76 and gives 129411.
    // Smaller images are enlarged, even 1x1.
    const std::pair<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>> cases[] = {
        {{1000, 500}, {880, 440}}, {{300, 300}, {440, 440}}, {{333, 1000}, {440, 1321}},
        {{5000, 17}, {129411, 440}}, {{1, 1}, {440, 440}},
    };
    for (auto [in, want] : cases) EXPECT_EQ(clip_resize_size(in.first, in.second), want) << in.first << "x" << in.second;
}

}  // namespace
}  // namespace kestrin
