#pragma once
// The two report layouts: one log entry with its analysis and latest declaration, and a range
// of entries with totals and a table.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attestations/attestation.hpp"
#include "audit/db/entries.hpp"
#include "reports/pdf/report_document.hpp"
#include "reports/signing/signature_block.hpp"

namespace kestrin::reports {

struct ReportPages {
    std::vector<pdf::PageOps> pages;
    // Where the signature block stands (or, unsigned, its rule) on the last page, in mm.
    float signature_y = 0;
};

// Attestations oldest first, as the evidence log lists them.
ReportPages layout_entry_report(const ReportContext& ctx, const AuditEntry& entry,
                                const std::vector<Attestation>& attestations,
                                std::string_view signer_display_name, const std::optional<ReportSignature>& signature);

// The entries of a range report: a call visits them all, in order. The layout reads them once,
// counting the totals while it lays out the table, so that it never holds them.
using EntryVisitor = std::function<void(const AuditEntry&)>;
using RangeEntries = std::function<void(const EntryVisitor&)>;

ReportPages layout_range_report(const ReportContext& ctx, const RangeEntries& entries, std::string_view public_key_hex,
                                std::string_view signer_display_name, std::string_view scope_line,
                                const std::optional<ReportSignature>& signature);
ReportPages layout_range_report(const ReportContext& ctx, const std::vector<AuditEntry>& entries,
                                std::string_view public_key_hex, std::string_view signer_display_name,
                                std::string_view scope_line, const std::optional<ReportSignature>& signature);

}  // namespace kestrin::reports
