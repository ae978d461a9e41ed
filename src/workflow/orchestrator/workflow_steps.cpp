/*
 * Carries a guided flow through analysis, attestation, disclosure, stamping and publish
 * preparation, one call per step. workflow_start creates the state; every later call loads it by
 * id, checks that its own step is the current one, changes a local copy and stores that with
 * put_workflow as its last action. An exception on the way therefore leaves the table entry as the
 * call found it. Failures of the analysis and of the stamp pipeline are kept as a failed step
 * status, and the flow still moves on.
 */
#include "workflow/orchestrator/workflow_steps.hpp"

#include "analysis/analyze_file.hpp"
#include "analysis/previews/preview_state.hpp"
#include "attestations/attestation.hpp"
#include "attestations/effective_verdict.hpp"
#include "audit/db/shared_db.hpp"
#include "audit/intake/intake.hpp"
#include "disclosure/generator/generator.hpp"
#include "stamping/pipeline/stamp_log.hpp"

namespace kestrin {

namespace {

// Moves the flow from the step it serves to the next one.
void advance(WorkflowState& s, WorkflowStep served, StepStatus outcome, WorkflowStep next) {
    // Changes only the caller's copy; without a put_workflow afterwards the move is lost.
    s.step(served) = std::move(outcome);
    s.current_step = next;
    s.step(next) = StepStatus::in_progress();
}

// The order guard of all later steps. With the flow at Disclose, workflow_stamp throws
// step_not_reached(Stamp); a step repeated after it was served is refused too, because
// current_step has moved on.
WorkflowState at_step(const WorkflowServices& state, const std::string& id, WorkflowStep step) {
    WorkflowState s = get_workflow(state.workflows, id);
    if (s.current_step != step) throw step_not_reached(step);
    return s;
}

}  // namespace

WorkflowState workflow_start(const WorkflowServices& state, const std::string& file_path) {
    allow_preview_path(state.previews, file_path);
    WorkflowState s = new_workflow_state(new_uuid_v4(), file_path);
    s.step(WorkflowStep::Analyze) = StepStatus::in_progress();
    // Stored before the file is recorded and analysed, so the table already holds the flow, with
    // Analyze in progress, while that work runs.
    put_workflow(state.workflows, s);

    const AuditEntry entry = record_file(state.db, file_path);
    s.audit_entry_id = entry.id;
    s.audit_short_id = entry.sha256.substr(0, 8);

    // Stays empty when either handler below runs; that alone decides between the complete and the
    // failed branch.
    std::optional<AnalysisResult> result;
    try {
        result = analyze_file(state.image_analyzer, state.audio_analyzer, entry.file_type, entry.file_path, entry.sha256);
    } catch (const AppError& e) {
        // An analysis failure already reads "analysis failed: ..."; other errors are given that prefix.
        const bool prefixed = e.kind() == AppError::Kind::AnalysisFailed;
        s.step(WorkflowStep::Analyze) =
            StepStatus::failed(prefixed ? e.display() : AppError::analysis_failed(e.display()).display());
    } catch (const std::exception& e) {
        s.step(WorkflowStep::Analyze) = StepStatus::failed(AppError::analysis_failed(e.what()).display());
    }
    if (result) {
        // Outside the try block: an error while saving ends the call and is not turned into a
        // failed analysis.
        state.db.with([&](AuditDb& db) { save_analysis_if_missing(db, entry.id, *result); });
        s.step(WorkflowStep::Analyze) = StepStatus::complete();
        s.analysis_failed = false;
        s.analysis_verdict = verdict_wire_name(result->verdict);
        s.analysis_model = result->model_name;
    } else {
        s.analysis_failed = true;
    }
    // Set directly, since advance would overwrite the complete or failed status that Analyze
    // already has. Both outcomes open Attest.
    s.current_step = WorkflowStep::Attest;
    s.step(WorkflowStep::Attest) = StepStatus::in_progress();
    put_workflow(state.workflows, s);
    return s;
}

WorkflowState workflow_submit_attestation(const WorkflowServices& state, const std::string& workflow_id, const std::string& kind_text,
                                          const std::optional<std::string>& reason) {
    WorkflowState s = at_step(state, workflow_id, WorkflowStep::Attest);
    if (!s.audit_entry_id) throw AppError::internal("workflow has no audit entry — was workflow_start called?");
    const std::int64_t entry_id = *s.audit_entry_id;
    const CreatedAttestation created =
        create_attestation(state.db, entry_id, kind_text, reason, kGuidedFlowAttestationRules);
    // Needs the entry returned by create_attestation, so the attestation must be created first.
    const EffectiveVerdict verdict = effective_verdict_for_entry(state.db, created.linked_entry);

    const std::string language = language_setting(state.db);
    const DisclosureSet set = state.db.with([&](AuditDb& db) {
        try {
            return generate_disclosures(db, entry_id, language);
        } catch (const AppError& e) {
            // Whatever kind of AppError the generator throws, the caller gets an internal one
            // carrying its display text.
            throw AppError::internal(e.display());
        }
    });

    s.effective_verdict = effective_verdict_to_json(verdict);
    s.disclosure_set = disclosure_set_to_json(set);
    advance(s, WorkflowStep::Attest, StepStatus::complete(), WorkflowStep::Disclose);
    put_workflow(state.workflows, s);
    return s;
}

WorkflowState workflow_select_disclosure(const WorkflowServices& state, const std::string& workflow_id, const std::string& platform) {
    WorkflowState s = at_step(state, workflow_id, WorkflowStep::Disclose);
    // workflow_submit_attestation fills the set before it opens Disclose, so this holds for a flow
    // that came through it.
    if (!s.disclosure_set) throw AppError::internal("disclosure set not generated — submit attestation first");
    s.selected_platform = platform;
    advance(s, WorkflowStep::Disclose, StepStatus::complete(), WorkflowStep::Stamp);
    put_workflow(state.workflows, s);
    return s;
}

WorkflowState workflow_stamp(const WorkflowServices& state, const std::string& workflow_id) {
    WorkflowState s = at_step(state, workflow_id, WorkflowStep::Stamp);
    if (!s.audit_entry_id) throw AppError::internal("workflow has no audit entry");
    // Outside the try block: an exception here leaves the flow at Stamp, whereas a StampError from
    // the pipeline is recorded and the flow goes on to PublishPrep.
    StampRequest request = prepare_stamp(state.db, *s.audit_entry_id);
    std::optional<StampOutcome> outcome;
    try {
        outcome = run_stamp_pipeline(request);
    } catch (const StampError& e) {
        s.step(WorkflowStep::Stamp) = StepStatus::failed("stamping failed: " + e.display());
    }
    if (outcome) {
        // Runs only for a finished stamp, so stamped_path is not set after a failure.
        const RecordedStamp recorded = record_stamp_outcome(state.db, request.entry, *outcome);
        s.stamped_path = recorded.output_path;
        s.step(WorkflowStep::Stamp) = StepStatus::complete();
    }
    s.current_step = WorkflowStep::PublishPrep;
    s.step(WorkflowStep::PublishPrep) = StepStatus::in_progress();
    put_workflow(state.workflows, s);
    return s;
}

WorkflowState workflow_skip_stamp(const WorkflowServices& state, const std::string& workflow_id) {
    WorkflowState s = at_step(state, workflow_id, WorkflowStep::Stamp);
    advance(s, WorkflowStep::Stamp, StepStatus::skipped("user chose to skip stamping"), WorkflowStep::PublishPrep);
    put_workflow(state.workflows, s);
    return s;
}

}  // namespace kestrin
