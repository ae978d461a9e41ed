// generate_disclosures_for_entry through the real dispatch layer on a fresh database.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "audit/db/entries.hpp"
#include "disclosure/generator/generator.hpp"
#include "disclosure/templates_i18n/templates.hpp"
#include "support/command_fixture.hpp"

namespace kestrin {
namespace {

// Captions quote the first eight digits, 3f9a2c71, as their record number, so the expected texts
// below depend on this value.
constexpr const char* kSha = "3f9a2c71d04be8aa0c8a1f3b6e2d9c4b7a5f1e0d3c2b1a09f8e7d6c5b4a39281";

// Binds the fixture's call, ok and error to one command and adds a helper that stores entries.
// These names hide the base versions, which is why the bodies qualify them with CommandFixture.
class DisclosureCommand : public test::CommandFixture {
protected:
    static constexpr const char* kCommand = "generate_disclosures_for_entry";
    Reply call(const Json& args) { return CommandFixture::call(kCommand, args); }
    Json ok(std::int64_t id, const std::string& language) {
        return CommandFixture::ok(kCommand, {{"entryId", id}, {"language", language}});
    }
    std::string error(const Json& args) { return CommandFixture::error(kCommand, args); }

    // Stores an entry and, when a verdict is given, an analysis record for it, then returns the
    // new id. Without a verdict no analysis row is written, which is a different state from an
    // inconclusive one: with nothing declared the reply then says "pending". Path and size are the
    // same for all entries, so tests tell entries apart by id.
    std::int64_t entry(FileType type, std::optional<Verdict> verdict = std::nullopt, const char* sha = kSha) {
        return with_db([&](AuditDb& db) {
            const auto e = insert_entry(db, "file", "/tmp/file", 10, type, sha);
            if (verdict) {
                AnalysisResult r;
                r.model_name = "m";
                r.model_version = "1";
                r.verdict = *verdict;
                save_analysis(db, e.id, r);
            }
            return e.id;
        });
    }
};

// The latest declaration decides: greatest creation time, the later row among equal times;
// rows of unknown kind are passed over, and a declaration on another entry plays no part.
TEST_F(DisclosureCommand, LatestDeclarationDecides) {
    // The kind is plain text and not an enum, so that spellings the command does not recognise can
    // be stored too. Rows are inserted in the order listed, whatever their times.
    struct Row {
        const char* kind;
        std::int64_t at;
    };
    struct Case {
        const char* name;
        std::optional<Verdict> analysis;
        std::vector<Row> rows;
        const char* verdict;
        // Just the start of the first platform's caption is compared, which is enough to tell the
        // three wordings below apart.
        const char* first_caption_start;  // nullptr: no platforms
    };
    const char* const ai = "AI-generated. This image";
    const char* const partial = "AI-modified. Parts of this image";
    const char* const unconfirmed = "I could not confirm how this image";
    // A confirmation keeps the analysis verdict and does not choose one: LikelyAi stays "likelyai"
    // but gains the firm AI wording, while LeansAi still gets the unconfirmed wording. A
    // correction or annotation replaces the verdict. In "inserted later but older" the annotation
    // at 300 beats the correction at 200 although the correction has the later row. The kinds at
    // 900 to 902 differ from accepted ones by case or a leading blank, so the row at 100 decides.
    const Case cases[] = {
        {"undeclared", Verdict::LikelyAi, {}, "likelyai", unconfirmed},
        {"confirm", Verdict::LikelyAi, {{"confirm", 100}}, "likelyai", ai},
        {"later confirm undoes a correction", Verdict::LeansAi,
         {{"correct_to_authentic", 100}, {"confirm", 200}}, "leansai", unconfirmed},
        {"later correction", Verdict::LikelyAi, {{"confirm", 100}, {"correct_to_authentic", 200}},
         "likelyauthentic", nullptr},
        {"inserted later but older", Verdict::LikelyAi, {{"annotate", 300}, {"correct_to_authentic", 200}},
         "partialai", partial},
        {"equal times: the later row", Verdict::Inconclusive, {{"correct_to_ai", 500}, {"annotate", 500}},
         "partialai", partial},
        {"unknown kinds passed over", Verdict::Inconclusive,
         {{"correct_to_ai", 100}, {"CONFIRM", 900}, {" annotate", 901}, {"Correct_To_Authentic", 902}}, "likelyai",
         ai},
        {"other accepted spellings", std::nullopt, {{"CorrectToAi", 100}}, "likelyai", ai},
        {"no analysis, confirm", std::nullopt, {{"confirm", 100}}, "inconclusive", unconfirmed},
        {"no analysis, nothing declared", std::nullopt, {}, "pending", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = entry(FileType::Image, c.analysis);
        const auto other = entry(FileType::Image, c.analysis);
        for (const auto& r : c.rows) add_declaration(id, r.kind, r.at);
        // This time is later than any row above, so a lookup that forgot to filter by entry would
        // pick this declaration and answer "likelyai" for each case.
        add_declaration(other, "correct_to_ai", 10'000);
        const Json set = ok(id, "en");
        EXPECT_EQ(set["verdict"], c.verdict);
        if (c.first_caption_start == nullptr) {
            EXPECT_TRUE(set["platforms"].empty());
            continue;
        }
        // Fatal on mismatch, because the next check indexes the first platform.
        ASSERT_EQ(set["platforms"].size(), 4u);
        EXPECT_TRUE(set["platforms"][0]["captionText"].get<std::string>().starts_with(c.first_caption_start))
            << set["platforms"][0]["captionText"];
    }
}

// Whole replies, compact and with their keys in order.
TEST_F(DisclosureCommand, RepliesInFull) {
    // English texts are used for the Portuguese request too: the reply echoes "pt" as its language
    // but carries the English note.
    const auto& en = templates_for_language("en");

    // No analysis is stored, so the attestation note has to say that the model analysis did not
    // complete and that the user's declaration stands alone.
    const auto authentic = entry(FileType::Video);
    add_declaration(authentic, "correct_to_authentic", 100);
    EXPECT_EQ(json::dump(ok(authentic, "pt")),
              std::string(R"({"verdict":"likelyauthentic","language":"pt","platforms":[],"authenticNote":")") +
                  std::string(en.authentic_note_declared) +
                  R"(","attestationNote":"Model analysis did not complete. This disclosure reflects your attestation that the content is authentic."})");

    // Here the verdict comes from the analysis with nothing declared, so the attestation note is
    // null and the authentic note is the softer one, in German.
    const auto model_authentic = entry(FileType::Image, Verdict::LeansAuthentic);
    EXPECT_EQ(json::dump(ok(model_authentic, "de")),
              R"({"verdict":"leansauthentic","language":"de","platforms":[],"authenticNote":"Die KI-Prüfung hat keine eindeutigen Anzeichen für KI gefunden. Das ist ein Hinweis, kein Beweis. Ob eine Kennzeichnung nötig ist, hängt davon ab, wie die Datei entstanden ist, und das wissen Sie.","attestationNote":null})");

    const auto audio = entry(FileType::Audio, Verdict::LikelyAi);
    add_declaration(audio, "confirm", 100);
    const Json set = ok(audio, "en");
    // The same sentence appears twice in the reply: by itself as the attestation note and,
    // followed by a blank, at the head of each platform's explanation.
    const std::string note = "This disclosure reflects your attestation that the content is AI-generated.";
    const std::string explanation = note + " " + std::string(en.explanation_ai_audio);
    // Parsing the expected text and dumping it again sends it through the same serializer as the
    // reply, so escapes and spacing cannot cause a difference. The counts cover the caption alone:
    // "AI-generated. This audio was made with AI tools." is 48 characters and " Record: 3f9a2c71"
    // adds 17, giving 65. For this audio entry the podcast text alone has a spoken line.
    const Json expected = Json::parse(
        R"({"verdict":"likelyai","language":"en","platforms":[)"
        R"({"platform":"instagramCaption","captionText":"AI-generated. This audio was made with AI tools. Record: 3f9a2c71","characterCount":65,"explanation":")" +
        explanation +
        R"(","spoken":null},)"
        R"({"platform":"youtubeDescription","captionText":"AI-generated: this audio was made with AI tools. Record of this disclosure: 3f9a2c71","characterCount":84,"explanation":")" +
        explanation +
        R"(","spoken":null},)"
        R"({"platform":"podcastShowNotes","captionText":"AI-generated: the audio in this episode was made with AI tools. Record: 3f9a2c71","characterCount":80,"explanation":")" +
        explanation +
        R"(","spoken":"This episode contains AI-generated audio."},)"
        R"({"platform":"generic","captionText":"AI-generated. This audio was made with AI tools. Record: 3f9a2c71","characterCount":65,"explanation":")" +
        explanation + R"(","spoken":null}],"authenticNote":null,"attestationNote":")" + note + R"("})");
    EXPECT_EQ(json::dump(set), json::dump(expected));
}

