// The flow state, its JSON form and the table.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "workflow/orchestrator/workflow_state.hpp"

namespace kestrin {
namespace {

TEST(WorkflowState, NewStateJson) {
    auto s = new_workflow_state("id-1", "/p/a.png");
    // Compares the dumped text, so key order, spacing and explicit nulls all count; reordering the
    // fields or leaving out an unset one fails here.
    EXPECT_EQ(json::dump(workflow_state_to_json(s)),
              "{\"workflowId\":\"id-1\",\"filePath\":\"/p/a.png\",\"currentStep\":\"analyze\",\"steps\":{"
              "\"analyze\":{\"state\":\"pending\"},\"attest\":{\"state\":\"pending\"},\"disclose\":{\"state\":"
              "\"pending\"},\"stamp\":{\"state\":\"pending\"},\"publishPrep\":{\"state\":\"pending\"}},"
              "\"auditEntryId\":null,\"analysisFailed\":false,\"effectiveVerdict\":null,\"disclosureSet\":null,"
              "\"selectedPlatform\":null,\"stampedPath\":null,\"auditShortId\":null,\"analysisVerdict\":null,"
              "\"analysisModel\":null}");
    // Assigning through step() changes s itself, which is why the state is converted again below.
    // A reason key joins the state here, while the pending steps above have none.
    s.step(WorkflowStep::Stamp) = StepStatus::skipped("user chose to skip stamping");
    s.step(WorkflowStep::Analyze) = StepStatus::failed("analysis failed: x");
    auto j = workflow_state_to_json(s);
    EXPECT_EQ(json::dump(j["steps"]["stamp"]), "{\"state\":\"skipped\",\"reason\":\"user chose to skip stamping\"}");
    EXPECT_EQ(json::dump(j["steps"]["analyze"]), "{\"state\":\"failed\",\"reason\":\"analysis failed: x\"}");
}

TEST(WorkflowState, TableHandsOutCopiesAndNamesMissingIds) {
    WorkflowTable table;
    auto s = new_workflow_state("a", "/x");
    put_workflow(table, s);
    auto copy = get_workflow(table, "a");
    // Changes only the local copy; the next lookup must still read "/x", so an edit reaches the
    // table only when it is put back.
    copy.file_path = "/changed";
    EXPECT_EQ(get_workflow(table, "a").file_path, "/x");
    // Only "a" is stored: "A" checks that matching is case-sensitive, and the empty id must fail
    // with the same message, ending after the colon and space.
    for (const std::string id : {"", "b", "A"}) {
        for (const auto& lookup : {std::function<void()>([&] { get_workflow(table, id); }),
                                   std::function<void()>([&] { workflow_lock(table, id); })}) {
            try {
                lookup();
                // Reached only if the lookup did not throw; FAIL also returns from the test.
                FAIL() << id;
            } catch (const AppError& e) {
                EXPECT_EQ(e.display(), "internal error: workflow not found: " + id);
            }
        }
    }
    // Unknown ids leave no lock behind; a known one keeps the same lock.
    EXPECT_TRUE(table.flow_locks.empty());
    EXPECT_EQ(workflow_lock(table, "a"), workflow_lock(table, "a"));
    EXPECT_EQ(table.flow_locks.size(), 1u);
}

TEST(WorkflowState, UuidsAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const auto u = new_uuid_v4();
        // ASSERT stops the test here, so a short string is never indexed below.
        ASSERT_EQ(u.size(), 36u);
        EXPECT_EQ(u[14], '4');
        // Index 19 opens the fourth group, whose top two bits are 10 in the standard variant,
        // giving lowercase 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos);
        for (std::size_t k : {8u, 13u, 18u, 23u}) EXPECT_EQ(u[k], '-');
        seen.insert(u);
    }
    // The set drops duplicates, so one repeated id would leave 99.
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace kestrin
