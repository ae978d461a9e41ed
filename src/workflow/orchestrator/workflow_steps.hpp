#pragma once
// The steps of the guided flow. Each returns the new stored state or throws AppError, leaving
// the stored state as it was.

#include <optional>
#include <string>

#include "workflow/orchestrator/workflow_state.hpp"

namespace kestrin {

struct AppState;

// Creates a flow for the file, records it, analyses it and leaves the flow at the declaration
// step. A failed analysis marks the analyse step failed and does not fail the command.
WorkflowState workflow_start(AppState& state, const std::string& file_path);
// Signs and stores the declaration, then computes the effective verdict and the disclosure set.
WorkflowState workflow_submit_attestation(AppState& state, const std::string& workflow_id, const std::string& kind_text,
                                          const std::optional<std::string>& reason);
WorkflowState workflow_select_disclosure(AppState& state, const std::string& workflow_id, const std::string& platform);
// Writes and logs a stamped copy; a stamping error fails the step and the flow goes on.
WorkflowState workflow_stamp(AppState& state, const std::string& workflow_id);
WorkflowState workflow_skip_stamp(AppState& state, const std::string& workflow_id);

}  // namespace kestrin
