#pragma once
// The steps of the guided flow. Each returns the new stored state or throws AppError, leaving
// the stored state as it was.

#include <string>

#include "workflow/orchestrator/workflow_state.hpp"

namespace kestrin {

struct AppState;

WorkflowState workflow_select_disclosure(AppState& state, const std::string& workflow_id, const std::string& platform);
WorkflowState workflow_skip_stamp(AppState& state, const std::string& workflow_id);

}  // namespace kestrin
