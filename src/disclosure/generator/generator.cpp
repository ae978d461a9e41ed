// Disclosure sets for a log entry: its verdict, the captions per platform and the spoken line.

#include "disclosure/generator/generator.hpp"

#include "attestations/effective_verdict.hpp"
#include "base/utf8.hpp"
#include "disclosure/templates_i18n/templates.hpp"

namespace kestrin {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 matches, while the lead byte 0xC3 and
// ASCII do not.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

Json optional_text(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// The common start of each set; returned unchanged, it is a verdict with no captions and no notes.
DisclosureSet without_platforms(std::string verdict, std::string_view language) {
    DisclosureSet s;
    s.verdict = std::move(verdict);
    s.language = std::string(language);
    return s;
}

// caption_verdict selects the wording and may differ from the verdict reported in the set. A note,
// when present, is put before each platform's explanation.
std::vector<PlatformDisclosure> build_platform_disclosures(std::string_view language,
                                                           std::string_view caption_verdict,
                                                           std::string_view media_kind, std::string_view reference,
                                                           const std::optional<std::string>& note) {
    std::vector<PlatformDisclosure> items;
    items.reserve(kDisclosurePlatforms.size());
    // The cast in the loop needs the enumerators to run from 0 in the order of the names. This
    // catches a change of count, but not a change of order.
    static_assert(static_cast<std::size_t>(DisclosurePlatform::Generic) + 1 == kDisclosurePlatforms.size());
    for (std::size_t i = 0; i < kDisclosurePlatforms.size(); ++i) {
        const auto platform = static_cast<DisclosurePlatform>(i);  // the wire names are in its order
        auto texts = caption_and_explanation(language, caption_verdict, media_kind, platform);
        PlatformDisclosure p;
        p.platform = kDisclosurePlatforms[i];
        // The reference is filled in before counting, so character_count covers the final text and
        // not the placeholder.
        p.caption_text = replace_all(texts.caption, "{ref}", reference);
        p.character_count = count_scalar_values(p.caption_text);
        p.explanation = note ? *note + " " + texts.explanation : std::move(texts.explanation);
        p.spoken = spoken_line(language, caption_verdict, media_kind, platform);
        items.push_back(std::move(p));
    }
    return items;
}

// The kind of the entry's latest declaration (latest_attestation of its complete list), or
// nullopt when it has none. Rows that cannot be read or whose kind is not recognised are passed
// over; a failure while reading is thrown.
std::optional<AttestationKind> latest_declaration_kind(AuditDb& db, std::int64_t entry_id) {
    // latest points into list, so the list must stay a named local until the kind has been copied
    // out.
    const std::vector<Attestation> list = complete_attestations_for_entry(db, entry_id);
    const Attestation* latest = latest_attestation(list);
    return latest ? std::optional<AttestationKind>(latest->kind) : std::nullopt;
}

}  // namespace

Json platform_disclosure_to_json(const PlatformDisclosure& p) {
    Json j = Json::object();
    j["platform"] = p.platform;
    j["captionText"] = p.caption_text;
    j["characterCount"] = p.character_count;
    j["explanation"] = p.explanation;
    j["spoken"] = optional_text(p.spoken);
    return j;
}

// All five keys are written for each set: without captions platforms is an empty array, and a
// missing note is null.
Json disclosure_set_to_json(const DisclosureSet& s) {
    Json platforms = Json::array();
    for (const auto& p : s.platforms) platforms.push_back(platform_disclosure_to_json(p));
    Json j = Json::object();
    j["verdict"] = s.verdict;
    j["language"] = s.language;
    j["platforms"] = std::move(platforms);
    j["authenticNote"] = optional_text(s.authentic_note);
    j["attestationNote"] = optional_text(s.attestation_note);
    return j;
}

const char* disclosure_media_kind(FileType type) {
    switch (type) {
        case FileType::Video: return "video";
        case FileType::Audio: return "audio";
        default: return "image";
    }
}

std::string disclosure_reference(std::string_view sha256) {
    // Counted in characters so that a stray multi-byte text is never cut inside a character.
    std::size_t end = 0;
    int chars = 0;
    while (end < sha256.size()) {
        if (!is_continuation(static_cast<unsigned char>(sha256[end]))) {
            // The stop comes at the lead byte of the ninth character, so the continuation bytes of
            // the eighth are still taken. Twelve hex digits are cut to 8 bytes; nine two-byte
            // characters are cut to 16 bytes.
            if (chars == 8) break;
            ++chars;
        }
        ++end;
    }
    return std::string(sha256.substr(0, end));
}

std::int64_t count_scalar_values(std::string_view text) {
    return static_cast<std::int64_t>(utf8_scalar_count(text));
}

// The likely and leaning verdicts share one word, so the note states what was declared without a
// degree of certainty.
std::string attestation_note(std::string_view language, Verdict verdict, bool no_analysis) {
    const auto& t = templates_for_language(language);
    std::string_view word;
    switch (verdict) {
        case Verdict::LikelyAi:
        case Verdict::LeansAi: word = t.word_ai; break;
        case Verdict::LikelyAuthentic:
        case Verdict::LeansAuthentic: word = t.word_authentic; break;
        case Verdict::PartialAi: word = t.word_partial; break;
        case Verdict::Inconclusive: word = t.word_inconclusive; break;
    }
    // The test is on the code of the templates found, not on the requested language. English is
    // assembled below, with the sentence about the analysis put in front when there was none;
    // other languages have a full template for each case, with {label} as the place of the word.
    if (t.code != "en")
        return replace_all(no_analysis ? t.note_template_failed : t.note_template, "{label}", word);
    std::string note = no_analysis ? "Model analysis did not complete. " : "";
    note += "This disclosure reflects your attestation that the content is ";
    note += word;
    note += '.';
    return note;
}

// The order of the tests is the rule: an assessment ends first whatever else is set, an entry with
// neither analysis nor declaration is pending, and a declaration goes before the analysis, which
// is still passed to declared_verdict_of.
DisclosureSet disclosures_from_facts(const DisclosureFacts& facts, std::string_view language) {
    if (facts.file_type == FileType::Assessment) return without_platforms("assessment", language);
    if (!facts.analysis_verdict && !facts.latest_declaration) return without_platforms("pending", language);

    const bool declared = facts.latest_declaration.has_value();
    // The pending test above guarantees that an analysis verdict exists when nothing is declared,
    // so the dereference is valid.
    const Verdict verdict =
        declared ? declared_verdict_of(*facts.latest_declaration, facts.analysis_verdict) : *facts.analysis_verdict;
    std::optional<std::string> note;
    if (declared) note = attestation_note(language, verdict, !facts.analysis_verdict.has_value());

    DisclosureSet s = without_platforms(verdict_wire_name(verdict), language);
    s.attestation_note = note;
    // An authentic result gets a note in place of captions, worded by whether it rests on a
    // declaration or on the model. The attestation note set above stays in the set.
    if (verdict == Verdict::LikelyAuthentic || verdict == Verdict::LeansAuthentic) {
        const auto& t = templates_for_language(language);
        s.authentic_note = std::string(declared ? t.authentic_note_declared : t.authentic_note_model);
        return s;
    }
    // Without a declaration the captions do not repeat the model's finding: an entry analysed as
    // LikelyAi and not declared reports that verdict in the set, but its captions use the
    // inconclusive wording.
    const std::string caption_verdict = declared ? s.verdict : std::string("inconclusive");
    s.platforms = build_platform_disclosures(language, caption_verdict, disclosure_media_kind(facts.file_type),
                                             disclosure_reference(facts.sha256), note);
    return s;
}

// Collects the facts and leaves the decision to disclosures_from_facts. The entry and its
// declarations are separate reads, so the lock must cover both for them to match.
DisclosureSet generate_disclosures(AuditDb& db, std::int64_t entry_id, std::string_view language) {
    const AuditEntry entry = get_entry(db, entry_id);
    DisclosureFacts facts;
    facts.file_type = entry.file_type;
    // The rule needs only the file type here, so the declarations are not read and a failure in
    // them cannot affect an assessment.
    if (entry.file_type == FileType::Assessment) return disclosures_from_facts(facts, language);
    facts.sha256 = entry.sha256;
    // An entry without analysis leaves the verdict unset, which leads to pending or, with a
    // declaration, to the note about the incomplete analysis.
    if (entry.analysis) facts.analysis_verdict = entry.analysis->verdict;
    facts.latest_declaration = latest_declaration_kind(db, entry_id);
    return disclosures_from_facts(facts, language);
}

}  // namespace kestrin
