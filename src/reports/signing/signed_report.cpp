#include "reports/signing/signed_report.hpp"

#include <filesystem>
#include <functional>

#include "audit/hash/hash.hpp"
#include "crypto/identity/identity.hpp"
#include "lib/app_error.hpp"
#include "lib/time.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "reports/layout/report_texts.hpp"
#include "reports/pdf/report_document.hpp"

namespace kestrin::reports {

namespace {

// Whether the signature checks out over the SHA-256 digest of the bytes with the key.
bool signature_verifies(std::string_view public_key_hex, std::string_view bytes, std::string_view signature_hex) {
    try {
        return verify_signature(public_key_hex, bytes, signature_hex);
    } catch (const IdentityError&) {
        return false;
    }
}

constexpr int kMaxNameCandidates = 10000;

using LayoutFn = std::function<ReportPages(const ReportContext&)>;

SignedReport render_signed(const char* title_key, std::string_view language, const std::string& public_key_hex,
                           ReportIdentity& identity, const LayoutFn& layout) {
    pdf::Document doc(std::string(report_label(language, title_key)));
    doc.set_creation_time(unix_seconds_now());
    const ReportContext ctx = new_report_document(doc, language);
    reserve_signature_glyphs(ctx);

    ReportPages pages = layout(ctx);
    const std::size_t last_page = pages.pages.size() - 1;
    for (auto& page : pages.pages) doc.add_page(std::move(page));
    const pdf::SavedPdf first = doc.save();

    SignedReport out;
    out.signature.signature_hex = identity.sign(first.bytes);
    out.signature.public_key_hex = public_key_hex;
    out.signature.signed_at = format_rfc3339(now_utc(), false);
    // A report whose printed signature does not check out with the printed key is of no use.
    if (!signature_verifies(public_key_hex, first.bytes, out.signature.signature_hex))
        throw AppError::internal("the report signature does not verify with the identity's public key");

    PageBuilder block(ctx);
    block.current().clear();
    signature_page(block, pages.signature_y, out.signature, false);
    out.signed_bytes = first.bytes.size();
    out.bytes = doc.append_to_page(first, last_page, block.current());
    return out;
}

}  // namespace

SignedReport render_signed_entry_report(const AuditEntry& entry, const std::vector<Attestation>& attestations,
                                        std::string_view signer_display_name, std::string_view language,
                                        const std::string& public_key_hex, ReportIdentity& identity) {
    return render_signed("doc_title_entry", language, public_key_hex, identity, [&](const ReportContext& ctx) {
        return layout_entry_report(ctx, entry, attestations, signer_display_name, std::nullopt);
    });
}

SignedReport render_signed_range_report(const std::vector<AuditEntry>& entries, const std::string& public_key_hex,
                                        std::string_view signer_display_name, std::string_view scope_line,
                                        std::string_view language, ReportIdentity& identity) {
    return render_signed("doc_title_range", language, public_key_hex, identity, [&](const ReportContext& ctx) {
        return layout_range_report(ctx, entries, public_key_hex, signer_display_name, scope_line, std::nullopt);
    });
}

std::string save_report_pdf(std::string_view bytes, std::string_view kind, std::int64_t id) {
    namespace fs = std::filesystem;
    const std::int64_t now = unix_seconds_now();
    const std::string stem =
        "kestrin-report-" + std::string(kind) + "-" + std::to_string(id) + "-" + std::to_string(now);
    const std::optional<fs::path> folder = report_folder();
    if (!folder) throw AppError::internal("could not find downloads or documents directory");
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) throw AppError::io(ec.message(), ec.value());

    // Written under a temporary name and named only once complete, so a failure leaves no
    // partial report; a report made in the same second takes the next free name.
    fs::path target;
    const auto names = [&stem](int n) -> std::optional<std::string> {
        if (n == 0) return stem + ".pdf";
        if (n < kMaxNameCandidates) return stem + " (" + std::to_string(n + 1) + ").pdf";
        return std::nullopt;
    };
    if (const int err = platform::write_new_file(*folder, bytes, names, target)) throw AppError::from_errno(err);
    return sanitize_utf8(target.string());
}

std::optional<std::filesystem::path> report_folder() {
    auto folder = platform::downloads_dir();
    if (!folder) folder = platform::documents_dir();
    return folder;
}

}  // namespace kestrin::reports
