/*
 * Draws the signature block as lines at fixed offsets below y, and separately reserves the glyphs
 * those lines need. The two jobs must be kept in step: a label key or character that is drawn but
 * not reserved would be absent from the font subsets when the block is added to a saved rendition.
 */
#include "reports/signing/signature_block.hpp"

#include "reports/layout/report_texts.hpp"
#include "reports/pdf/truetype_font.hpp"

namespace kestrin::reports {

namespace {

constexpr std::size_t kLabelWidth = 15;

// A label padded with blanks to 15 characters; a longer one is not cut.
std::string padded(std::string_view label) {
    std::string out(label);
    // Counts code points, not bytes, so that accented labels still line up: "Schlüssel" is 10
    // bytes but 9 characters and gets 6 blanks.
    const std::size_t chars = pdf::decode_utf8(label).size();
    if (chars < kLabelWidth) out.append(kLabelWidth - chars, ' ');
    return out;
}

}  // namespace

void signature_page(PageBuilder& pb, float y, const ReportSignature& sig, bool with_rule) {
    if (with_rule) pb.rule(y);
    pb.text(20, y - 6, pb.t("sig_title"), pb.ctx().semibold, 9, colours::teal);
    const std::string_view signature = sig.signature_hex;
    pb.mono_line(y - 11.5f, padded(pb.t("sig_signed_by")) + sig.public_key_hex);
    // The signature is split after 64 digits. The min on the second half keeps substr's start
    // within the string, since a start past the end throws std::out_of_range.
    pb.mono_line(y - 16, padded(pb.t("sig_signature")) + std::string(signature.substr(0, 64)));
    pb.mono_line(y - 20.5f, std::string(13, ' ') + std::string(signature.substr(std::min<std::size_t>(64, signature.size()))));
    pb.mono_line(y - 25, padded(pb.t("sig_generated")) + sig.signed_at);
    pb.mono_line(y - 29.5f, padded(pb.t("sig_algorithm")) + "Ed25519");
    pb.mono_line(y - 34, pb.t("sig_verify_1"));
    pb.mono_line(y - 38, std::string(15, ' ') + std::string(pb.t("sig_verify_2")));
    // A language whose third text is empty gets no third line.
    if (!pb.t("sig_verify_3").empty()) pb.mono_line(y - 42, std::string(15, ' ') + std::string(pb.t("sig_verify_3")));
}

void reserve_signature_glyphs(const ReportContext& ctx) {
    pdf::Document& doc = *ctx.doc;
    const std::string_view lang = ctx.language;
    doc.reserve_text(ctx.semibold, report_label(lang, "sig_title"));
    for (const char* key : {"sig_signed_by", "sig_signature", "sig_generated", "sig_algorithm", "sig_verify_1",
                            "sig_verify_2", "sig_verify_3"})
        doc.reserve_text(ctx.mono, report_label(lang, key));
    // Hexadecimal values, the RFC 3339 time and the algorithm's name.
    doc.reserve_text(ctx.mono, " 0123456789abcdefABCDEF-+:.TZ Ed25519");
}

}  // namespace kestrin::reports
