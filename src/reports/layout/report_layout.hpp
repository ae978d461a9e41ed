#pragma once
// The two report layouts: one log entry with its analysis and latest declaration, and a range
// of entries with totals and a table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/db/entries.hpp"
#include "reports/pdf/report_document.hpp"
#include "reports/signing/signature_block.hpp"

namespace kestrin::reports {

// What the entry report shows of a declaration.
struct ReportAttestation {
    std::string kind;  // snake_case: confirm, correct_to_ai, correct_to_authentic, annotate
    std::optional<std::string> reason;
    std::string signer_public_key_hex;
    std::int64_t created_at = 0;
};

struct ReportPages {
    std::vector<pdf::PageOps> pages;
    // Where the signature block stands (or, unsigned, its rule) on the last page, in mm.
    float signature_y = 0;
};

// Attestations oldest first, as the evidence log lists them.
ReportPages layout_entry_report(const ReportContext& ctx, const AuditEntry& entry,
                                const std::vector<ReportAttestation>& attestations,
                                std::string_view signer_display_name, const std::optional<ReportSignature>& signature);

ReportPages layout_range_report(const ReportContext& ctx, const std::vector<AuditEntry>& entries,
                                std::string_view public_key_hex, std::string_view signer_display_name,
                                std::string_view scope_line, const std::optional<ReportSignature>& signature);

// The declared verdict of an attestation kind (snake_case), given the analysis verdict.
Verdict declared_verdict(std::string_view kind, std::optional<Verdict> model);

}  // namespace kestrin::reports
