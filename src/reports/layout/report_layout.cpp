// The entry report and the range report laid out on pages.

#include "reports/layout/report_layout.hpp"

#include <charconv>
#include <system_error>

#include "attestations/effective_verdict.hpp"
#include "base/time.hpp"
#include "reports/layout/page_builder.hpp"
#include "reports/layout/report_texts.hpp"

namespace kestrin::reports {

namespace {

// One decimal with a point whatever the process locale says.
std::string fixed1(double v) {
    // The longest finite double has 309 digits before the point, so with sign, point and one
    // decimal it fits in 400 bytes.
    char b[400];
    const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 1);
    return r.ec == std::errc() ? std::string(b, r.ptr) : std::string("0.0");
}

std::string file_type_key(FileType t) { return std::string("ft_") + file_type_name(t); }

// Draws the signature block, or in an unsigned rendition the plain rule in its place, and
// gives the pages.
ReportPages finish_pages(PageBuilder& pb, const std::optional<ReportSignature>& signature) {
    // Makes sure the block starts at 133 mm or higher: the cursor is at least 138 after this
    // check, and y lies 5 below it. Both branches use the same y, so signed and unsigned
    // renditions of the same content place the block or the rule at the same height.
    pb.needs(52);
    const float y = pb.cursor - 5;
    if (signature)
        signature_page(pb, y, *signature);
    else
        pb.rule(y);
    // y always refers to the last page of the result. With ctx.pages_to_document that is the one
    // page returned, and it has not yet been added to the document.
    return ReportPages{pb.take_pages(), y};
}

void wrapped(PageBuilder& pb, std::string_view text, float size, float step) {
    // Room is checked line by line, so a long text can continue on the next page. The check of 5
    // mm covers the steps used by the callers, 4.25 to 5.
    for (const auto& line : wrap_words(text, 90)) {
        pb.needs(5);
        pb.text_line(line, size, step);
    }
}

}  // namespace

