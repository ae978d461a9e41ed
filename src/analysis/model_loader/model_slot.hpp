#pragma once
// Model holders shared through the application state. Each slot has its model file path and
// its own lock; the model is loaded on first use.

#include <filesystem>
#include <mutex>

namespace kestrin {

struct ModelSlot {
    explicit ModelSlot(std::filesystem::path p) : path(std::move(p)) {}
    std::filesystem::path path;
    std::mutex mutex;
};

inline constexpr const char* kCfModelRelPath = "image-check/cf.int8.onnx";
inline constexpr const char* kSecondImageModelRelPath = "image-check/vav.int8.onnx";
inline constexpr const char* kAudioModelRelPath = "deepfake-audio-detection/model.onnx";

std::filesystem::path models_dir();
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

}  // namespace kestrin