// A self-assessment entry gives its reply before anything else is read, even with an analysis
// record and declarations stored against it.
TEST_F(DisclosureCommand, AssessmentEntry) {
    const auto id = entry(FileType::Assessment, Verdict::LikelyAi);
    add_declaration(id, "correct_to_ai", 100);
    // With the table gone, reading declarations would end in a database error, as the Errors test
    // shows, so a normal reply proves that the lookup was skipped.
    with_db([](AuditDb& db) { db.exec("DROP TABLE attestations"); });
    EXPECT_EQ(json::dump(ok(id, "it")),
              R"({"verdict":"assessment","language":"it","platforms":[],"authenticNote":null,"attestationNote":null})");
}

TEST_F(DisclosureCommand, Errors) {
    // The last part of the message is the database layer's own text for a query without a result,
    // passed on behind the entry id.
    EXPECT_EQ(error({{"entryId", 999}, {"language", "en"}}),
              "internal error: entry 999 not found: Query returned no rows");
    // No entry has been stored at this point, so these three replies also show that arguments are
    // checked before the entry is looked up. A null language counts as a wrong type, not as a
    // missing key.
    EXPECT_EQ(error({{"language", "en"}}), "command generate_disclosures_for_entry missing required key entryId");
    EXPECT_EQ(error({{"entryId", 1}}), "command generate_disclosures_for_entry missing required key language");
    EXPECT_EQ(error({{"entryId", 1}, {"language", nullptr}}),
              "invalid args `language` for command `generate_disclosures_for_entry`: expected a string, got null");

    const auto id = entry(FileType::Image, Verdict::LikelyAi);
    with_db([](AuditDb& db) { db.exec("DROP TABLE attestations"); });
    // Only the start is compared, so whatever the database adds after the table name does not
    // matter.
    EXPECT_TRUE(error({{"entryId", id}, {"language", "en"}}).starts_with("database error: no such table: attestations"));
}

