#pragma once
// The steps of the guided flow. Each returns the new stored state or throws AppError, leaving
// the stored state as it was.

#include <optional>
#include <string>

#include "workflow/orchestrator/workflow_state.hpp"

namespace kestrin {

class SharedDb;
struct ImageAnalyzer;
struct AudioAnalyzer;
struct PreviewState;

// What the steps use: the database, the analysers, the table of flows and the previews.
struct WorkflowServices {
    SharedDb& db;
    ImageAnalyzer& image_analyzer;
    AudioAnalyzer& audio_analyzer;
    WorkflowTable& workflows;
    PreviewState& previews;
};

// Creates a flow for the file, records it, analyses it and leaves the flow at the declaration
// step. A failed analysis marks the analyse step failed and does not fail the command.
WorkflowState workflow_start(const WorkflowServices& state, const std::string& file_path);
// Signs and stores the declaration, then computes the effective verdict and the disclosure set.
WorkflowState workflow_submit_attestation(const WorkflowServices& state, const std::string& workflow_id, const std::string& kind_text,
                                          const std::optional<std::string>& reason);
WorkflowState workflow_select_disclosure(const WorkflowServices& state, const std::string& workflow_id, const std::string& platform);
// Writes and logs a stamped copy; a stamping error fails the step and the flow goes on.
WorkflowState workflow_stamp(const WorkflowServices& state, const std::string& workflow_id);
WorkflowState workflow_skip_stamp(const WorkflowServices& state, const std::string& workflow_id);

}  // namespace kestrin
