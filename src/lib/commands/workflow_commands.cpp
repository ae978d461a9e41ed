// The guided-flow commands.

#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"
#include "workflow/orchestrator/workflow_steps.hpp"

namespace kestrin {

namespace {

// Dereferences five members of the state without a check, so each must be set before a flow
// command runs.
WorkflowServices services(AppState& state) {
    return {*state.db, *state.image_analyzer, *state.audio_analyzer, *state.workflows, *state.previews};
}

// Runs one command on an existing flow while holding that flow's own lock.
template <typename F>
Json on_flow(const CommandContext& c, const std::string& id, F&& body) {
    auto& table = *c.state->workflows;
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the mutex is
    // unlocked before this handle to it is let go.
    auto flow = workflow_lock(table, id);
    std::lock_guard<std::mutex> lock(*flow);
    // The step and the conversion of its result to JSON both happen before the guard is released.
    return workflow_state_to_json(body(services(*c.state), id));
}

}  // namespace

void register_workflow_commands(CommandTable& t) {
    t.bind("workflow_start", [](const CommandContext& c, const Json& a) {
        // No flow exists yet, so there is no id to lock by and on_flow is not used.
        return workflow_state_to_json(workflow_start(services(*c.state), arg_text(a, "filePath")));
    });
    t.bind("workflow_get_state", [](const CommandContext& c, const Json& a) {
        // Reads from the table directly, so this body does not take the flow's lock as the steps
        // below do.
        return workflow_state_to_json(get_workflow(*c.state->workflows, arg_text(a, "workflowId")));
    });
    t.bind("workflow_submit_attestation", [](const CommandContext& c, const Json& a) {
        // Arguments are read before on_flow takes the lock. The inner lambda may capture them by
        // reference because on_flow calls it before returning.
        const std::string kind = arg_text(a, "kind");
        const std::optional<std::string> reason = arg_optional_text(a, "reason");
        return on_flow(c, arg_text(a, "workflowId"), [&](const WorkflowServices& s, const std::string& id) {
            return workflow_submit_attestation(s, id, kind, reason);
        });
    });
    t.bind("workflow_select_disclosure", [](const CommandContext& c, const Json& a) {
        const std::string platform = arg_text(a, "platform");
        return on_flow(c, arg_text(a, "workflowId"),
                       [&](const WorkflowServices& s, const std::string& id) { return workflow_select_disclosure(s, id, platform); });
    });
    t.bind("workflow_stamp", [](const CommandContext& c, const Json& a) {
        return on_flow(c, arg_text(a, "workflowId"),
                       [](const WorkflowServices& s, const std::string& id) { return workflow_stamp(s, id); });
    });
    t.bind("workflow_skip_stamp", [](const CommandContext& c, const Json& a) {
        return on_flow(c, arg_text(a, "workflowId"),
                       [](const WorkflowServices& s, const std::string& id) { return workflow_skip_stamp(s, id); });
    });
}

}  // namespace kestrin
