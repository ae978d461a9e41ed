#pragma once
// The state of one guided flow and the in-memory table of flows.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/app_error.hpp"
#include "base/json.hpp"
#include "base/random.hpp"

namespace kestrin {

class SharedDb;

enum class WorkflowStep { Analyze, Attest, Disclose, Stamp, PublishPrep };
inline constexpr std::array<WorkflowStep, 5> kWorkflowSteps = {WorkflowStep::Analyze, WorkflowStep::Attest,
                                                              WorkflowStep::Disclose, WorkflowStep::Stamp,
                                                              WorkflowStep::PublishPrep};
const char* workflow_step_name(WorkflowStep s);

struct StepStatus {
    enum class State { Pending, InProgress, Complete, Failed, Skipped };
    State state = State::Pending;
    std::string reason;  // Failed and Skipped only

    static StepStatus pending() { return {State::Pending, {}}; }
    static StepStatus in_progress() { return {State::InProgress, {}}; }
    static StepStatus complete() { return {State::Complete, {}}; }
    static StepStatus failed(std::string r) { return {State::Failed, std::move(r)}; }
    static StepStatus skipped(std::string r) { return {State::Skipped, std::move(r)}; }
};

struct WorkflowState {
    std::string workflow_id;
    std::string file_path;
    WorkflowStep current_step = WorkflowStep::Analyze;
    std::array<StepStatus, 5> steps{};  // indexed by step order
    std::optional<std::int64_t> audit_entry_id;
    bool analysis_failed = false;
    std::optional<Json> effective_verdict;  // JSON form of the effective verdict
    std::optional<Json> disclosure_set;     // JSON form of the disclosure set
    std::optional<std::string> selected_platform;
    std::optional<std::string> stamped_path;
    std::optional<std::string> audit_short_id;
    std::optional<std::string> analysis_verdict;
    std::optional<std::string> analysis_model;

    StepStatus& step(WorkflowStep s) { return steps[static_cast<std::size_t>(s)]; }
    const StepStatus& step(WorkflowStep s) const { return steps[static_cast<std::size_t>(s)]; }
};

Json workflow_state_to_json(const WorkflowState& s);
WorkflowState new_workflow_state(std::string workflow_id, std::string file_path);

// Flows by id. The table lock guards copies in and out only; each flow also has a lock of its
// own that a command holds for its whole run, so two commands on one flow never interleave.
struct WorkflowTable {
    std::mutex mutex;
    std::map<std::string, WorkflowState> workflows;
    std::map<std::string, std::shared_ptr<std::mutex>> flow_locks;
};

// Deep copy of the stored state, or Internal "workflow not found: <id>".
WorkflowState get_workflow(WorkflowTable& table, const std::string& workflow_id);
void put_workflow(WorkflowTable& table, const WorkflowState& state);
// The lock that orders the commands of one flow (created on first use); Internal
// "workflow not found: <id>" for an id not in the table.
std::shared_ptr<std::mutex> workflow_lock(WorkflowTable& table, const std::string& workflow_id);

AppError workflow_not_found(const std::string& workflow_id);
AppError step_not_reached(WorkflowStep step);

// The "language" setting as stored, or "en" when absent or unreadable. Takes the database lock.
std::string language_setting(SharedDb& db);

}  // namespace kestrin
