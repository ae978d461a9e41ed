/*
 * Sends a file to the analyser that fits its kind and passes the caller's fingerprint along.
 * Images and videos share the state's image analyser, audio has its own, and a kind without a case
 * throws an internal AppError.
 */
#include "analysis/analyse_file.hpp"

#include <chrono>

#include "analysis/audio/audio_analysis.hpp"
#include "analysis/image/image_analysis.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "analysis/video/video_analysis.hpp"
#include "lib/app_error.hpp"
#include "lib/app_state.hpp"

namespace kestrin {

AnalysisResult analyse_file(AppState& state, FileType kind, const std::string& path, const std::string& fingerprint) {
    switch (kind) {
        case FileType::Image: {
            // Taken before the analysis, as image_analysis_result is given the start time along
            // with the scores.
            const auto start = std::chrono::steady_clock::now();
            const auto scores = analyze_image_file(*state.image_analyzer, path, fingerprint);
            return image_analysis_result(scores, start);
        }
        case FileType::Audio:
            return analyze_audio_file(path, *state.audio_analyzer, fingerprint);
        case FileType::Video:
            return analyze_video_file(path, *state.image_analyzer, fingerprint);
        default:
            throw AppError::internal("no analyser for this kind of file");
    }
}

}  // namespace kestrin
