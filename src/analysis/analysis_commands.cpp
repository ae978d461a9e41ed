// Bodies of analyze_image, analyze_audio and analyze_video: analyse a recorded file and store
// the result with its entry. The database lock is held only to load the entry and to store
// the result, never while decoding or running a model.

#include <chrono>

#include "analysis/audio/audio_analysis.hpp"
#include "analysis/image/image_analysis.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "analysis/video/video_analysis.hpp"
#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/registry.hpp"

namespace kestrin {

namespace {

// The steps shared by the three commands; analyse maps a file path to an AnalysisResult. An
// exception at any step leaves before save_analysis, so a failed analysis stores nothing.
template <typename Analyse>
Json analyze_entry(AppState& state, std::int64_t entry_id, FileType kind, const char* refusal, Analyse&& analyse) {
    // The entry is a local copy, so its path can be used after the lock is released.
    const AuditEntry entry = state.db->with([&](AuditDb& db) { return get_entry(db, entry_id); });
    // Checked before analyse is called, so a wrong kind costs no decoding.
    if (entry.file_type != kind) throw AppError::invalid_file_type(refusal);
    const AnalysisResult result = analyse(entry.file_path);
    // Takes the lock a second time; other threads may have used the database since the entry was
    // loaded.
    state.db->with([&](AuditDb& db) { save_analysis(db, entry_id, result); });
    return analysis_result_to_json(result);
}

}  // namespace

// The inner lambdas capture s by reference, which holds because analyze_entry calls them before it
// returns.
void register_analysis_commands(CommandTable& t) {
    t.bind("analyze_image", [](const CommandContext& c, const Json& a) {
        AppState& s = *c.state;
        return analyze_entry(s, arg_integer(a, "entryId"), FileType::Image,
                             "only image files can be analyzed with this command", [&](const std::string& path) {
                                 // Started before the picture is loaded, so the measured time
                                 // includes decoding as well as scoring.
                                 const auto start = std::chrono::steady_clock::now();
                                 const RgbImage picture = load_rgb_image(path);
                                 return image_analysis_result(score_image(*s.image_analyzer, picture), start);
                             });
    });
    t.bind("analyze_audio", [](const CommandContext& c, const Json& a) {
        AppState& s = *c.state;
        return analyze_entry(s, arg_integer(a, "entryId"), FileType::Audio,
                             "only audio files can be analyzed with this command",
                             [&](const std::string& path) { return analyze_audio_file(path, *s.audio_analyzer); });
    });
    t.bind("analyze_video", [](const CommandContext& c, const Json& a) {
        AppState& s = *c.state;
        // Video goes through the image analyser; there is no separate one for it here.
        return analyze_entry(s, arg_integer(a, "entryId"), FileType::Video,
                             "only video files can be analyzed with this command",
                             [&](const std::string& path) { return analyze_video_file(path, *s.image_analyzer); });
    });
}

}  // namespace kestrin
