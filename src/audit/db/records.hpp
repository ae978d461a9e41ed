#pragma once
// Analysis records and verdicts: the JSON forms stored with log entries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.hpp"

namespace kestrin {

enum class Verdict { LikelyAi, LikelyAuthentic, Inconclusive, LeansAi, LeansAuthentic, PartialAi };

const char* verdict_wire_name(Verdict v);     // "likelyai"
const char* verdict_display_name(Verdict v);  // "LikelyAi"
std::optional<Verdict> verdict_from_wire(std::string_view s);  // exact wire names only
// The one score rule for images, audio and video; NaN gives LikelyAuthentic.
Verdict verdict_from_score(float score);

struct ImageMetadata {};
struct AudioMetadata {
    float duration_seconds = 0;
    float analyzed_seconds = 0;
    std::uint32_t windows_analyzed = 0;
    std::uint32_t sample_rate = 0;
};
struct VideoMetadata {
    float duration_seconds = 0;
    std::uint32_t frames_analyzed = 0;
    float frames_per_second_extracted = 0;
    std::vector<float> frame_scores;
};
using MediaMetadata = std::variant<ImageMetadata, AudioMetadata, VideoMetadata>;

struct AnalysisResult {
    std::string model_name;
    std::string model_version;
    float ai_probability = 0;
    float authentic_probability = 0;
    Verdict verdict = Verdict::Inconclusive;
    std::uint64_t inference_ms = 0;
    std::optional<std::string> note;
    MediaMetadata metadata = ImageMetadata{};
};

// A result from a model's AI score: the authentic probability is its complement and the verdict
// verdict_from_score's; the time, note and metadata are left at their defaults.
AnalysisResult scored_analysis_result(std::string model_name, std::string model_version, float ai_score);

Json analysis_result_to_json(const AnalysisResult& r);
std::string serialize_analysis_result(const AnalysisResult& r);  // compact
std::optional<AnalysisResult> analysis_result_from_json(const Json& v);
std::optional<AnalysisResult> parse_analysis_result(std::string_view text);

}  // namespace kestrin
