// Bodies of analyze_image, analyze_audio and analyze_video: analyse a recorded file and store
// the result with its entry. The database lock is held only to load the entry and to store
// the result, never while decoding or running a model.

#include "analysis/analyze_file.hpp"
#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"

namespace kestrin {

namespace {

Json analyze_entry(AppState& state, std::int64_t entry_id, FileType kind, const char* refusal) {
    const AuditEntry entry = state.db->with([&](AuditDb& db) { return get_entry(db, entry_id); });
    if (entry.file_type != kind) throw AppError::invalid_file_type(refusal);
    const AnalysisResult result = analyze_file(*state.image_analyzer, *state.audio_analyzer, kind, entry.file_path, entry.sha256);
    state.db->with([&](AuditDb& db) { save_analysis(db, entry_id, result); });
    return analysis_result_to_json(result);
}

}  // namespace

void register_analysis_commands(CommandTable& t) {
    t.bind("analyze_image", [](const CommandContext& c, const Json& a) {
        return analyze_entry(*c.state, arg_integer(a, "entryId"), FileType::Image,
                             "only image files can be analyzed with this command");
    });
    t.bind("analyze_audio", [](const CommandContext& c, const Json& a) {
        return analyze_entry(*c.state, arg_integer(a, "entryId"), FileType::Audio,
                             "only audio files can be analyzed with this command");
    });
    t.bind("analyze_video", [](const CommandContext& c, const Json& a) {
        return analyze_entry(*c.state, arg_integer(a, "entryId"), FileType::Video,
                             "only video files can be analyzed with this command");
    });
}

}  // namespace kestrin
