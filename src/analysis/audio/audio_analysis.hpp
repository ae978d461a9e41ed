#pragma once
// Audio analysis: at most the first 300 seconds of the file decoded by FFmpeg to 16 kHz mono and
// normalised, at most three evenly spaced 5-second windows scored by the audio detector, and
// the mean window score as the result. The length is that of the decoded samples, or, when the
// decode reaches 300 seconds, the probe's (the whole file decoded only when the probe has none).
//
// The decoded samples stay in the private work folder and are read from there in passes
// (sum, variance, then one window at a time), so memory holds one window, whatever the length.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/db/records.hpp"

namespace kestrin {

struct AudioAnalyzer;

inline constexpr std::uint32_t kAudioSampleRate = 16000;
inline constexpr float kAudioAnalyzedLimitSeconds = 300.0f;
inline constexpr std::size_t kAudioWindowSamples = 80000;
inline constexpr std::size_t kAudioMaxWindows = 3;
inline constexpr float kAudioVarianceGuard = 1e-7f;

inline constexpr const char* kAudioModelName = "deepfake-audio-detection";
inline constexpr const char* kAudioModelVersion = "kestrin/Deepfake-audio-detection-V2";
inline constexpr const char* kAudioShortNote = "Audio shorter than minimum window \u2014 padded with silence";

// The result for `path`, or AppError: Io (work folder, decoded file), the FFmpeg texts,
// "Audio file is too short to analyze.", and the model runner's errors. Writes one
// "[audio] logits=" line per window to standard error. With a fingerprint, the file is opened
// once and must have that SHA-256 before FFmpeg decodes it from the same open file
// (require_recorded_fingerprint).
AnalysisResult analyze_audio_file(const std::string& path, AudioAnalyzer& analyzer,
                                  std::optional<std::string_view> fingerprint = std::nullopt);

struct DecodedAudio {
    std::vector<float> samples;
    float duration_seconds = 0;
};
// Every decoded sample in memory (the analysis itself reads the decoded file in passes).
DecodedAudio load_audio_samples(const std::string& path);

// Raw little-endian 32-bit floats; trailing bytes that do not fill a sample are ignored.
std::vector<float> f32le_samples(std::span<const std::uint8_t> bytes);

// Where the windows of n analysed samples start: one window at 0 when n <= 80000, else
// min(n / 80000, 3) windows spaced by (n - 80000) / (count - 1) (0 when n < 160000).
struct WindowPlan {
    std::size_t count = 1;
    std::size_t stride = 0;
};
WindowPlan audio_window_plan(std::size_t n);

// The windows of `plan` over the normalised samples; for n <= 80000 the one window is padded
// with zeros to 80000 samples.
std::vector<std::vector<float>> audio_windows(std::span<const float> normalised, std::size_t stride, std::size_t count);

// The note for D decoded seconds and n analysed samples, if any.
std::optional<std::string> audio_note(float duration_seconds, float analyzed_seconds, std::size_t analyzed_samples);

// "m:ss" from 32-bit seconds.
std::string minutes_seconds(float seconds);

}  // namespace kestrin
