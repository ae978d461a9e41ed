// Rendering a report twice, signing the first rendition and saving the second.

#include "reports/signing/signed_report.hpp"

#include <filesystem>

#include "base/app_error.hpp"
#include "base/sha256.hpp"
#include "base/time.hpp"
#include "base/utf8.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "reports/layout/report_texts.hpp"
#include "reports/pdf/report_document.hpp"

namespace kestrin::reports {

namespace {

// Whether the signature checks out over the digest with the key.
bool signature_verifies(std::string_view public_key_hex, const Sha256Digest& digest, std::string_view signature_hex) {
    // An IdentityError becomes a plain false, so that the caller has one failure to handle; other
    // exceptions pass through.
    try {
        return verify_signature_of_digest(public_key_hex, digest, signature_hex);
    } catch (const IdentityError&) {
        return false;
    }
}

// Limits the search for a free file name: the plain name, then "(2)" up to "(10000)".
constexpr int kMaxNameCandidates = 10000;

// Passes bytes on and hashes them.
class HashingSink : public pdf::ByteSink {
public:
    explicit HashingSink(pdf::ByteSink& out) : out_(out) {}
    void write(std::string_view bytes) override {
        hash_.update(bytes);
        out_.write(bytes);
    }
    Sha256Digest digest() const { return hash_.digest(); }

private:
    pdf::ByteSink& out_;
    Sha256 hash_;
};

using LayoutFn = std::function<ReportPages(const ReportContext&)>;

// The path shared by both reports. The first revision runs through the hashing sink, its digest is
// signed, and the block that shows the signature is then appended straight to `out`. The block
// cannot be part of the signed bytes, because its text is known only after they are complete.
WrittenReport write_signed(pdf::ByteSink& out, const char* title_key, std::string_view language,
                           const std::string& public_key_hex, const DigestSigner& sign, const LayoutFn& layout) {
    pdf::Document doc(std::string(report_label(language, title_key)));
    doc.set_creation_time(unix_seconds_now());
    ReportContext ctx = new_report_document(doc, language);
    // Comes before begin, because the signature and time are not known until the first revision,
    // with its fonts, has been written.
    reserve_signature_glyphs(ctx);

    HashingSink first_revision(out);
    doc.begin(first_revision);
    // Set only while the layout runs, which may then hand finished pages to the document itself.
    // It is cleared before the block's PageBuilder is made from the same context.
    ctx.pages_to_document = true;
    ReportPages pages = layout(ctx);
    ctx.pages_to_document = false;
    for (const auto& page : pages.pages) doc.add_page(page);
    // Counted from the document rather than from pages.pages, which need not hold pages that the
    // layout has already passed on.
    const std::size_t last_page = doc.page_count() - 1;
    const pdf::SavedLayout saved = doc.finish();
    // Taken after finish, so that it covers the first revision to its end. What append_to_page
    // writes later goes to `out` directly and is not hashed.
    const Sha256Digest digest = first_revision.digest();

    WrittenReport written;
    // `out` already holds the whole first revision here. If signing or the check below throws, the
    // caller has to discard what it received; save_report_pdf_as does so by naming the file last.
    written.signature.signature_hex = sign(digest);
    written.signature.public_key_hex = public_key_hex;
    written.signature.signed_at = format_rfc3339(now_utc(), false);
    // A report whose printed signature does not check out with the printed key is of no use.
    if (!signature_verifies(public_key_hex, digest, written.signature.signature_hex))
        throw AppError::internal("the report signature does not verify with the identity's public key");

    PageBuilder block(ctx);
    // Emptied so that only what signature_page draws is appended to the last page, and nothing a
    // new PageBuilder may start its page with.
    block.current().clear();
    // No rule is drawn, since the layout, called without a signature, has already put one at
    // signature_y.
    signature_page(block, pages.signature_y, written.signature, false);
    // The signed prefix ends where the first revision ends; the update follows it.
    written.signed_bytes = saved.size;
    doc.append_to_page(saved, last_page, block.current(), out);
    return written;
}

// In memory, signed by an identity that is given the bytes themselves.
SignedReport render_in_memory(ReportIdentity& identity,
                              const std::function<WrittenReport(pdf::ByteSink&, const DigestSigner&)>& write) {
    pdf::StringSink sink;
    // The sink holds exactly the first revision when the signer is called.
    const WrittenReport written = write(sink, [&](const Sha256Digest&) { return identity.sign(sink.bytes()); });
    SignedReport out;
    out.bytes = sink.take();
    out.signed_bytes = written.signed_bytes;
    out.signature = written.signature;
    return out;
}

}  // namespace

WrittenReport write_signed_entry_report(pdf::ByteSink& out, const AuditEntry& entry,
                                        const std::vector<Attestation>& attestations,
                                        std::string_view signer_display_name, std::string_view language,
                                        const std::string& public_key_hex, const DigestSigner& sign) {
    // The lambda borrows the arguments by reference, which holds because write_signed runs the
    // layout before it returns.
    return write_signed(out, "doc_title_entry", language, public_key_hex, sign, [&](const ReportContext& ctx) {
        return layout_entry_report(ctx, entry, attestations, signer_display_name, std::nullopt);
    });
}

WrittenReport write_signed_range_report(pdf::ByteSink& out, const RangeEntries& entries,
                                        const std::string& public_key_hex, std::string_view signer_display_name,
                                        std::string_view scope_line, std::string_view language,
                                        const DigestSigner& sign) {
    return write_signed(out, "doc_title_range", language, public_key_hex, sign, [&](const ReportContext& ctx) {
        return layout_range_report(ctx, entries, public_key_hex, signer_display_name, scope_line, std::nullopt);
    });
}

SignedReport render_signed_entry_report(const AuditEntry& entry, const std::vector<Attestation>& attestations,
                                        std::string_view signer_display_name, std::string_view language,
                                        const std::string& public_key_hex, ReportIdentity& identity) {
    return render_in_memory(identity, [&](pdf::ByteSink& sink, const DigestSigner& sign) {
        return write_signed_entry_report(sink, entry, attestations, signer_display_name, language, public_key_hex,
                                         sign);
    });
}

SignedReport render_signed_range_report(const std::vector<AuditEntry>& entries, const std::string& public_key_hex,
                                        std::string_view signer_display_name, std::string_view scope_line,
                                        std::string_view language, ReportIdentity& identity) {
    // Presents the vector in visitor form; each call walks it from the start. It refers to
    // `entries` without copying, so it must not outlive this call.
    const RangeEntries all = [&entries](const EntryVisitor& visit) {
        for (const auto& e : entries) visit(e);
    };
    return render_in_memory(identity, [&](pdf::ByteSink& sink, const DigestSigner& sign) {
        return write_signed_range_report(sink, all, public_key_hex, signer_display_name, scope_line, language, sign);
    });
}

namespace {

// Collects writes into blocks for the file.
class FileSink : public pdf::ByteSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override {
        // A block is written once at least 65536 bytes are held, so it can be longer: 65000 bytes
        // held plus 1000 new ones go out as 66000.
        buffer_.append(bytes);
        if (buffer_.size() >= kBlock) flush();
    }
    // Has to be called after the last write as well. No destructor does it, so a remainder below
    // 65536 bytes would otherwise be missing from the file.
    void flush() {
        if (const int err = platform::write_all(fd_, buffer_)) throw AppError::from_errno(err);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    int fd_;
    std::string buffer_;
};

}  // namespace

std::string save_report_pdf_as(std::string_view kind, std::int64_t id, const std::function<void(pdf::ByteSink&)>& write) {
    namespace fs = std::filesystem;
    const std::int64_t now = unix_seconds_now();
    const std::string stem =
        "kestrin-report-" + std::string(kind) + "-" + std::to_string(id) + "-" + std::to_string(now);
    const std::optional<fs::path> folder = report_folder();
    if (!folder) throw AppError::internal("could not find downloads or documents directory");
    std::error_code ec;
    // A folder that already exists is no error here; ec is set only when it could not be made.
    fs::create_directories(*folder, ec);
    if (ec) throw AppError::io(ec.message(), ec.value());

    // Written under a temporary name and named only once complete, so a failure leaves no
    // partial report; a report made in the same second takes the next free name.
    platform::StagedFile file;
    if (const int err = file.create(*folder, 0666)) throw AppError::from_errno(err);
    FileSink sink(file.fd());
    write(sink);
    // The remainder must reach the file before link_at_free_name gives it its final name.
    sink.flush();
    fs::path target;
    // Candidate 0 is the plain name and candidate 1 ends in " (2).pdf", hence n + 1. nullopt ends
    // the candidates.
    const auto names = [&stem](int n) -> std::optional<std::string> {
        if (n == 0) return stem + ".pdf";
        if (n < kMaxNameCandidates) return stem + " (" + std::to_string(n + 1) + ").pdf";
        return std::nullopt;
    };
    if (const int err = file.link_at_free_name(names, target)) throw AppError::from_errno(err);
    // For a path that is not valid UTF-8 the returned text differs from the real name on disk, so
    // it suits display rather than reopening the file.
    return sanitize_utf8(target.string());
}

std::string save_report_pdf(std::string_view bytes, std::string_view kind, std::int64_t id) {
    return save_report_pdf_as(kind, id, [bytes](pdf::ByteSink& out) { out.write(bytes); });
}

std::optional<std::filesystem::path> report_folder() {
    auto folder = platform::downloads_dir();
    if (!folder) folder = platform::documents_dir();
    return folder;
}

}  // namespace kestrin::reports
