#pragma once
// Signed renditions of the two reports and saving them.
//
// A report is laid out once without its signature block and written out page by page; those
// bytes are hashed as they are written and signed, and the signature block is appended to them
// as a PDF incremental update on the last page. The signed bytes are therefore a prefix of the
// saved file (its first revision, ending at the "%%EOF" after the cross-reference table that the
// last trailer's /Prev points to), and the file shows the report with the block that prints the
// signature and the public key.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/db/entries.hpp"
#include "crypto/identity/identity.hpp"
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

// The same written into `out` as it is made, so that only one page is held at a time: gives
// the signed prefix's length and the signature. `sign` gets the SHA-256 digest of the first
// revision and gives the Ed25519 signature (128 lower-case hex digits).
using DigestSigner = std::function<std::string(const Sha256Digest&)>;
struct WrittenReport {
    std::size_t signed_bytes = 0;
    ReportSignature signature;
};

WrittenReport write_signed_entry_report(pdf::ByteSink& out, const AuditEntry& entry,
                                        const std::vector<Attestation>& attestations,
                                        std::string_view signer_display_name, std::string_view language,
                                        const std::string& public_key_hex, const DigestSigner& sign);

WrittenReport write_signed_range_report(pdf::ByteSink& out, const RangeEntries& entries,
                                        const std::string& public_key_hex, std::string_view signer_display_name,
                                        std::string_view scope_line, std::string_view language,
                                        const DigestSigner& sign);

// "kestrin-report-<kind>-<id>-<unix seconds>.pdf" in the report folder; never replaces a file:
// when that name is taken, "... (2).pdf", "... (3).pdf" and so on. Gives the full path (invalid
// UTF-8 replaced by U+FFFD).
std::string save_report_pdf(std::string_view bytes, std::string_view kind, std::int64_t id);
// The same for a report that `write` writes into the sink piece by piece: the file takes the
// name only once `write` has returned; when it throws, nothing is left.
std::string save_report_pdf_as(std::string_view kind, std::int64_t id, const std::function<void(pdf::ByteSink&)>& write);

// Downloads, else Documents; nullopt when neither exists.
std::optional<std::filesystem::path> report_folder();

}  // namespace kestrin::reports
