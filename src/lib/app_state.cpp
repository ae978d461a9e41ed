/*
 * Puts an already open database and freshly made services behind shared pointers in one AppState.
 * The headers included here complete types that app_state.hpp only forward-declares, which
 * make_shared needs.
 */
#include "lib/app_state.hpp"

#include "analysis/model_loader/model_slot.hpp"
#include "analysis/previews/preview_state.hpp"
#include "workflow/orchestrator/workflow_state.hpp"

namespace kestrin {

std::shared_ptr<AppState> make_app_state(std::unique_ptr<AuditDb> db) {
    // The caller gives up the database: the SharedDb made here takes it over, and commands reach
    // it through state->db.
    auto state = std::make_shared<AppState>();
    state->db = std::make_shared<SharedDb>(std::move(db));
    state->image_analyzer = std::make_shared<ImageAnalyzer>(cf_model_path(), ruvo_model_path());
    state->audio_analyzer = std::make_shared<AudioAnalyzer>(audio_model_path());
    state->workflows = std::make_shared<WorkflowTable>();
    state->previews = std::make_shared<PreviewState>();
    return state;
}

}  // namespace kestrin
