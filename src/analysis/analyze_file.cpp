/*
 * Picks the analyser by the recorded kind and returns its result, with the fingerprint passed on
 * each time; video goes to the image analyser.
 */
#include "analysis/analyze_file.hpp"

#include <chrono>

#include "analysis/audio/audio_analysis.hpp"
#include "analysis/image/image_analysis.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "analysis/video/video_analysis.hpp"
#include "base/app_error.hpp"

namespace kestrin {

AnalysisResult analyze_file(ImageAnalyzer& image, AudioAnalyzer& audio, FileType kind, const std::string& path, const std::string& fingerprint) {
    switch (kind) {
        case FileType::Image: {
            // Read before the call, so hashing or decoding done inside it falls within the time
            // measured from `start`.
            const auto start = std::chrono::steady_clock::now();
            const auto scores = analyze_image_file(image, path, fingerprint);
            return image_analysis_result(scores, start);
        }
        case FileType::Audio:
            return analyze_audio_file(path, audio, fingerprint);
        case FileType::Video:
            return analyze_video_file(path, image, fingerprint);
        // A kind with no analyser ends in an internal error, never in an empty result.
        default:
            throw AppError::internal("no analyser for this kind of file");
    }
}

}  // namespace kestrin
