#pragma once
// The shared application state handed to every command.

#include <functional>
#include <memory>
#include <mutex>

#include "audit/db/database.hpp"

namespace kestrin {

struct ImageAnalyzer;
struct AudioAnalyzer;
struct WorkflowTable;
struct PreviewState;
struct SetupRuntime;

// The one lock around the database connection. A holder that throws leaves it usable.
class SharedDb {
public:
    explicit SharedDb(std::unique_ptr<AuditDb> db) : db_(std::move(db)) {}

    template <typename F>
    auto with(F&& f) -> decltype(f(std::declval<AuditDb&>())) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(*db_);
    }
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }
    // Only with lock() held.
    AuditDb& unlocked() { return *db_; }

private:
    std::mutex mutex_;
    std::unique_ptr<AuditDb> db_;
};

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
