#pragma once
// The shared application state handed to every command.

#include <memory>

#include "audit/db/shared_db.hpp"

namespace kestrin {

struct ImageAnalyzer;
struct AudioAnalyzer;
struct WorkflowTable;
struct PreviewState;
struct SetupRuntime;

struct AppState {
    std::shared_ptr<SharedDb> db;
    std::shared_ptr<ImageAnalyzer> image_analyzer;
    std::shared_ptr<AudioAnalyzer> audio_analyzer;
    std::shared_ptr<WorkflowTable> workflows;
    std::shared_ptr<PreviewState> previews;
};

// Builds the state around an open database: analysers with their model paths and nothing
// loaded, an empty workflow table and empty preview state.
std::shared_ptr<AppState> make_app_state(std::unique_ptr<AuditDb> db);

}  // namespace kestrin
