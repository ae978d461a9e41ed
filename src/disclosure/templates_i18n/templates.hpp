#pragma once
// The disclosure texts of the five languages, and how a caption, an explanation and a spoken
// line are picked for a verdict, a media kind and a platform. "{ref}" and "{label}" are left
// in place for the generator; the media nouns are filled in here.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrin {

// One constant record per language. Members in their fixed order; the noun lists hold the
// placeholder names (without braces) and, at the same positions, their replacements.
struct DisclosureTemplates {
    std::string_view code;
    std::string_view authentic_note_declared;
    std::string_view authentic_note_model;
    std::string_view note_template;         // empty for English
    std::string_view note_template_failed;  // empty for English
    std::string_view word_ai;
    std::string_view word_authentic;
    std::string_view word_partial;
    std::string_view word_inconclusive;
    std::span<const std::string_view> noun_placeholders;
    std::span<const std::string_view> nouns_image;
    std::span<const std::string_view> nouns_audio;
    std::span<const std::string_view> nouns_video;
    std::string_view caption_ai_instagram;
    std::string_view caption_ai_youtube;
    std::string_view caption_ai_podcast;
    std::string_view caption_ai_generic;
    std::string_view caption_partial_instagram;
    std::string_view caption_partial_youtube;
    std::string_view caption_partial_podcast;
    std::string_view caption_partial_generic;
    std::string_view caption_unconfirmed_instagram;
    std::string_view caption_unconfirmed_youtube;
    std::string_view caption_unconfirmed_podcast;
    std::string_view caption_unconfirmed_generic;
    std::string_view explanation_ai;
    std::string_view explanation_ai_audio;
    std::string_view explanation_unconfirmed;
    std::string_view spoken_ai;
    std::string_view spoken_partial;
};

// The five records: en, de, fr, it, es.
std::span<const DisclosureTemplates> all_disclosure_templates();

// "de", "fr", "it" or "es" compared byte for byte; every other code gives English.
const DisclosureTemplates& templates_for_language(std::string_view code);

struct CaptionAndExplanation {
    std::string caption;
    std::string explanation;
};

// The platforms a caption is written for, in the order of the generator's platform texts
// (kDisclosurePlatforms).
enum class DisclosurePlatform { Instagram, YouTube, Podcast, Generic };

// caption_verdict: a verdict wire name ("likelyai", "partialai" pick their own captions; every
// other value the unconfirmed ones). media_kind: "image", "audio" or "video" (others read as
// image).
CaptionAndExplanation caption_and_explanation(std::string_view language, std::string_view caption_verdict,
                                              std::string_view media_kind, DisclosurePlatform platform);

// The line to say aloud: only for audio on the podcast platform with an AI or partial verdict.
std::optional<std::string> spoken_line(std::string_view language, std::string_view caption_verdict,
                                       std::string_view media_kind, DisclosurePlatform platform);

// The record's article contractions (Italian, Spanish), then its noun placeholders.
std::string fill_media_placeholders(const DisclosureTemplates& record, std::string_view text,
                                    std::string_view media_kind);

// Every occurrence of `from` replaced by `to`, scanning past each replacement.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace kestrin
