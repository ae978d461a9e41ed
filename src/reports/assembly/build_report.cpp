/*
 * Builds a signed PDF report for one audit entry or for a time range and returns what the save
 * function gives back. The public key and signer name are loaded first, then the scope selects a
 * writer, which runs inside a callback that receives the output sink. Signing goes through a
 * callback as well, so the writers are handed a function and not the secret key.
 */
#include "reports/assembly/build_report.hpp"

#include "audit/db/settings.hpp"
#include "base/app_error.hpp"
#include "base/time.hpp"
#include "crypto/identity/identity.hpp"
#include "crypto/identity/signing_keys.hpp"
#include "reports/layout/page_builder.hpp"
#include "reports/layout/report_texts.hpp"
#include "reports/signing/signed_report.hpp"

namespace kestrin::reports {

namespace {

// The stored identity: its secret key is read only when the first rendition is ready.
class StoredIdentity : public ReportIdentity {
public:
    explicit StoredIdentity(AuditDb& db) : db_(db) {}
    std::string public_key_hex() override {
        return core_error_reply([&] { return load_public_key_hex(db_); });
    }
    std::string sign(std::string_view bytes) override {
        return core_error_reply([&] {
            // The secret is loaded for each signature and lives only until this lambda returns;
            // keep it out of the members.
            const SecretString secret = load_secret_key_hex(db_);
            return sign_message(secret.view(), bytes);
        });
    }
    std::string sign_digest(const Sha256Digest& digest) {
        return core_error_reply([&] {
            const SecretString secret = load_secret_key_hex(db_);
            return sign_message_digest(secret.view(), digest);
        });
    }

private:
    AuditDb& db_;
};

// Null means that the scope line gets no type piece, either because there is no filter or because
// the type has no label here.
const char* type_piece_key(std::optional<FileType> t) {
    if (!t) return nullptr;
    switch (*t) {
        case FileType::Image: return "scope_images";
        case FileType::Audio: return "scope_audio";
        case FileType::Video: return "scope_video";
        case FileType::Assessment: return "scope_assessments";
        default: return nullptr;
    }
}

}  // namespace

// Dates are in UTC: from 0 to 86400 gives "1970-01-01", the label, then "1970-01-02".
std::string report_scope_line(std::string_view language, const RangeScope& range) {
    std::string line = format_utc(range.from_unix, "%Y-%m-%d");
    line += report_label(language, "scope_to");
    line += format_utc(range.to_unix, "%Y-%m-%d");
    if (const char* key = type_piece_key(range.type_filter)) line += report_label(language, key);
    return line;
}

std::string report_signer_display_name(AuditDb& db, std::string_view public_key_hex) {
    // An empty handle counts as none. The fallback shows the first 16 hex digits of the key, or
    // all of a shorter one.
    if (auto handle = get_setting(db, "claimed_handle"); handle && !handle->empty()) return *handle;
    return "key " + std::string(public_key_hex.substr(0, 16));
}

std::string build_pdf_report(AuditDb& db, const ReportScope& scope, std::string_view language) {
    StoredIdentity identity(db);
    const std::string public_key = identity.public_key_hex();
    const std::string signer = report_signer_display_name(db, public_key);
    // Holds a reference to the local identity, so it must not be called after this function
    // returns.
    const DigestSigner sign = [&identity](const Sha256Digest& digest) { return identity.sign_digest(digest); };

    if (const auto* single = std::get_if<SingleEntryScope>(&scope)) {
        // Entry and attestations are read before saving starts, so if either read throws, no save
        // has begun.
        const AuditEntry entry = get_entry(db, single->entry_id);
        const std::vector<Attestation> attestations = complete_attestations_for_entry(db, single->entry_id);
        return save_report_pdf_as("entry", single->entry_id, [&](pdf::ByteSink& out) {
            write_signed_entry_report(out, entry, attestations, signer, language, public_key, sign);
        });
    }

    const auto& range = std::get<RangeScope>(scope);
    std::optional<std::string> filter;
    if (range.type_filter) filter = file_type_name(*range.type_filter);
    const std::string scope_line = report_scope_line(language, range);
    // Nothing is read here: each call runs the range query anew and passes the entries to the
    // visitor, so they need not be gathered in a list first. Filter, range and database are
    // captured by reference and must outlive the calls.
    const RangeEntries entries = [&](const EntryVisitor& visit) {
        for_each_entry_in_range(db, range.from_unix, range.to_unix, filter, visit);
    };
    // A range has no id of its own, so the current time in seconds takes the place the entry id
    // has above.
    return save_report_pdf_as("range", unix_seconds_now(), [&](pdf::ByteSink& out) {
        write_signed_range_report(out, entries, public_key, signer, scope_line, language, sign);
    });
}

}  // namespace kestrin::reports
