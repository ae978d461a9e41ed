#pragma once
// Signed renditions of the two reports and saving them.
//
// A report is laid out once without its signature block and saved; those bytes are signed,
// and the signature block is appended to them as a PDF incremental update on the last page.
// The signed bytes are therefore a prefix of the saved file (its first revision, ending at the
// "%%EOF" after the cross-reference table that the last trailer's /Prev points to), and the
// file shows the report with the block that prints the signature and the public key.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/db/entries.hpp"
#include "reports/layout/report_layout.hpp"

namespace kestrin::reports {

// The signing identity as a report sees it. Failures are AppError values.
class ReportIdentity {
public:
    virtual ~ReportIdentity() = default;
    virtual std::string public_key_hex() = 0;
    // Ed25519 over the SHA-256 digest of the bytes, 128 lower-case hex digits.
    virtual std::string sign(std::string_view bytes) = 0;
};

struct SignedReport {
    std::string bytes;             // the file to save
    std::size_t signed_bytes = 0;  // length of the signed prefix
    ReportSignature signature;
};

SignedReport render_signed_entry_report(const AuditEntry& entry, const std::vector<Attestation>& attestations,
                                        std::string_view signer_display_name, std::string_view language,
                                        const std::string& public_key_hex, ReportIdentity& identity);

SignedReport render_signed_range_report(const std::vector<AuditEntry>& entries, const std::string& public_key_hex,
                                        std::string_view signer_display_name, std::string_view scope_line,
                                        std::string_view language, ReportIdentity& identity);

// "kestrin-report-<kind>-<id>-<unix seconds>.pdf" in the report folder; never replaces a file:
// when that name is taken, "... (2).pdf", "... (3).pdf" and so on. Gives the full path (invalid
// UTF-8 replaced by U+FFFD).
std::string save_report_pdf(std::string_view bytes, std::string_view kind, std::int64_t id);

// Downloads, else Documents; nullopt when neither exists.
std::optional<std::filesystem::path> report_folder();

}  // namespace kestrin::reports
