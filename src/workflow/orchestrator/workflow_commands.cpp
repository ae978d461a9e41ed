// The guided-flow commands.

#include "lib/app_state.hpp"
#include "lib/commands/registry.hpp"
#include "workflow/orchestrator/workflow_steps.hpp"

namespace kestrin {

namespace {

// Runs one command on an existing flow while holding that flow's own lock.
template <typename F>
Json on_flow(const CommandContext& c, const std::string& id, F&& body) {
    auto& table = *c.state->workflows;
    // The local shared_ptr keeps the mutex alive while it is held, and is declared before the
    // guard so that it is released after it. An unknown id throws here, before the body runs.
    auto flow = workflow_lock(table, id);
    std::lock_guard<std::mutex> lock(*flow);
    return workflow_state_to_json(body(*c.state, id));
}

}  // namespace

void register_workflow_commands(CommandTable& t) {
    // Reads without the flow's own lock, so it doesn't wait for a running command and returns the
    // state last stored.
    t.bind("workflow_get_state", [](const CommandContext& c, const Json& a) {
        return workflow_state_to_json(get_workflow(*c.state->workflows, arg_text(a, "workflowId")));
    });
    t.bind("workflow_select_disclosure", [](const CommandContext& c, const Json& a) {
        const std::string platform = arg_text(a, "platform");
        return on_flow(c, arg_text(a, "workflowId"),
                       [&](AppState& s, const std::string& id) { return workflow_select_disclosure(s, id, platform); });
    });
    t.bind("workflow_skip_stamp", [](const CommandContext& c, const Json& a) {
        return on_flow(c, arg_text(a, "workflowId"),
                       [](AppState& s, const std::string& id) { return workflow_skip_stamp(s, id); });
    });
}

}  // namespace kestrin
