/*
 * Scores a video by sampling frames, running each through the image detectors and averaging the
 * results. analyze_video_file gets the duration, derives a frame rate from it, extracts frames
 * into a work folder and scores them in order. video_analysis_result then builds the result from
 * those scores.
 */
#include "analysis/video/video_analysis.hpp"

#include <chrono>
#include <cmath>

#include "analysis/ffmpeg/ffmpeg.hpp"
#include "analysis/fingerprint.hpp"
#include "analysis/image/decode.hpp"
#include "analysis/image/image_analysis.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "base/app_error.hpp"

namespace kestrin {

float video_frame_rate(float duration) {
    const float q = duration / kVideoTargetFrames;
    // A 120 s video has q = 4, so the rate is 0.25 per second and about 30 frames result. A 10 s
    // video has q = 0.33, is held at 0.5, and gives 2 per second or about 20 frames.
    const float interval = q > kVideoMinInterval ? q : kVideoMinInterval;  // NaN gives the minimum
    return 1.0f / interval;
}

AnalysisResult video_analysis_result(float duration, float fps, const std::vector<float>& frame_scores) {
    float sum = 0.0f;
    for (float s : frame_scores) sum += s;
    // The list must not be empty, or this divides zero by zero; analyze_video_file throws before
    // that can happen.
    const float mean = sum / static_cast<float>(frame_scores.size());
    AnalysisResult r = scored_analysis_result(kImageModelName, kImageModelVersion, mean);
    // The comparison is strict, so a mean equal to the limit gets no note.
    if (mean < kVideoLowScore) r.note = std::string(kVideoLowScoreNote);
    r.metadata = VideoMetadata{duration, static_cast<std::uint32_t>(frame_scores.size()), fps, frame_scores};
    return r;
}

AnalysisResult analyze_video_file(const std::string& path, ImageAnalyzer& analyzer,
                                  std::optional<std::string_view> fingerprint) {
    // Started before the file is opened, so inference_ms also covers hashing, probing, frame
    // extraction and decoding.
    const auto start = std::chrono::steady_clock::now();
    std::optional<OpenedMedia> opened;
    if (fingerprint) {
        opened.emplace(path);
        require_recorded_fingerprint(opened->sha256(), *fingerprint);
    }
    const float duration = opened ? probe_duration(*opened) : probe_duration(path);
    // The frames are files in this folder, so it must stay in scope until the loop has read them.
    WorkFolder work("kestrin-video-");
    const float fps = video_frame_rate(duration);
    const auto frames = opened ? extract_frames(*opened, fps, kVideoMaxFrames, work.path())
                               : extract_frames(path, fps, kVideoMaxFrames, work.path());
    if (frames.empty()) throw AppError::analysis_failed("No frames could be extracted from the video.");
    std::vector<float> scores;
    scores.reserve(frames.size());
    for (const auto& frame : frames) {
        const auto bytes = read_image_file(frame);
        // Declared before the picture, so the picture is destroyed first and the lease ends after
        // it, once per frame.
        ImageMemoryLease lease;
        RgbImage picture;
        try {
            picture = decode_image(bytes, {}, &lease);
        } catch (const ImageDecodeError& e) {
            // One undecodable frame fails the whole analysis instead of being skipped.
            throw AppError::internal(std::string("frame decode: ") + e.what());
        }
        const auto [cf, ruvo] = score_image(analyzer, picture);
        scores.push_back(combine_image_scores(cf, ruvo));
    }
    AnalysisResult r = video_analysis_result(duration, fps, scores);
    r.inference_ms = elapsed_ms(start);
    return r;
}

}  // namespace kestrin
