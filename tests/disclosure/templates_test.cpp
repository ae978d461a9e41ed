/*
 * Checks the five language records and the functions that pick a text from them and fill in the
 * words for a media kind. The first test fixes the shape of the records, such as equal captions
 * and matching list lengths, and a later test leans on it when it compares several platforms with
 * one field. Filling is tested with literal phrases for grammar, and with fill_media_placeholders
 * as the expected value where only the choice of text matters. The reference placeholder {ref} is
 * left open at this stage, so it must survive in each caption.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disclosure/templates_i18n/templates.hpp"

namespace kestrin {
namespace {

const char* const kMedia[] = {"image", "audio", "video"};
// The order must match all_disclosure_templates(), because the shape test compares the two by
// index.
const char* const kLanguages[] = {"en", "de", "fr", "it", "es"};
using P = DisclosurePlatform;
const P kPlatforms[] = {P::Instagram, P::YouTube, P::Podcast, P::Generic};

std::string name(P platform) { return std::to_string(static_cast<int>(platform)); }

// Lists twelve captions: three families times four platforms. A caption field added to the record
// has to be added here too, or its ending goes unchecked. The result holds views, so the text they
// point to must outlive it.
std::vector<std::string_view> captions(const DisclosureTemplates& t) {
    return {t.caption_ai_instagram,      t.caption_ai_youtube,         t.caption_ai_podcast,
            t.caption_ai_generic,        t.caption_partial_instagram,  t.caption_partial_youtube,
            t.caption_partial_podcast,   t.caption_partial_generic,    t.caption_unconfirmed_instagram,
            t.caption_unconfirmed_youtube, t.caption_unconfirmed_podcast, t.caption_unconfirmed_generic};
}

// Any "{...}" left in a text other than the reference placeholder.
std::string stray_placeholder(const std::string& text) {
    // Walks from brace to brace and stops at the first one that does not open {ref}. In "de {il}
    // {ref}" the brace at 3 fails the comparison and the closing one is at 6, so 6 - 3 + 1 = 4
    // characters, {il}, are returned.
    for (std::size_t pos = text.find('{'); pos != std::string::npos; pos = text.find('{', pos + 1))
        if (text.compare(pos, 5, "{ref}") != 0) return text.substr(pos, text.find('}', pos) - pos + 1);
    return {};
}

TEST(DisclosureTemplates, RecordsKeepTheirShape) {
    const auto all = all_disclosure_templates();
    // Stops here on a different count, as kLanguages has five entries and is indexed in the loop.
    ASSERT_EQ(all.size(), 5u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& t = all[i];
        SCOPED_TRACE(std::string(t.code));
        EXPECT_EQ(t.code, kLanguages[i]);
        // The generic platform repeats the Instagram text, and the unconfirmed caption is one text
        // for all four platforms. Changing one of these fields alone breaks this.
        EXPECT_EQ(t.caption_ai_generic, t.caption_ai_instagram);
        EXPECT_EQ(t.caption_partial_generic, t.caption_partial_instagram);
        EXPECT_EQ(t.caption_unconfirmed_youtube, t.caption_unconfirmed_instagram);
        EXPECT_EQ(t.caption_unconfirmed_podcast, t.caption_unconfirmed_instagram);
        EXPECT_EQ(t.caption_unconfirmed_generic, t.caption_unconfirmed_instagram);
        for (auto c : captions(t)) EXPECT_TRUE(c.ends_with("{ref}")) << c;

        ASSERT_FALSE(t.noun_placeholders.empty());
        // The lists run in parallel: each media kind needs one word per placeholder, so a new
        // placeholder means a new entry in all three noun lists.
        EXPECT_EQ(t.nouns_image.size(), t.noun_placeholders.size());
        EXPECT_EQ(t.nouns_audio.size(), t.noun_placeholders.size());
        EXPECT_EQ(t.nouns_video.size(), t.noun_placeholders.size());
        const std::string first = "{" + std::string(t.noun_placeholders[0]) + "}";
        EXPECT_NE(t.explanation_ai.find(first), std::string_view::npos);

        for (auto w : {t.word_ai, t.word_authentic, t.word_partial, t.word_inconclusive}) EXPECT_FALSE(w.empty());
        for (auto s : {t.authentic_note_declared, t.authentic_note_model, t.explanation_ai, t.explanation_ai_audio,
                       t.explanation_unconfirmed, t.spoken_ai, t.spoken_partial})
            EXPECT_FALSE(s.empty());
        // English has no note templates, so its attestation notes cannot come from these fields.
        // The other languages need {label}, where the word for the verdict goes.
        if (t.code == "en") {
            EXPECT_TRUE(t.note_template.empty());
            EXPECT_TRUE(t.note_template_failed.empty());
        } else {
            EXPECT_NE(t.note_template.find("{label}"), std::string_view::npos);
            // The failed form is the normal note with something in front; the size check rules out
            // two equal strings.
            EXPECT_TRUE(t.note_template_failed.ends_with(t.note_template)) << t.note_template_failed;
            EXPECT_GT(t.note_template_failed.size(), t.note_template.size());
            for (auto s : {t.authentic_note_declared, t.authentic_note_model, t.explanation_ai_audio,
                           t.explanation_unconfirmed, t.spoken_ai, t.spoken_partial})
                EXPECT_EQ(s.find('{'), std::string_view::npos) << s;
        }
    }
}

// Every caption and explanation, filled for every media kind, keeps only "{ref}" open, and
// keeps it exactly once at its end.
TEST(DisclosureTemplates, FillingLeavesOnlyTheReference) {
    // Five languages, three verdicts, three media kinds and four platforms give 180 combinations.
    // The three verdicts reach the AI, partial and unconfirmed texts.
    for (const char* lang : kLanguages)
        for (const char* verdict : {"likelyai", "partialai", "inconclusive"})
            for (const char* media : kMedia)
                for (P platform : kPlatforms) {
                    SCOPED_TRACE(std::string(lang) + " " + verdict + " " + media + " " + name(platform));
                    auto ce = caption_and_explanation(lang, verdict, media, platform);
                    EXPECT_EQ(stray_placeholder(ce.caption), "");
                    EXPECT_EQ(stray_placeholder(ce.explanation), "");
                    EXPECT_TRUE(ce.caption.ends_with("{ref}"));
                    // find returns the first match, so equality with size - 5, the start of a
                    // {ref} that ends the text, proves that there is only one.
                    EXPECT_EQ(ce.caption.find("{ref}"), ce.caption.size() - 5);
                    // stray_placeholder lets {ref} pass, so the explanation needs this separate
                    // check.
                    EXPECT_EQ(ce.explanation.find("{ref}"), std::string::npos);
                }
}

// Lookup neither trims, folds case nor reduces a regional code: "DE", "de " and "de-AT" all give
// English rather than German. An unknown code yields a usable record, not an error.
TEST(DisclosureTemplates, LanguageCodesMatchExactly) {
    struct Case {
        const char* code;
        const char* record;
    };
    const Case cases[] = {{"en", "en"}, {"de", "de"}, {"fr", "fr"},  {"it", "it"},    {"es", "es"},
                          {"EN", "en"}, {"DE", "en"}, {"de ", "en"}, {"en-GB", "en"}, {"de-AT", "en"},
                          {"", "en"},   {"pt", "en"}};
    for (const auto& c : cases) EXPECT_EQ(templates_for_language(c.code).code, c.record) << '"' << c.code << '"';
}

// Nouns, articles and contractions for each language and media kind.
TEST(DisclosureTemplates, CaptionsTakeTheNounsOfTheirLanguage) {
    struct Case {
        const char* lang;
        const char* verdict;
        const char* media;
        P platform;
        const char* expected;  // the whole caption, or a part of it when `whole` is false
        bool whole;
    };
    // The expected phrases show why one fixed article per language is not enough. French needs
    // cette vidéo but cet audio; Italian contracts to dell'immagine, dell'audio and del video;
    // Spanish has del audio but de la imagen. Rows with a fragment leave the rest of the caption
    // unchecked.
    const Case cases[] = {
        {"de", "likelyai", "image", P::Instagram,
         "KI-generiert. Für dieses Bild wurden KI-Werkzeuge verwendet. Eintrag: {ref}", true},
        {"de", "likelyai", "video", P::Podcast, "Für das Video in dieser Folge", false},
        {"de", "partialai", "audio", P::YouTube, "In diesem Audio wurden Teile", false},
        {"de", "partialai", "video", P::Podcast,
         "KI-verändert: Teile von Bild oder Ton dieser Folge wurden mit KI-Werkzeugen erstellt oder verändert. "
         "Eintrag: {ref}",
         true},
        {"en", "likelyai", "audio", P::Podcast,
         "AI-generated: the audio in this episode was made with AI tools. Record: {ref}", true},
        {"en", "partialai", "video", P::Generic,
         "AI-modified. Parts of this video were made or changed with AI tools. Record: {ref}", true},
        {"fr", "likelyai", "video", P::Podcast, "servi à créer la vidéo de cet épisode", false},
        {"fr", "likelyai", "video", P::Instagram, "servi à créer cette vidéo.", false},
        {"fr", "likelyai", "audio", P::Instagram, "servi à créer cet audio.", false},
        {"fr", "partialai", "image", P::Podcast, "des parties de l'image de cet épisode", false},
        {"it", "partialai", "image", P::Podcast, "alcune parti dell'immagine di questa puntata", false},
        {"it", "partialai", "audio", P::Podcast, "alcune parti dell'audio di questa puntata", false},
        {"it", "partialai", "video", P::Podcast, "alcune parti del video di questa puntata", false},
        {"it", "likelyai", "image", P::Podcast, "per creare l'immagine di questa puntata", false},
        {"it", "likelyai", "image", P::YouTube, "per creare questa immagine sono stati", false},
        {"es", "partialai", "audio", P::Podcast, "algunas partes del audio de este episodio", false},
        {"es", "partialai", "image", P::Podcast, "algunas partes de la imagen de este episodio", false},
        {"es", "partialai", "video", P::Podcast, "algunas partes del vídeo de este episodio", false},
        {"es", "likelyai", "audio", P::Podcast, "para crear el audio de este episodio", false},
        {"es", "inconclusive", "image", P::Instagram, "No he podido confirmar el origen de esta imagen.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.verdict + " " + c.media + " " + name(c.platform));
        const auto caption = caption_and_explanation(c.lang, c.verdict, c.media, c.platform).caption;
        if (c.whole)
            EXPECT_EQ(caption, c.expected);
        else
            EXPECT_NE(caption.find(c.expected), std::string::npos) << caption;
    }
}

// For likelyai and partialai, audio has its own explanation, while image and video share a
// template filled with their nouns. The first check shows inconclusive taking the unconfirmed text
// instead.
TEST(DisclosureTemplates, ExplanationFollowsVerdictAndMedia) {
    EXPECT_TRUE(caption_and_explanation("en", "inconclusive", "video", P::Instagram)
                    .explanation.ends_with("a realistic AI-made video, it needs a clear label."));
    EXPECT_TRUE(caption_and_explanation("en", "likelyai", "image", P::Generic)
                    .explanation.starts_with("If this image looks real"));
    EXPECT_TRUE(caption_and_explanation("de", "partialai", "video", P::Instagram)
                    .explanation.starts_with("Wenn dieses Video echt"));
    EXPECT_TRUE(caption_and_explanation("it", "likelyai", "image", P::Instagram)
                    .explanation.starts_with("Se questa immagine"));
    EXPECT_TRUE(caption_and_explanation("es", "likelyai", "video", P::Instagram)
                    .explanation.starts_with("Si este vídeo"));
    EXPECT_TRUE(caption_and_explanation("fr", "likelyai", "image", P::Instagram)
                    .explanation.starts_with("Si cette image"));

    for (const auto& t : all_disclosure_templates())
        for (P platform : kPlatforms) {
            SCOPED_TRACE(std::string(t.code) + " " + name(platform));
            for (const char* verdict : {"likelyai", "partialai"}) {
                EXPECT_EQ(caption_and_explanation(t.code, verdict, "audio", platform).explanation,
                          t.explanation_ai_audio);
                EXPECT_EQ(caption_and_explanation(t.code, verdict, "video", platform).explanation,
                          fill_media_placeholders(t, t.explanation_ai, "video"));
            }
        }
}

// Verdicts other than likelyai and partialai share the unconfirmed texts and have no spoken line.
TEST(DisclosureTemplates, OtherVerdictsGetTheUnconfirmedTexts) {
    // The list includes likelyauthentic, pending and the empty string: a verdict that is neither
    // likelyai nor partialai raises no error and simply takes the unconfirmed texts.
    for (const auto& t : all_disclosure_templates())
        for (const char* verdict : {"inconclusive", "leansai", "likelyauthentic", "leansauthentic", "pending", ""})
            for (const char* media : kMedia)
                for (P platform : kPlatforms) {
                    SCOPED_TRACE(std::string(t.code) + " " + verdict + " " + media + " " + name(platform));
                    auto ce = caption_and_explanation(t.code, verdict, media, platform);
                    // The Instagram field serves for each platform, as the shape test keeps the
                    // four unconfirmed captions equal.
                    EXPECT_EQ(ce.caption, fill_media_placeholders(t, t.caption_unconfirmed_instagram, media));
                    EXPECT_EQ(ce.explanation, fill_media_placeholders(t, t.explanation_unconfirmed, media));
                    EXPECT_EQ(spoken_line(t.code, verdict, media, platform), std::nullopt);
                }
}

TEST(DisclosureTemplates, SpokenLineOnlyForPodcastAudio) {
    for (const auto& t : all_disclosure_templates())
        for (const char* media : kMedia)
            for (P platform : kPlatforms) {
                SCOPED_TRACE(std::string(t.code) + " " + media + " " + name(platform));
                // The view compares characters; comparing the C strings directly would compare
                // pointers. Both conditions are needed: audio on Instagram and video on the
                // podcast stay silent.
                const bool speaks = std::string_view(media) == "audio" && platform == P::Podcast;
                auto ai = spoken_line(t.code, "likelyai", media, platform);
                auto partial = spoken_line(t.code, "partialai", media, platform);
                if (speaks) {
                    EXPECT_EQ(ai, std::string(t.spoken_ai));
                    EXPECT_EQ(partial, std::string(t.spoken_partial));
                } else {
                    EXPECT_EQ(ai, std::nullopt);
                    EXPECT_EQ(partial, std::nullopt);
                }
            }
    EXPECT_EQ(spoken_line("pt", "likelyai", "audio", P::Podcast), "This episode contains AI-generated audio.");
    EXPECT_EQ(spoken_line("es", "partialai", "audio", P::Podcast),
              "Algunas partes de este episodio se han creado o modificado con IA.");
}

// A preposition and its article are replaced as a unit. If {il} were filled first, "de {il}" would
// become "de il video" and the contraction could no longer be found.
TEST(DisclosureTemplates, ContractionsBelongToTheirLanguage) {
    const auto& it = templates_for_language("it");
    const auto& es = templates_for_language("es");
    const auto& en = templates_for_language("en");
    EXPECT_EQ(fill_media_placeholders(it, "de {il} / de {il} / {il}", "video"), "del video / del video / il video");
    // The feminine noun does not contract: de la imagen, where audio gives del audio.
    EXPECT_EQ(fill_media_placeholders(es, "de {el}, {este}", "image"), "de la imagen, esta imagen");
    // Another language's contraction text is left to its plain placeholders.
    EXPECT_EQ(fill_media_placeholders(es, "de {il}", "audio"), "de {il}");
    EXPECT_EQ(fill_media_placeholders(en, "de {el} {thing}", "audio"), "de {el} audio");
    // Unknown media kinds read as image.
    EXPECT_EQ(fill_media_placeholders(it, "de {il}", "other"), "dell'immagine");
}

// The search goes on after the inserted text. Searching it again would never end for "a" to "aa",
// as each result holds a new match; here each of the three letters is replaced once, giving six.
TEST(DisclosureTemplates, ReplaceAllScansPastReplacements) {
    EXPECT_EQ(replace_all("{ref} and {ref}", "{ref}", "{ref}{ref}"), "{ref}{ref} and {ref}{ref}");
    EXPECT_EQ(replace_all("aaa", "a", "aa"), "aaaaaa");
    // An empty search string leaves the text alone; it would otherwise match at each position.
    EXPECT_EQ(replace_all("abc", "", "x"), "abc");
    EXPECT_EQ(replace_all("", "a", "x"), "");
}

}  // namespace
}  // namespace kestrin
