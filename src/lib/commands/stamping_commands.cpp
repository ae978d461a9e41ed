// The stamping commands.

#include "audit/db/shared_db.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"
#include "stamping/pipeline/stamp_log.hpp"

namespace kestrin {

void register_stamping_commands(CommandTable& t) {
    t.bind("stamp_audit_entry", [](const CommandContext& c, const Json& a) {
        const std::int64_t entry_id = arg_integer(a, "entryId");
        auto& db = *c.state->db;
        // This body passes the shared database on without holding its lock, and the pipeline below
        // is given the request alone.
        StampRequest req = prepare_stamp(db, entry_id);
        StampOutcome outcome;
        try {
            outcome = run_stamp_pipeline(req);
        } catch (const StampError& e) {
            // Leaving here skips record_stamp_outcome, so a pipeline that throws StampError gets
            // no record from this command.
            throw AppError::internal("stamping failed: " + e.display());
        }
        // Recorded before the reply is built, because the path and the event id in the reply come
        // from the logged record.
        const RecordedStamp logged = record_stamp_outcome(db, req.entry, outcome);
        Json reply = Json::object();
        reply["outputPath"] = logged.output_path;
        reply["auditEventId"] = logged.log_entry.id;
        reply["manifestSummary"] = manifest_summary_to_json(outcome.summary);
        return reply;
    });
    t.bind("check_has_stamp", [](const CommandContext& c, const Json& a) {
        const std::int64_t entry_id = arg_integer(a, "entryId");
        // The reply is the number of stamps, not a boolean: an entry stamped twice gives 2.
        return Json(c.state->db->with([&](AuditDb& d) { return count_stamps_for_entry(d, entry_id); }));
    });
}

}  // namespace kestrin
