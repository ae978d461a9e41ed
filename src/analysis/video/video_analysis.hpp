#pragma once
// Video analysis through the two image detectors: up to 60 frames spread over the video, each
// scored like an image, the mean frame score as the result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/db/records.hpp"

namespace kestrin {

struct ImageAnalyzer;

inline constexpr float kVideoTargetFrames = 30.0f;
inline constexpr float kVideoMinInterval = 0.5f;
inline constexpr std::uint32_t kVideoMaxFrames = 60;
inline constexpr float kVideoLowScore = 0.3f;
inline constexpr const char* kVideoLowScoreNote =
    "Low score \u2014 single video frames often carry no trace of modern video generators (Sora, Runway, Kling), so "
    "treat this result with care.";

// Frames per second for a video of `duration` seconds: 30 over the length, at most 2 per second.
float video_frame_rate(float duration);

// The result for `path`, or AppError: the FFmpeg texts, Io (work folder, listing, a frame
// file), "No frames could be extracted from the video.", Internal "frame decode: ...", and
// the model runner's errors. With a fingerprint, the file is opened once and must have that
// SHA-256 before FFprobe and FFmpeg read it from the same open file (require_recorded_fingerprint).
AnalysisResult analyze_video_file(const std::string& path, ImageAnalyzer& analyzer,
                                  std::optional<std::string_view> fingerprint = std::nullopt);

// The result from frame scores (in frame order); inferenceMs is left 0.
AnalysisResult video_analysis_result(float duration, float fps, const std::vector<float>& frame_scores);

}  // namespace kestrin