// Draws the sections in a fixed order down the page: entry, analysis, the latest attestation if
// there is one, context, then the signature block. Each part moves the shared cursor, so moving
// one part shifts everything after it.
ReportPages layout_entry_report(const ReportContext& ctx, const AuditEntry& entry,
                                const std::vector<Attestation>& attestations,
                                std::string_view signer_display_name, const std::optional<ReportSignature>& signature) {
    PageBuilder pb(ctx);
    const std::string_view lang = ctx.language;
    pb.page_bands(pb.t("title_entry"), signer_display_name);
    pb.section_heading(pb.t("sec_entry"));

    pb.label_row(pb.t("l_file"), entry.file_name);
    pb.needs(5);
    pb.mono_label_row(pb.t("l_sha"), shorten_hash(entry.sha256));
    const std::string_view sha = entry.sha256;
    // A SHA-256 of 64 digits is split into two lines of 32, with the parenthesis opened on the
    // first and closed on the second. The size test matters because substr(32) throws on a shorter
    // text.
    const std::string first = std::string(sha.substr(0, 32));
    const std::string rest = sha.size() > 32 ? std::string(sha.substr(32)) : std::string();
    pb.text(pb.value_x(), pb.cursor, "(" + std::string(pb.t("full")) + std::string(pb.colon()) + " " + first,
            ctx.mono, 7.5f, colours::text);
    pb.cursor -= 4;
    pb.text(pb.value_x(), pb.cursor, rest + ")", ctx.mono, 7.5f, colours::text);
    pb.cursor -= 4;
    pb.cursor -= 0.5f;
    pb.label_row(pb.t("l_recorded"), format_utc(entry.timestamp.seconds, "%Y-%m-%d %H:%M:%S UTC"));
    pb.label_row(pb.t("l_filetype"), pb.t(file_type_key(entry.file_type)));
    pb.label_row(pb.t("l_chain"), "#" + std::to_string(entry.id));
    // A file of 1536 bytes shows 1536 and, after division by 1024, 1.5.
    pb.label_row(pb.t("l_filesize"), std::to_string(entry.file_size) + " " + std::string(pb.t("w_bytes")) + " (" +
                                         fixed1(static_cast<double>(entry.file_size) / 1024.0) + " " +
                                         std::string(pb.t("w_kb")) + ")");

    pb.section_heading(pb.t("sec_analysis"));
    const std::optional<AnalysisResult>& analysis = entry.analysis;
    if (!analysis) {
        pb.text_line(pb.t("no_analysis"), 10, 5);
    } else {
        const AnalysisResult& a = *analysis;
        pb.label_row(pb.t("l_verdict"), report_verdict_label_long(lang, a.verdict));
        // Wrapped at 56 bytes rather than the 90 used for full-width text, because these lines
        // start at the value column. The first line shares the row with the label and the others
        // follow below it without one.
        const auto model_lines = wrap_words(a.model_name + " (" + a.model_version + ")", 56);
        pb.label_row(pb.t("l_model"), model_lines.empty() ? std::string() : model_lines.front());
        for (std::size_t i = 1; i < model_lines.size(); ++i) {
            pb.text(pb.value_x(), pb.cursor, model_lines[i], ctx.regular, 10, colours::text);
            pb.cursor -= 5;
        }
        // The stored probabilities are scaled by 100 for print: 0.873 becomes "87.3%".
        pb.label_row(pb.t("l_ai_prob"), fixed1(static_cast<double>(a.ai_probability * 100.0f)) + "%");
        pb.label_row(pb.t("l_auth_prob"), fixed1(static_cast<double>(a.authentic_probability * 100.0f)) + "%");
        pb.label_row(pb.t("l_inference"), std::to_string(a.inference_ms) + " ms");
        // Results whose metadata is neither audio nor video get no extra rows.
        if (const auto* audio = std::get_if<AudioMetadata>(&a.metadata)) {
            pb.label_row(pb.t("l_duration"), fixed1(static_cast<double>(audio->duration_seconds)) + "s");
            pb.label_row(pb.t("l_segments"), std::to_string(audio->windows_analyzed));
            pb.label_row(pb.t("l_samplerate"), std::to_string(audio->sample_rate) + " Hz");
        } else if (const auto* video = std::get_if<VideoMetadata>(&a.metadata)) {
            pb.label_row(pb.t("l_duration"), fixed1(static_cast<double>(video->duration_seconds)) + "s");
            pb.label_row(pb.t("l_frames"), std::to_string(video->frames_analyzed));
        }
        if (a.note) {
            pb.needs(10);
            pb.text_line(std::string(pb.t("w_note")) + std::string(pb.colon()) + " " + *a.note, 9, 4.5f);
        }
    }

    // Without an attestation the whole section, heading included, is left out.
    if (const Attestation* att = latest_attestation(attestations)) {
        // Stays empty when the entry has no analysis. The row for the model then says it is
        // unavailable, and declared_verdict_of has to work from the kind of attestation alone.
        const std::optional<Verdict> model = analysis ? std::optional<Verdict>(analysis->verdict) : std::nullopt;
        pb.section_heading(pb.t("sec_attestation"));
        pb.label_row(pb.t("l_kind"), report_kind_label(lang, attestation_kind_db_name(att->kind)));
        pb.label_row(pb.t("l_model_verdict"),
                     model ? report_verdict_label_long(lang, *model) : pb.t("model_unavailable"));
        pb.label_row(pb.t("l_human_verdict"), report_verdict_label_long(lang, declared_verdict_of(att->kind, model)));
        pb.mono_label_row(pb.t("l_signer"), shorten_hash(att->signer_public_key_hex));
        // A time that instant_from_unix cannot represent is printed as its raw number of seconds
        // instead of a date.
        pb.label_row(pb.t("l_attested_at"), instant_from_unix(att->created_at)
                                                ? format_utc(att->created_at, "%Y-%m-%d %H:%M:%S UTC")
                                                : std::to_string(att->created_at));
        if (att->reason) {
            pb.needs(10);
            wrapped(pb, std::string(pb.t("w_note")) + std::string(pb.colon()) + " " + *att->reason, 10, 5);
        }
        // The number includes the attestation shown above: with three on record it prints 3,
        // though just the latest is detailed.
        if (attestations.size() > 1) {
            pb.cursor -= 2;
            pb.text_line(std::to_string(attestations.size()) + " " + std::string(pb.t("w_attestations_on_record")), 9,
                         4.5f);
        }
        pb.needs(10);
        wrapped(pb, pb.t("att_authoritative"), 9, 4.5f);
    }

    pb.section_heading(pb.t("sec_context"));
    wrapped(pb, pb.t("context_text"), 10, 5);
    // Has to come last, since it takes the pages out of the builder.
    return finish_pages(pb, signature);
}

