/*
 * Keeps the guided flows in memory and turns their state into JSON for the caller. Commands work
 * on copies: get_workflow hands one out and put_workflow stores a whole state back, each under the
 * table's mutex for just that moment. Because a change spans both calls, a command first takes the
 * flow's own mutex from workflow_lock and holds it until it is done.
 */
#include "workflow/orchestrator/workflow_state.hpp"

#include "audit/db/settings.hpp"
#include "audit/db/shared_db.hpp"

namespace kestrin {

// These names serve as the keys under "steps", as the value of "currentStep" and in the error text
// of step_not_reached, so changing one changes all three.
const char* workflow_step_name(WorkflowStep s) {
    switch (s) {
        case WorkflowStep::Analyze: return "analyze";
        case WorkflowStep::Attest: return "attest";
        case WorkflowStep::Disclose: return "disclose";
        case WorkflowStep::Stamp: return "stamp";
        case WorkflowStep::PublishPrep: return "publishPrep";
    }
    return "analyze";
}

namespace {

// The reason key appears only for failed and skipped steps; the other states consist of "state"
// alone.
Json step_status_json(const StepStatus& s) {
    Json j = Json::object();
    switch (s.state) {
        case StepStatus::State::Pending: j["state"] = "pending"; break;
        case StepStatus::State::InProgress: j["state"] = "inProgress"; break;
        case StepStatus::State::Complete: j["state"] = "complete"; break;
        case StepStatus::State::Failed:
            j["state"] = "failed";
            j["reason"] = s.reason;
            break;
        case StepStatus::State::Skipped:
            j["state"] = "skipped";
            j["reason"] = s.reason;
            break;
    }
    return j;
}

template <typename T>
Json optional_json(const std::optional<T>& v) {
    // An empty value becomes an explicit null, so the key is there in every answer.
    return v ? Json(*v) : Json(nullptr);
}

}  // namespace

Json workflow_state_to_json(const WorkflowState& s) {
    Json j = Json::object();
    j["workflowId"] = s.workflow_id;
    j["filePath"] = s.file_path;
    j["currentStep"] = workflow_step_name(s.current_step);
    Json steps = Json::object();
    for (auto step : kWorkflowSteps) steps[workflow_step_name(step)] = step_status_json(s.step(step));
    j["steps"] = std::move(steps);
    j["auditEntryId"] = optional_json(s.audit_entry_id);
    j["analysisFailed"] = s.analysis_failed;
    j["effectiveVerdict"] = optional_json(s.effective_verdict);
    j["disclosureSet"] = optional_json(s.disclosure_set);
    j["selectedPlatform"] = optional_json(s.selected_platform);
    j["stampedPath"] = optional_json(s.stamped_path);
    j["auditShortId"] = optional_json(s.audit_short_id);
    j["analysisVerdict"] = optional_json(s.analysis_verdict);
    j["analysisModel"] = optional_json(s.analysis_model);
    return j;
}

// Sets only the id and the path. The defaults do the rest: current step Analyze, all steps
// pending, every optional empty. The state isn't in the table until put_workflow stores it.
WorkflowState new_workflow_state(std::string workflow_id, std::string file_path) {
    WorkflowState s;
    s.workflow_id = std::move(workflow_id);
    s.file_path = std::move(file_path);
    return s;
}

AppError workflow_not_found(const std::string& workflow_id) {
    return AppError::internal("workflow not found: " + echo_untrusted(workflow_id));
}

AppError step_not_reached(WorkflowStep step) {
    return AppError::internal(std::string("step not yet reached: ") + workflow_step_name(step));
}

WorkflowState get_workflow(WorkflowTable& table, const std::string& workflow_id) {
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.workflows.find(workflow_id);
    if (it == table.workflows.end()) throw workflow_not_found(workflow_id);
    // The copy is made before the guard releases the mutex, so no other thread can replace the
    // state halfway through.
    return it->second;
}

void put_workflow(WorkflowTable& table, const WorkflowState& state) {
    std::lock_guard<std::mutex> lock(table.mutex);
    // Replaces the whole state, not single fields. Storing a copy that was read without holding
    // the flow's lock could undo what another command stored in between.
    table.workflows.insert_or_assign(state.workflow_id, state);
}

std::shared_ptr<std::mutex> workflow_lock(WorkflowTable& table, const std::string& workflow_id) {
    std::lock_guard<std::mutex> lock(table.mutex);
    // Only flows that exist get a lock, so unknown ids leave nothing behind.
    if (!table.workflows.contains(workflow_id)) throw workflow_not_found(workflow_id);
    // operator[] inserts a null pointer for a new id, which the next line fills; later calls get
    // the same mutex. It is returned unlocked, so waiting for a busy flow doesn't block the table.
    auto& m = table.flow_locks[workflow_id];
    if (!m) m = std::make_shared<std::mutex>();
    return m;
}

std::string language_setting(SharedDb& db) {
    // A database AppError is turned into the default, so a failed read of this setting doesn't
    // stop the caller; other exceptions pass through.
    try {
        return db.with([](AuditDb& d) { return get_setting(d, "language"); }).value_or("en");
    } catch (const AppError&) {
        return "en";
    }
}

}  // namespace kestrin
