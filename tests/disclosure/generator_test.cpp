/*
 * Checks how a file type, a fingerprint, an optional analysis verdict and an optional declaration
 * turn into a disclosure set, and how that set is written as JSON. The larger tests call
 * disclosures_from_facts and compare the result mainly with literal text, so a wording change in a
 * template shows up here as a failed expectation. The attestation note, the reference, the media
 * kind and the character count are also tested directly with edge inputs. The tests share only
 * constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "disclosure/generator/generator.hpp"
#include "disclosure/templates_i18n/templates.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

using K = AttestationKind;
using V = Verdict;

// Expected captions below end in the first eight characters, 3f9a2c71, typed out by hand. Changing
// that prefix means changing the caption literals too; the later characters do not appear in any
// expected text.
constexpr const char* kSha = "3f9a2c71d04be8aa0c8a1f3b6e2d9c4b7a5f1e0d3c2b1a09f8e7d6c5b4a39281";

// The English notes are literals rather than values read from the template record, whose note
// templates are empty for English. They pin the exact wording, including the full stop, that
// disclosures_from_facts and attestation_note must return.
const char* const kEnNoteAi = "This disclosure reflects your attestation that the content is AI-generated.";
const char* const kEnNoteAuthentic = "This disclosure reflects your attestation that the content is authentic.";
const char* const kEnNotePartial =
    "This disclosure reflects your attestation that the content is partially AI-generated.";
const char* const kEnNoteInconclusive =
    "This disclosure reflects your attestation that the content is inconclusive.";

// Expected note when no analysis verdict exists but a declaration does: the failure sentence, one
// space, then the usual note. Without the space in the literal the two sentences would run
// together and not match.
std::string failed(const char* note) { return std::string("Model analysis did not complete. ") + note; }

// The decision over analysis verdict and latest declaration, in English for an image.
TEST(DisclosureGenerator, VerdictAndDeclarationDecideTheSet) {
    // Which caption family the set must carry. None means an empty platform list, as authentic and
    // pending results have no captions at all.
    enum Captions { None, Ai, Partial, Unconfirmed };
    // Which authentic note is expected: Declared when the user's own declaration supports it,
    // Model when only the analysis does. LikelyAuthentic with no declaration gives Model, and the
    // same verdict with Confirm gives Declared.
    enum Authentic { NoAuthentic, Declared, Model };
    // One row of the decision table: the first two fields are the input, the rest the expected
    // outcome. An empty analysis means no verdict is available, and an empty kind means nothing
    // was declared.
    struct Case {
        std::optional<V> analysis;
        std::optional<K> kind;
        const char* verdict;
        Captions captions;
        Authentic authentic;
        std::optional<std::string> note;
    };
    const std::optional<V> no_analysis;
    const std::optional<K> undeclared;
    // Seven analysis states times five declaration states give 35 rows, so a new verdict or kind
    // needs rows of its own. Corrections and annotations fix the verdict whatever the analysis
    // said: LikelyAuthentic with CorrectToAi becomes likelyai with AI captions. Confirm keeps the
    // analysis verdict, or gives inconclusive when there is none. Confirming LeansAi is the odd
    // case: the verdict stays leansai and the captions stay unconfirmed, yet the note says
    // AI-generated.
    const Case cases[] = {
        {no_analysis, undeclared, "pending", None, NoAuthentic, std::nullopt},
        {no_analysis, K::Confirm, "inconclusive", Unconfirmed, NoAuthentic, failed(kEnNoteInconclusive)},
        {no_analysis, K::CorrectToAi, "likelyai", Ai, NoAuthentic, failed(kEnNoteAi)},
        {no_analysis, K::CorrectToAuthentic, "likelyauthentic", None, Declared, failed(kEnNoteAuthentic)},
        {no_analysis, K::Annotate, "partialai", Partial, NoAuthentic, failed(kEnNotePartial)},

        {V::LikelyAi, undeclared, "likelyai", Unconfirmed, NoAuthentic, std::nullopt},
        {V::LikelyAi, K::Confirm, "likelyai", Ai, NoAuthentic, kEnNoteAi},
        {V::LikelyAi, K::CorrectToAi, "likelyai", Ai, NoAuthentic, kEnNoteAi},
        {V::LikelyAi, K::CorrectToAuthentic, "likelyauthentic", None, Declared, kEnNoteAuthentic},
        {V::LikelyAi, K::Annotate, "partialai", Partial, NoAuthentic, kEnNotePartial},

        {V::LikelyAuthentic, undeclared, "likelyauthentic", None, Model, std::nullopt},
        {V::LikelyAuthentic, K::Confirm, "likelyauthentic", None, Declared, kEnNoteAuthentic},
        {V::LikelyAuthentic, K::CorrectToAi, "likelyai", Ai, NoAuthentic, kEnNoteAi},
        {V::LikelyAuthentic, K::CorrectToAuthentic, "likelyauthentic", None, Declared, kEnNoteAuthentic},
        {V::LikelyAuthentic, K::Annotate, "partialai", Partial, NoAuthentic, kEnNotePartial},

        {V::Inconclusive, undeclared, "inconclusive", Unconfirmed, NoAuthentic, std::nullopt},
        {V::Inconclusive, K::Confirm, "inconclusive", Unconfirmed, NoAuthentic, kEnNoteInconclusive},
        {V::Inconclusive, K::CorrectToAi, "likelyai", Ai, NoAuthentic, kEnNoteAi},
        {V::Inconclusive, K::CorrectToAuthentic, "likelyauthentic", None, Declared, kEnNoteAuthentic},
        {V::Inconclusive, K::Annotate, "partialai", Partial, NoAuthentic, kEnNotePartial},

        {V::LeansAi, undeclared, "leansai", Unconfirmed, NoAuthentic, std::nullopt},
        {V::LeansAi, K::Confirm, "leansai", Unconfirmed, NoAuthentic, kEnNoteAi},
        {V::LeansAi, K::CorrectToAi, "likelyai", Ai, NoAuthentic, kEnNoteAi},
        {V::LeansAi, K::CorrectToAuthentic, "likelyauthentic", None, Declared, kEnNoteAuthentic},
        {V::LeansAi, K::Annotate, "partialai", Partial, NoAuthentic, kEnNotePartial},

        {V::LeansAuthentic, undeclared, "leansauthentic", None, Model, std::nullopt},
        {V::LeansAuthentic, K::Confirm, "leansauthentic", None, Declared, kEnNoteAuthentic},
        {V::LeansAuthentic, K::CorrectToAi, "likelyai", Ai, NoAuthentic, kEnNoteAi},
        {V::LeansAuthentic, K::CorrectToAuthentic, "likelyauthentic", None, Declared, kEnNoteAuthentic},
        {V::LeansAuthentic, K::Annotate, "partialai", Partial, NoAuthentic, kEnNotePartial},

        {V::PartialAi, undeclared, "partialai", Unconfirmed, NoAuthentic, std::nullopt},
        {V::PartialAi, K::Confirm, "partialai", Partial, NoAuthentic, kEnNotePartial},
        {V::PartialAi, K::CorrectToAi, "likelyai", Ai, NoAuthentic, kEnNoteAi},
        {V::PartialAi, K::CorrectToAuthentic, "likelyauthentic", None, Declared, kEnNoteAuthentic},
        {V::PartialAi, K::Annotate, "partialai", Partial, NoAuthentic, kEnNotePartial},
    };
    // The authentic notes and explanations are read from the English record, so for them this test
    // checks which text is chosen, while the captions below are spelled out in full.
    const auto& en = templates_for_language("en");
    const char* const ai = "AI-generated. This image was made with AI tools. Record: 3f9a2c71";
    const char* const partial = "AI-modified. Parts of this image were made or changed with AI tools. Record: 3f9a2c71";
    const char* const unconfirmed =
        "I could not confirm how this image was made. It may have been made or changed with AI tools. Record: "
        "3f9a2c71";

    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.analysis ? verdict_wire_name(*c.analysis) : "no analysis") + " / kind " +
                     (c.kind ? std::to_string(static_cast<int>(*c.kind)) : "none"));
        const auto set = disclosures_from_facts({FileType::Image, kSha, c.analysis, c.kind}, "en");
        // The verdict can differ from the caption family: undeclared LikelyAi reports likelyai but
        // must carry the unconfirmed captions, as there is no declaration behind it.
        EXPECT_EQ(set.verdict, c.verdict);
        EXPECT_EQ(set.language, "en");
        EXPECT_EQ(set.attestation_note, c.note);
        switch (c.authentic) {
            case NoAuthentic: EXPECT_EQ(set.authentic_note, std::nullopt); break;
            case Declared: EXPECT_EQ(set.authentic_note, std::string(en.authentic_note_declared)); break;
            case Model: EXPECT_EQ(set.authentic_note, std::string(en.authentic_note_model)); break;
        }
        if (c.captions == None) {
            EXPECT_TRUE(set.platforms.empty());
            continue;
        }
        // A failed ASSERT leaves the test function at once, so the index below is never reached
        // with a shorter list; later rows are then not run either.
        ASSERT_EQ(set.platforms.size(), 4u);
        EXPECT_EQ(set.platforms[0].caption_text, c.captions == Ai ? ai : c.captions == Partial ? partial : unconfirmed);
        // Ai and Partial share one explanation text; only Unconfirmed has its own. The image noun
        // is filled in here because the generator returns explanations already filled.
        const std::string explanation =
            fill_media_placeholders(en, c.captions == Unconfirmed ? en.explanation_unconfirmed : en.explanation_ai,
                                    "image");
        for (const auto& p : set.platforms) {
            // With a declaration the note comes first, joined by one space. The comparison is on
            // the whole string, so a doubled space or a missing note fails.
            EXPECT_EQ(p.explanation, c.note ? *c.note + " " + explanation : explanation) << p.platform;
            EXPECT_EQ(p.spoken, std::nullopt);
        }
    }
}

// Whole sets across languages and media kinds: platform order, captions with their nouns and
// contractions, character counts, explanations with the note, and spoken lines.
TEST(DisclosureGenerator, SetsInEveryLanguage) {
    // Expected result for one platform. The count is a literal, so it checks the counting
    // independently of count_scalar_values: the English audio caption has 57 characters before the
    // reference and 8 in it, giving 65.
    struct Item {
        const char* caption;
        std::int64_t count;
        std::optional<std::string> spoken;
    };
    struct Case {
        const char* language;
        FileType type;
        std::optional<V> analysis;
        std::optional<K> kind;
        const char* verdict;
        std::optional<std::string> note;
        const char* explanation_start;
        std::vector<Item> items;  // instagram, youtube, podcast; generic repeats instagram
    };
    // The rows mix languages, media kinds and ways of reaching a verdict. Accented text matters
    // for the counts: a French caption with é has more bytes than characters, and the numbers are
    // characters. Stamp is expected to read as an image, hence "dieses Bild" in the German row.
    // Unconfirmed captions are the same on each platform, so those rows repeat one text three
    // times.
    const Case cases[] = {
        {"en", FileType::Audio, V::LikelyAi, K::Confirm, "likelyai", kEnNoteAi,
         "If this audio imitates a real person or could be taken for a real recording, EU law",
         {{"AI-generated. This audio was made with AI tools. Record: 3f9a2c71", 65, std::nullopt},
          {"AI-generated: this audio was made with AI tools. Record of this disclosure: 3f9a2c71", 84, std::nullopt},
          {"AI-generated: the audio in this episode was made with AI tools. Record: 3f9a2c71", 80,
           "This episode contains AI-generated audio."}}},
        {"fr", FileType::Video, std::nullopt, K::CorrectToAi, "likelyai",
         "L'analyse par le modèle n'a pas abouti. Cette déclaration repose sur votre attestation selon laquelle le "
         "contenu est généré par IA.",
         "Si cette vidéo a l'air authentique",
         {{"Contenu généré par IA. Des outils d'IA ont servi à créer cette vidéo. Référence : 3f9a2c71", 90,
           std::nullopt},
          {"Contenu généré par IA : des outils d'IA ont servi à créer cette vidéo. Référence de cette mention : "
           "3f9a2c71",
           108, std::nullopt},
          {"Contenu généré par IA : des outils d'IA ont servi à créer la vidéo de cet épisode. Référence : 3f9a2c71",
           103, std::nullopt}}},
        {"it", FileType::Image, V::LikelyAuthentic, K::Annotate, "partialai",
         "Questa dichiarazione si basa sulla tua attestazione che il contenuto è in parte creato o modificato con "
         "l'IA.",
         "Se questa immagine sembra reale",
         {{"Contenuto modificato con l'IA. Alcune parti di questa immagine sono state create o modificate con "
           "strumenti di IA. Riferimento: 3f9a2c71",
           136, std::nullopt},
          {"Contenuto modificato con l'IA: alcune parti di questa immagine sono state create o modificate con "
           "strumenti di IA. Riferimento di questa dichiarazione: 3f9a2c71",
           160, std::nullopt},
          {"Contenuto modificato con l'IA: alcune parti dell'immagine di questa puntata sono state create o "
           "modificate con strumenti di IA. Riferimento: 3f9a2c71",
           149, std::nullopt}}},
        {"es", FileType::Audio, std::nullopt, K::Annotate, "partialai",
         "El análisis del modelo no se completó. Esta declaración se basa en su atestación de que el contenido es "
         "en parte creado o modificado con IA.",
         "Si este audio imita a una persona real",
         {{"Contenido modificado con IA. Algunas partes de este audio se han creado o modificado con herramientas "
           "de IA. Referencia: 3f9a2c71",
           129, std::nullopt},
          {"Contenido modificado con IA: algunas partes de este audio se han creado o modificado con herramientas "
           "de IA. Referencia de esta declaración: 3f9a2c71",
           149, std::nullopt},
          {"Contenido modificado con IA: algunas partes del audio de este episodio se han creado o modificado con "
           "herramientas de IA. Referencia: 3f9a2c71",
           142, "Algunas partes de este episodio se han creado o modificado con IA."}}},
        {"de", FileType::Stamp, std::nullopt, K::Confirm, "inconclusive",
         "Die Modellanalyse wurde nicht abgeschlossen. Diese Offenlegung beruht auf Ihrer Erklärung, dass der "
         "Inhalt von unbekannter Herkunft ist.",
         "Sie haben angegeben, dass Sie nicht wissen",
         {{"Ich konnte nicht klären, wie dieses Bild entstanden ist. Möglicherweise wurden dafür KI-Werkzeuge "
           "verwendet. Eintrag: 3f9a2c71",
           126, std::nullopt},
          {"Ich konnte nicht klären, wie dieses Bild entstanden ist. Möglicherweise wurden dafür KI-Werkzeuge "
           "verwendet. Eintrag: 3f9a2c71",
           126, std::nullopt},
          {"Ich konnte nicht klären, wie dieses Bild entstanden ist. Möglicherweise wurden dafür KI-Werkzeuge "
           "verwendet. Eintrag: 3f9a2c71",
           126, std::nullopt}}},
        {"de", FileType::Video, V::Inconclusive, K::Annotate, "partialai",
         "Diese Offenlegung beruht auf Ihrer Erklärung, dass der Inhalt teilweise mit KI erstellt oder verändert "
         "ist.",
         "Wenn dieses Video echt wirkt",
         {{"KI-verändert. In diesem Video wurden Teile mit KI-Werkzeugen erstellt oder verändert. Eintrag: 3f9a2c71",
           103, std::nullopt},
          {"KI-verändert: In diesem Video wurden Teile mit KI-Werkzeugen erstellt oder verändert. Eintrag zu dieser "
           "Kennzeichnung: 3f9a2c71",
           127, std::nullopt},
          {"KI-verändert: Teile von Bild oder Ton dieser Folge wurden mit KI-Werkzeugen erstellt oder verändert. "
           "Eintrag: 3f9a2c71",
           118, std::nullopt}}},
        // An unknown code gets the English texts; an undeclared AI verdict the unconfirmed ones.
        {"pt", FileType::Video, V::LikelyAi, std::nullopt, "likelyai", std::nullopt,
         "You said you do not know how this file was made.",
         {{"I could not confirm how this video was made. It may have been made or changed with AI tools. Record: "
           "3f9a2c71",
           109, std::nullopt},
          {"I could not confirm how this video was made. It may have been made or changed with AI tools. Record: "
           "3f9a2c71",
           109, std::nullopt},
          {"I could not confirm how this video was made. It may have been made or changed with AI tools. Record: "
           "3f9a2c71",
           109, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + file_type_name(c.type));
        const auto set = disclosures_from_facts({c.type, kSha, c.analysis, c.kind}, c.language);
        EXPECT_EQ(set.verdict, c.verdict);
        EXPECT_EQ(set.language, c.language);
        EXPECT_EQ(set.attestation_note, c.note);
        EXPECT_EQ(set.authentic_note, std::nullopt);
        ASSERT_EQ(set.platforms.size(), 4u);
        // The table is const, so a copy takes the fourth entry. push_back may take an element of
        // its own vector, and the copy ends up as the generic caption, equal to the Instagram one.
        std::vector<Item> items = c.items;
        items.push_back(items[0]);
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& p = set.platforms[i];
            SCOPED_TRACE(p.platform);
            EXPECT_EQ(p.platform, kDisclosurePlatforms[i]);
            EXPECT_EQ(p.caption_text, items[i].caption);
            EXPECT_EQ(p.character_count, items[i].count);
            EXPECT_EQ(p.spoken, items[i].spoken);
            const std::string start = c.note ? *c.note + " " + c.explanation_start : c.explanation_start;
            EXPECT_TRUE(p.explanation.starts_with(start)) << p.explanation;
            // The note goes into the explanation only.
            if (c.note) {
                EXPECT_EQ(p.caption_text.find(*c.note), std::string::npos);
            }
        }
        // The loop compares platforms with kDisclosurePlatforms itself, so a renamed entry could
        // pass there. These literals fix the first and last names.
        EXPECT_EQ(std::string(kDisclosurePlatforms[0]), "instagramCaption");
        EXPECT_EQ(std::string(kDisclosurePlatforms[3]), "generic");
    }
}

// An assessment stays "assessment" whatever the analysis and declaration say, so the four
// combinations must give identical JSON, with no captions and both notes null. A file with neither
// input is pending and equally empty. The language is still echoed, even the unknown code xx.
TEST(DisclosureGenerator, AssessmentAndPendingHaveNoTexts) {
    for (const auto& analysis : {std::optional<V>{}, std::optional<V>{V::LikelyAi}})
        for (const auto& kind : {std::optional<K>{}, std::optional<K>{K::CorrectToAi}}) {
            const auto set = disclosures_from_facts({FileType::Assessment, kSha, analysis, kind}, "fr");
            EXPECT_EQ(json::dump(disclosure_set_to_json(set)),
                      R"({"verdict":"assessment","language":"fr","platforms":[],"authenticNote":null,"attestationNote":null})");
        }
    const auto pending = disclosures_from_facts({FileType::Audio, kSha, std::nullopt, std::nullopt}, "xx");
    EXPECT_EQ(json::dump(disclosure_set_to_json(pending)),
              R"({"verdict":"pending","language":"xx","platforms":[],"authenticNote":null,"attestationNote":null})");
}

// Compares dumped text, so key order counts as well as content. Absent values must appear as null
// rather than be left out, which keeps the set of keys the same for each result.
TEST(DisclosureGenerator, JsonKeysInOrder) {
    // The code EN matches no record exactly, so the note comes from the English fallback, while
    // the output keeps EN as given.
    const auto authentic = disclosures_from_facts({FileType::Image, kSha, V::LeansAuthentic, std::nullopt}, "EN");
    EXPECT_EQ(json::dump(disclosure_set_to_json(authentic)),
              R"({"verdict":"leansauthentic","language":"EN","platforms":[],"authenticNote":"The AI check found no clear signs of AI. This is a hint, not proof. Whether a disclosure is needed depends on how the file was made, which you know.","attestationNote":null})");

    // Built by hand to test the writer alone. Quotation marks must be escaped while é stays as
    // UTF-8, and 13 is the character count before escaping: the word Caption, a space, the quoted
    // x, a space and é make 7 + 1 + 3 + 1 + 1.
    PlatformDisclosure p{"podcastShowNotes", "Caption \"x\" é", 13, "Why.", "Say it."};
    EXPECT_EQ(json::dump(platform_disclosure_to_json(p)),
              R"({"platform":"podcastShowNotes","captionText":"Caption \"x\" é","characterCount":13,"explanation":"Why.","spoken":"Say it."})");
    p.spoken.reset();
    EXPECT_EQ(json::dump(platform_disclosure_to_json(p)),
              R"({"platform":"podcastShowNotes","captionText":"Caption \"x\" é","characterCount":13,"explanation":"Why.","spoken":null})");

    const auto declared = disclosures_from_facts({FileType::Audio, kSha, V::LikelyAi, K::Confirm}, "en");
    const Json j = disclosure_set_to_json(declared);
    EXPECT_EQ(test::json_keys(j), (std::vector<std::string>{"verdict", "language", "platforms", "authenticNote", "attestationNote"}));
    ASSERT_EQ(j["platforms"].size(), 4u);
    EXPECT_EQ(j["platforms"][2]["spoken"], "This episode contains AI-generated audio.");
    EXPECT_TRUE(j["platforms"][0]["spoken"].is_null());
    EXPECT_TRUE(j["platforms"][0]["characterCount"].is_number_integer());
}

// Calls the note builder directly, with a verdict rather than a declared kind. Leaning and likely
// verdicts share a word: LeansAi and LikelyAi both read as AI-generated. The failure flag only
// puts a sentence in front. Codes without a record, such as EN, pt and the empty string, give the
// English text.
TEST(DisclosureGenerator, AttestationNoteInEachLanguage) {
    struct Case {
        const char* language;
        V verdict;
        bool no_analysis;
        const char* note;
    };
    const Case cases[] = {
        {"en", V::LeansAi, false, kEnNoteAi},
        {"EN", V::LeansAuthentic, true,
         "Model analysis did not complete. This disclosure reflects your attestation that the content is authentic."},
        {"de", V::LikelyAi, false, "Diese Offenlegung beruht auf Ihrer Erklärung, dass der Inhalt KI-generiert ist."},
        {"de", V::LikelyAuthentic, true,
         "Die Modellanalyse wurde nicht abgeschlossen. Diese Offenlegung beruht auf Ihrer Erklärung, dass der Inhalt "
         "authentisch ist."},
        {"fr", V::Inconclusive, false,
         "Cette déclaration repose sur votre attestation selon laquelle le contenu est d'origine inconnue."},
        {"it", V::LeansAi, true,
         "L'analisi del modello non è stata completata. Questa dichiarazione si basa sulla tua attestazione che il "
         "contenuto è generato con l'IA."},
        {"es", V::LeansAuthentic, false, "Esta declaración se basa en su atestación de que el contenido es auténtico."},
        {"es", V::Inconclusive, true,
         "El análisis del modelo no se completó. Esta declaración se basa en su atestación de que el contenido es de "
         "origen desconocido."},
        {"pt", V::PartialAi, false, kEnNotePartial},
        {"", V::Inconclusive, true, "Model analysis did not complete. This disclosure reflects your attestation that "
                                    "the content is inconclusive."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attestation_note(c.language, c.verdict, c.no_analysis), c.note)
            << c.language << " " << verdict_wire_name(c.verdict);
}

TEST(DisclosureGenerator, ReferenceIsTheStartOfTheFingerprint) {
    const auto set = disclosures_from_facts({FileType::Video, kSha, V::PartialAi, K::Confirm}, "it");
    ASSERT_EQ(set.platforms.size(), 4u);
    for (const auto& p : set.platforms) {
        EXPECT_TRUE(p.caption_text.ends_with(" 3f9a2c71")) << p.caption_text;
        // A leftover placeholder would mean the reference was never filled in. This holds for
        // kSha, which has no braces; the odd fingerprint below keeps its own.
        EXPECT_EQ(p.caption_text.find("{ref}"), std::string::npos);
    }

    struct Case {
        const char* sha;
        const char* reference;
    };
    // At most eight characters are kept, and shorter input comes back whole. The cut is by
    // character, not byte: ten é become eight é, which is 16 bytes, so no letter is split. Braces
    // get no special handling, so the second {ref} is cut to {re and the third is lost.
    const Case cases[] = {{kSha, "3f9a2c71"}, {"3f9a2c71", "3f9a2c71"}, {"abc", "abc"}, {"", ""},
                          {"éééééééééé", "éééééééé"}, {"{ref}{ref}{ref}", "{ref}{re"}};
    for (const auto& c : cases) EXPECT_EQ(disclosure_reference(c.sha), c.reference) << c.sha;

    // A short or odd stored fingerprint is used as it is and counted by characters.
    const auto odd = disclosures_from_facts({FileType::Image, "{ref}é", V::LikelyAi, K::CorrectToAi}, "en");
    ASSERT_EQ(odd.platforms.size(), 4u);
    // The inserted reference itself contains {ref}, which must stay as text: filling is not
    // repeated on what was just inserted.
    EXPECT_EQ(odd.platforms[0].caption_text, "AI-generated. This image was made with AI tools. Record: {ref}é");
    // 57 characters before the reference plus 6 in {ref}é; a byte count would give 64.
    EXPECT_EQ(odd.platforms[0].character_count, 63);
}

// Only audio and video have their own media kind. The other types listed all read as image, which
// is why the Stamp row in the German case above gets image nouns.
TEST(DisclosureGenerator, MediaKindFromFileType) {
    struct Case {
        FileType type;
        const char* kind;
    };
    const Case cases[] = {{FileType::Image, "image"},       {FileType::Audio, "audio"},
                          {FileType::Video, "video"},       {FileType::Other, "image"},
                          {FileType::Stamp, "image"},       {FileType::Attestation, "image"},
                          {FileType::Assessment, "image"}};
    for (const auto& c : cases) EXPECT_STREQ(disclosure_media_kind(c.type), c.kind) << file_type_name(c.type);
}

// Counts Unicode scalar values in UTF-8 text, not bytes. In "d'œil — ok" eight characters take one
// byte each, œ takes two and the dash three, so 13 bytes count as 10.
TEST(DisclosureGenerator, CharacterCountIsScalarValues) {
    EXPECT_EQ(count_scalar_values(""), 0);
    EXPECT_EQ(count_scalar_values("abc"), 3);
    EXPECT_EQ(count_scalar_values("vidéo"), 5);           // two-byte letter
    EXPECT_EQ(count_scalar_values("d'œil — ok"), 10);     // two- and three-byte characters
    // The space ends the hex escape; a hex digit directly after A5 would be read as part of it.
    // Six bytes count as three characters.
    EXPECT_EQ(count_scalar_values("\xF0\x9F\x8E\xA5 x"), 3);  // a four-byte character
}

}  // namespace
}  // namespace kestrin