ReportPages layout_range_report(const ReportContext& ctx, const std::vector<AuditEntry>& entries,
                                std::string_view public_key_hex, std::string_view signer_display_name,
                                std::string_view scope_line, const std::optional<ReportSignature>& signature) {
    // Adapts the vector to the visitor form so that both overloads share one layout. The lambda
    // refers to the caller's vector and is used only during this call.
    const RangeEntries all = [&entries](const EntryVisitor& visit) {
        for (const auto& e : entries) visit(e);
    };
    return layout_range_report(ctx, all, public_key_hex, signer_display_name, scope_line, signature);
}

// The entries are visited once, in the order given, and each row is drawn during its visit, so the
// caller can stream them instead of holding them all. The signature block follows the table and
// thus ends the report, while the summary with the totals opens it.
ReportPages layout_range_report(const ReportContext& ctx, const RangeEntries& entries, std::string_view public_key_hex,
                                std::string_view signer_display_name, std::string_view scope_line,
                                const std::optional<ReportSignature>& signature) {
    const std::string_view lang = ctx.language;
    // The table is laid out (and, with ctx.pages_to_document, written) while the totals are
    // counted; the first pages, which show the totals, are made last and put in front.
    PageBuilder pb(ctx);
    // The table starts at the top of a page of its own, without the title band. The column
    // headings are drawn just once; pages begun by a later break carry rows only.
    pb.text(20, pb.cursor, pb.t("sec_entries"), ctx.semibold, 11.5f, colours::teal);
    pb.cursor -= 6.5f;
    pb.rule(pb.cursor);
    pb.cursor -= 3;
    pb.text(20, pb.cursor, pb.t("col_time"), ctx.semibold, 8.5f, colours::navy);
    pb.text(50, pb.cursor, pb.t("col_name"), ctx.semibold, 8.5f, colours::navy);
    pb.text(105, pb.cursor, pb.t("col_type"), ctx.semibold, 8.5f, colours::navy);
    pb.text(130, pb.cursor, pb.t("col_verdict"), ctx.semibold, 8.5f, colours::navy);
    pb.text(155, pb.cursor, pb.t("col_hash"), ctx.semibold, 8.5f, colours::navy);
    pb.cursor -= 4.5f;
    pb.rule(pb.cursor);
    pb.cursor -= 3;

    // Indexed by the numeric value of FileType and Verdict, so both sizes must grow with those
    // enums.
    std::size_t by_type[7] = {};
    std::size_t by_verdict[6] = {};
    std::size_t not_analyzed = 0, not_applicable = 0, total = 0;
    entries([&](const AuditEntry& e) {
        ++total;
        ++by_type[static_cast<int>(e.file_type)];
        // Each entry lands in exactly one group, so the six verdict counts, not_analyzed and
        // not_applicable add up to total. Ten entries with six results, one image without a result
        // and three stamps give 6 + 1 + 3. Assessments, stamps and attestations without a result
        // count as not applicable, not as missing an analysis.
        if (e.analysis)
            ++by_verdict[static_cast<int>(e.analysis->verdict)];
        else if (e.file_type == FileType::Image || e.file_type == FileType::Audio ||
                 e.file_type == FileType::Video || e.file_type == FileType::Other)
            ++not_analyzed;
        else
            ++not_applicable;

        pb.needs(5.5f);
        // The x positions 20, 50, 105, 130 and 155 repeat those of the column headings, so change
        // both together.
        pb.text(20, pb.cursor, format_utc(e.timestamp.seconds, "%m-%d %H:%M"), ctx.regular, 8, colours::text);
        pb.text(50, pb.cursor, shorten_chars(e.file_name, 22), ctx.regular, 8, colours::text);
        pb.text(105, pb.cursor, pb.t(file_type_key(e.file_type)), ctx.regular, 8, colours::text);
        pb.text(130, pb.cursor, e.analysis ? report_verdict_label_short(lang, e.analysis->verdict) : "—", ctx.regular,
                8, colours::text);
        pb.text(155, pb.cursor, std::string_view(e.sha256).substr(0, 16), ctx.mono, 7.5f, colours::text);
        pb.cursor -= 5;
    });
    // Finished before the summary is built: by now the totals are complete, and with
    // ctx.pages_to_document all table pages but the last are in the document.
    ReportPages out = finish_pages(pb, signature);

    ReportContext kept = ctx;
    // With the flag left on, a page break in the summary would append that page after the table.
    // Switched off in a copy, it makes the builder keep its pages until they can be placed in
    // front. The copy is declared before the builder, which refers to it.
    kept.pages_to_document = false;
    PageBuilder front(kept);
    front.page_bands(front.t("title_range"), signer_display_name);
    front.cursor -= 5;
    auto count = [](std::size_t n) { return std::to_string(n); };

    front.label_row(front.t("l_scope"), scope_line);
    front.label_row(front.t("l_total"), count(total));
    front.cursor -= 3;
    front.rule(front.cursor);
    front.cursor -= 3;

    front.section_heading(front.t("sec_by_media"));
    front.label_row(front.t("l_images"), count(by_type[static_cast<int>(FileType::Image)]));
    front.label_row(front.t("l_audio"), count(by_type[static_cast<int>(FileType::Audio)]));
    front.label_row(front.t("l_video"), count(by_type[static_cast<int>(FileType::Video)]));
    front.label_row(front.t("l_assessments"), count(by_type[static_cast<int>(FileType::Assessment)]));
    front.label_row(front.t("l_stamps"), count(by_type[static_cast<int>(FileType::Stamp)]));
    front.label_row(front.t("l_attestations"), count(by_type[static_cast<int>(FileType::Attestation)]));
    // The other rows appear even at zero; this one shows up just when needed, so the media rows
    // still add up to the total.
    if (by_type[static_cast<int>(FileType::Other)] > 0)
        front.label_row(front.t("l_other"), count(by_type[static_cast<int>(FileType::Other)]));

    front.section_heading(front.t("sec_by_verdict"));
    // This list, not the enum, sets the order of the rows; a verdict left out of it would be
    // counted but not shown.
    for (Verdict v : {Verdict::LikelyAi, Verdict::LeansAi, Verdict::Inconclusive, Verdict::LeansAuthentic,
                      Verdict::LikelyAuthentic, Verdict::PartialAi})
        front.label_row(report_result_row_label(lang, v), count(by_verdict[static_cast<int>(v)]));
    front.label_row(front.t("l_not_analyzed"), count(not_analyzed));
    front.label_row(front.t("l_not_applicable"), count(not_applicable));
    front.cursor -= 1;
    wrapped(front, front.t("n_not_applicable"), 8.5f, 4.25f);
    front.cursor -= 3;
    front.rule(front.cursor);
    front.cursor -= 3;

    front.section_heading(front.t("sec_creator"));
    // The key is shortened to 32 digits here, so the row fits on one line.
    front.mono_label_row(front.t("l_pubkey"), shorten_hash(public_key_hex));

    std::vector<pdf::PageOps> first_pages = front.take_pages();
    if (ctx.pages_to_document) {
        // The rising position keeps the summary pages in order: two of them go to 0 and 1, ahead
        // of the table. Using 0 for each would reverse them.
        for (std::size_t i = 0; i < first_pages.size(); ++i) ctx.doc->add_page(first_pages[i], i);
    } else {
        // Here out.pages already holds the whole table. Inserting in front leaves the page with
        // the signature block last, so the height stored in out still applies to it.
        out.pages.insert(out.pages.begin(), std::make_move_iterator(first_pages.begin()),
                         std::make_move_iterator(first_pages.end()));
    }
    return out;
}

}  // namespace kestrin::reports
