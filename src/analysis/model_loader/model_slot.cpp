/*
 * Runs ONNX models held in slots and turns a picture into a pair of scores. A slot's session is
 * loaded from its path on first use and then kept, with the slot's mutex guarding both loading and
 * running. Image files are read, optionally checked against a fingerprint, decoded and scored by
 * two models in turn; audio input goes through the same slot routine with its own shape and
 * labels.
 */
#include "analysis/model_loader/model_slot.hpp"

#include <cmath>

#include "analysis/fingerprint.hpp"
#include "analysis/image/image_analysis.hpp"
#include "analysis/image/resize.hpp"
#include "base/app_error.hpp"
#include "base/sha256.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrin {

namespace {

constexpr OnnxStepLabels kImageLabels{"ONNX session builder: ", "ONNX load model: ", "ONNX input tensor: ",
                                      "ONNX run: ", "ONNX extract output: "};
constexpr OnnxStepLabels kAudioLabels{"ONNX session builder: ", "ONNX load audio model: ",
                                      "ONNX audio input tensor: ", "ONNX audio run: ", "ONNX audio extract output: "};

std::vector<float> run_slot(ModelSlot& slot, const char* input_name, std::vector<float> input,
                            std::span<const std::int64_t> shape, const OnnxStepLabels& labels) {
    // Held through the run as well, so calls on one slot go one at a time. If loading throws, the
    // session stays empty and the next call tries again.
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.session) {
        platform::FileStatus st;
        if (platform::status_of(slot.path, st) != 0) throw AppError::model_not_found(slot.path.string());
        slot.session = OnnxSession::load(slot.path, labels);
    }
    return slot.session->run(input_name, input, shape, labels);
}

float logistic(float x) { return 1.0f / (1.0f + std::exp(-x)); }

}  // namespace

std::filesystem::path models_dir(const std::filesystem::path& data_dir) { return data_dir / "models"; }
std::filesystem::path cf_model_path() { return models_dir(app_data_dir()) / kCfModelRelPath; }
std::filesystem::path ruvo_model_path() { return models_dir(app_data_dir()) / kRuvoModelRelPath; }
std::filesystem::path audio_model_path() { return models_dir(app_data_dir()) / kAudioModelRelPath; }

std::vector<float> run_image_model(ModelSlot& slot, std::vector<float> input, std::uint32_t height, std::uint32_t width) {
    // Batch of one, three channels, then height before width; the input has to be laid out in that
    // order.
    const std::int64_t shape[4] = {1, 3, height, width};
    return run_slot(slot, "pixel_values", std::move(input), shape, kImageLabels);
}

std::vector<float> run_audio_model(AudioAnalyzer& analyzer, std::vector<float> input) {
    // The length is read here, before input is moved from in the next statement.
    const std::int64_t shape[2] = {1, static_cast<std::int64_t>(input.size())};
    return run_slot(analyzer.slot, "input_values", std::move(input), shape, kAudioLabels);
}

std::pair<float, float> score_image(ImageAnalyzer& analyzer, const RgbImage& picture) {
    auto cf_out = run_image_model(analyzer.cf_slot, preprocess_clip_crop(picture), kCfInputSide, kCfInputSide);
    const RgbImage small = resize_rgb_bicubic(picture, kRuvoInputSide, kRuvoInputSide);
    auto ruvo_out = run_image_model(analyzer.ruvo_slot, to_nchw_tensor(small, kImageNetMean, kImageNetStd),
                                    kRuvoInputSide, kRuvoInputSide);
    // An empty output counts as logit 0, which the logistic maps to 0.5, the same neutral value
    // used for ruvo below.
    const float cf = logistic(cf_out.empty() ? 0.0f : cf_out[0]);
    const auto probs = softmax(ruvo_out);
    const float ruvo = probs.empty() ? 0.5f : probs[0];
    return {cf, ruvo};
}

std::pair<float, float> analyze_image_file(ImageAnalyzer& analyzer, const std::filesystem::path& path,
                                           std::optional<std::string_view> fingerprint) {
    const auto bytes = read_image_file(path);
    if (fingerprint) {
        const std::string_view read(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Hashes the very bytes that are decoded below, so a file changed on disk after the read
        // can't slip between check and decoding.
        require_recorded_fingerprint(sha256_hex(read), *fingerprint);
    }
    // Declared before picture, so it is destroyed after it and the share stays held while the
    // pixels exist.
    ImageMemoryLease lease;  // holds the picture's share of the process's image memory
    const RgbImage picture = decode_rgb_image(bytes, &lease);
    return score_image(analyzer, picture);
}

}  // namespace kestrin
