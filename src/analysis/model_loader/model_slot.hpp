#pragma once
// Model holders shared through the application state. Each slot has its model file path, its
// own lock and a session that is loaded on first use and then kept for the life of the
// process. A failed load leaves the slot empty, so the next call tries again.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/image/decode.hpp"
#include "analysis/model_loader/onnx_session.hpp"

namespace kestrin {

struct ModelSlot {
    explicit ModelSlot(std::filesystem::path p) : path(std::move(p)) {}
    const std::filesystem::path path;
    std::mutex mutex;                      // guards session, held across load and inference
    std::unique_ptr<OnnxSession> session;  // empty until the first successful load
};

// Model files under the data folder's `models` folder. Setup installs to the same paths.
inline constexpr const char* kCfModelRelPath = "image-check/cf.int8.onnx";
inline constexpr const char* kRuvoModelRelPath = "image-check/vav.int8.onnx";
inline constexpr const char* kAudioModelRelPath = "deepfake-audio-detection/model.onnx";

std::filesystem::path models_dir(const std::filesystem::path& data_dir);
std::filesystem::path cf_model_path();
std::filesystem::path ruvo_model_path();
std::filesystem::path audio_model_path();

struct ImageAnalyzer {
    ImageAnalyzer(std::filesystem::path cf, std::filesystem::path ruvo) : cf_slot(std::move(cf)), ruvo_slot(std::move(ruvo)) {}
    ModelSlot cf_slot;
    ModelSlot ruvo_slot;
};

struct AudioAnalyzer {
    explicit AudioAnalyzer(std::filesystem::path p) : slot(std::move(p)) {}
    ModelSlot slot;
};

// Input shapes the callers build.
inline constexpr std::int64_t kCfInputSide = 384;
inline constexpr std::int64_t kRuvoInputSide = 256;

// Runs an image slot on a [1, 3, H, W] float array (taken over). Loads the model first if the
// slot is empty: ModelNotFound naming the path when the file is missing, Internal with
// "ONNX load model: " when it cannot be loaded. Returns every element of output 0.
std::vector<float> run_image_model(ModelSlot& slot, std::vector<float> input, std::uint32_t height, std::uint32_t width);

// The same for the audio slot with a [1, N] array under the name `input_values`.
std::vector<float> run_audio_model(AudioAnalyzer& analyzer, std::vector<float> input);

// Both image detectors on one picture: (cf score, ruvo score).
std::pair<float, float> score_image(ImageAnalyzer& analyzer, const RgbImage& picture);

// load_rgb_image under a lease of the shared image memory, then score_image. With a
// fingerprint, the bytes read must have that SHA-256 before they are decoded
// (require_recorded_fingerprint).
std::pair<float, float> analyze_image_file(ImageAnalyzer& analyzer, const std::filesystem::path& path,
                                           std::optional<std::string_view> fingerprint = std::nullopt);

}  // namespace kestrin
