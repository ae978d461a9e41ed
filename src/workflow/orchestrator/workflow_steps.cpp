#include "workflow/orchestrator/workflow_steps.hpp"

#include "lib/app_state.hpp"

namespace kestrin {

namespace {

// Moves the flow from the step it serves to the next one.
void advance(WorkflowState& s, WorkflowStep served, StepStatus outcome, WorkflowStep next) {
    s.step(served) = std::move(outcome);
    s.current_step = next;
    s.step(next) = StepStatus::in_progress();
}

WorkflowState at_step(AppState& state, const std::string& id, WorkflowStep step) {
    WorkflowState s = get_workflow(*state.workflows, id);
    if (s.current_step != step) throw step_not_reached(step);
    return s;
}

}  // namespace

WorkflowState workflow_select_disclosure(AppState& state, const std::string& workflow_id, const std::string& platform) {
    WorkflowState s = at_step(state, workflow_id, WorkflowStep::Disclose);
    if (!s.disclosure_set) throw AppError::internal("disclosure set not generated — submit attestation first");
    s.selected_platform = platform;
    advance(s, WorkflowStep::Disclose, StepStatus::complete(), WorkflowStep::Stamp);
    put_workflow(*state.workflows, s);
    return s;
}

WorkflowState workflow_skip_stamp(AppState& state, const std::string& workflow_id) {
    WorkflowState s = at_step(state, workflow_id, WorkflowStep::Stamp);
    advance(s, WorkflowStep::Stamp, StepStatus::skipped("user chose to skip stamping"), WorkflowStep::PublishPrep);
    put_workflow(*state.workflows, s);
    return s;
}

}  // namespace kestrin