// Every analysis verdict (or none) × latest declaration kind (or none) × file type × language
// code, each whole reply compared with the set another implementation works out from the texts
// and rules. Each declared entry also has an older declaration of another kind, and every entry
// its own fingerprint.
TEST_F(DisclosureCommand, EveryVerdictDeclarationMediaAndLanguage) {
    const std::optional<Verdict> analyses[] = {std::nullopt,        Verdict::LikelyAi,       Verdict::LikelyAuthentic,
                                               Verdict::Inconclusive, Verdict::LeansAi,      Verdict::LeansAuthentic,
                                               Verdict::PartialAi};
    // The older declaration would lead to a different outcome from the latest one, so taking the
    // wrong row shows up in the comparison.
    struct Kind {
        const char* latest;  // nullptr: undeclared
        const char* older;
    };
    const Kind kinds[] = {{nullptr, nullptr},
                          {"confirm", "correct_to_authentic"},
                          {"correct_to_ai", "annotate"},
                          {"correct_to_authentic", "correct_to_ai"},
                          {"annotate", "confirm"}};
    const FileType types[] = {FileType::Image, FileType::Audio, FileType::Video, FileType::Stamp,
                              FileType::Assessment};
    // Beyond the five languages of the count test below, this adds a code answered in English, an
    // upper-case code, one with a region and an empty one. The reply must match the other
    // implementation for these as well.
    const char* const languages[] = {"en", "de", "fr", "it", "es", "pt", "EN", "de-DE", ""};

    Json cases = Json::array();
    int n = 0;
    for (FileType type : types)
        for (const auto& analysis : analyses)
            for (const auto& kind : kinds) {
                char sha[65];
                // Eight hex digits and 56 zeros fill the 64 characters, and the 65th byte holds
                // the terminator. The product wraps modulo 2^32: n = 1 gives 9e3779b9 and n = 2
                // gives 3c6ef372. As the multiplier is odd, different n give different leading
                // digits, the part that captions quote.
                std::snprintf(sha, sizeof sha, "%08x%056d", 0x9e3779b9u * static_cast<unsigned>(++n), 0);
                const auto id = entry(type, analysis, sha);
                if (kind.latest) {
                    add_declaration(id, kind.older, 100);
                    add_declaration(id, kind.latest, 200);
                }
                for (const char* language : languages) {
                    // The raw call is used so that a refused request stops the test with its reply
                    // shown, before a case is recorded.
                    Reply r = call({{"entryId", id}, {"language", language}});
                    ASSERT_TRUE(r.ok) << json::dump(r.value);
                    // The reply is stored as its dumped text inside the case, so the script
                    // receives the exact characters, key order included. A missing analysis or
                    // declaration is written as null.
                    cases.push_back({{"fileType", file_type_name(type)},
                                     {"sha256", sha},
                                     {"analysis", analysis ? Json(verdict_wire_name(*analysis)) : Json(nullptr)},
                                     {"kind", kind.latest ? Json(kind.latest) : Json(nullptr)},
                                     {"language", language},
                                     {"reply", json::dump(r.value)}});
                }
            }
    // 5 types, 7 analyses, 5 kinds and 9 languages make 1575 cases, too much text to hand over as
    // command-line arguments, so they go through a file.
    const auto file = dir / "cases.json";
    test::write_file(file, json::dump(cases));
    const auto r = test::run_python_script("disclosure/disclosure_oracle.py", {file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The script has to print the number of cases, so one that ends early without an error does
    // not pass.
    EXPECT_EQ(r.out, std::to_string(cases.size()) + "\n");
}

// Character counts and filled texts checked by another implementation over every language,
// media kind and caption group.
TEST_F(DisclosureCommand, CountsAgreeWithAnIndependentCount) {
    struct Declared {
        std::optional<Verdict> analysis;
        const char* kind;  // nullptr: undeclared
    };
    // Each group must lead to a reply with platforms, as the script insists on four per set. A
    // confirmed LikelyAi gives the AI wording, an annotation the AI-modified one, and an
    // undeclared LikelyAi the unconfirmed one.
    const Declared groups[] = {{Verdict::LikelyAi, "confirm"}, {std::nullopt, "annotate"}, {Verdict::LikelyAi, nullptr}};
    Json sets = Json::array();
    for (FileType type : {FileType::Image, FileType::Audio, FileType::Video})
        for (const auto& g : groups) {
            const auto id = entry(type, g.analysis);
            if (g.kind) add_declaration(id, g.kind, 100);
            for (const char* language : {"en", "de", "fr", "it", "es"}) sets.push_back(ok(id, language));
        }
    // 3 media types, 3 groups and 5 languages give 45 sets; the script prints the same number at
    // the end.
    ASSERT_EQ(sets.size(), 45u);
    const auto file = dir / "sets.json";
    test::write_file(file, json::dump(sets));
    // Python's len counts code points, so characterCount must do the same: "ü" counts as 1
    // although it takes two bytes in UTF-8. A brace left in a caption or explanation means that a
    // placeholder was not filled in.
    const auto r = test::run_python(R"(
import json, re, sys
sets = json.load(open(sys.argv[1], encoding="utf-8"))
for s in sets:
    assert [p["platform"] for p in s["platforms"]] == ["instagramCaption", "youtubeDescription", "podcastShowNotes", "generic"], s
    for p in s["platforms"]:
        assert p["characterCount"] == len(p["captionText"]), (p["captionText"], p["characterCount"])
        assert p["captionText"].endswith("3f9a2c71"), p["captionText"]
        for text in (p["captionText"], p["explanation"]):
            assert not re.search(r"[{}]", text), text
print(len(sets))
)",
                                    {file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "45\n");
}

}  // namespace
}  // namespace kestrin
