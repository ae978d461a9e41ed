// JPEG and PNG copies stamped through the pipeline, checked with the independent reader.

#include <gtest/gtest.h>

#include "stamping/stamp_fixture.hpp"

namespace kestrin::test {
namespace {

using Strings = std::vector<std::string>;
// The one failure a good copy may show: the reader does not find the signer on its trust list.
// Tests compare the complete list with this, so an additional failure code breaks them even if the
// state is still "Valid".
const Strings kUntrustedOnly{"signingCredential.untrusted"};

class ImageStamp : public StampFixture {};

// Stamps a copy, then checks from three sides: the source bytes are unchanged, the reader accepts
// the copy, and its pixels decode to the same digest as the source's.
TEST_F(ImageStamp, JpegAndPngCopiesValidateAndKeepTheirPixels) {
    struct Case {
        std::string name;
        bool exif;
    };
    // The upper-case extension in "camera.JPEG" shows that the pipeline accepts file types
    // regardless of letter case.
    for (const Case& c : {Case{"photo.jpg", false}, Case{"camera.JPEG", true}, Case{"drawing.png", false}}) {
        SCOPED_TRACE(c.name);
        const auto src = c.name.ends_with(".png") ? make_png(c.name, 80, 60) : make_jpeg(c.name, 80, 60, c.exif);
        // Taken before the stamp, so that a write to the source itself would show up in the
        // comparison below.
        const std::string before = read_file(src);
        const AuditEntry e = record(src, Verdict::LeansAuthentic, 0.25f);
        const StampOutcome out = stamp(e);

        EXPECT_EQ(read_file(src), before) << "the source is only read";
        const C2paRead r = read_c2pa(out.output_path);
        EXPECT_EQ(r.state, "Valid") << json::dump(r.full["store"]);
        EXPECT_EQ(r.failure, kUntrustedOnly);
        EXPECT_EQ(pixel_digest(out.output_path), pixel_digest(src));
        if (c.exif) {
            // The EXIF block is still in the copy.
            EXPECT_NE(read_file(out.output_path).find("Kestrin Camera"), std::string::npos);
        }
    }
}

// Stamps a copy, proves that it validates, flips one byte and reads it again. The failure code
// names the layer that noticed: the hash over the file, the signature over the claim, or the hash
// the claim holds for an assertion.
TEST_F(ImageStamp, OneChangedByteIsCaughtWhereverItIs) {
    // Media byte, claim byte, assertion byte: each breaks the check that covers it.
    struct Case {
        std::string name;
        std::string where;  // a text inside the region to change, or "" for the media data
        std::string failure;
    };
    // "Kestrin LUMET" stands in the claim, so changing it breaks the signature. "test-model-1.0"
    // is the audit assertion's model name, so changing it breaks that assertion's hash while the
    // claim and its signature still agree.
    const std::vector<Case> cases{
        {"a.jpg", "", "assertion.dataHash.mismatch"},
        {"b.png", "", "assertion.dataHash.mismatch"},
        {"c.jpg", "Kestrin LUMET", "claimSignature.mismatch"},
        {"d.png", "test-model-1.0", "assertion.hashedURI.mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto src = c.name.ends_with(".png") ? make_png(c.name) : make_jpeg(c.name);
        const StampOutcome out = stamp(record(src, Verdict::LikelyAi, 0.75f));
        // Without this check first, a copy that was broken from the start would look like a caught
        // change.
        expect_valid_copy(out.output_path);
        // In a PNG the last 12 bytes are the IEND chunk and the 4 before them the checksum of
        // IDAT, so 30 from the end is still image data. In a JPEG the end marker takes 2 bytes, so
        // 10 from the end is scan data. For a text, the offset of 2 hits its third letter: the
        // content changes but not the length in front of it, and the store can still be parsed.
        const auto size = std::filesystem::file_size(out.output_path);
        // The media data: a byte shortly before the end (JPEG scan data, PNG IDAT before IEND).
        flip_byte(out.output_path, c.where.empty() ? size - (c.name.ends_with(".png") ? 30 : 10)
                                                   : find_in_file(out.output_path, c.where) + 2);
        const C2paRead r = read_c2pa(out.output_path);
        EXPECT_EQ(r.state, "Invalid");
        // Sorted on both sides because the order of the codes does not matter, but their number
        // does: one break must give one extra code.
        EXPECT_EQ(sorted(r.failure), sorted({c.failure, "signingCredential.untrusted"}));
    }
}

// Stamps entries with different verdicts and declarations, then compares the action, ingredient,
// audit and attestation assertions with what the entry and its deciding declaration call for.
TEST_F(ImageStamp, AssertionsCarryTheEntryAndTheLatestDeclaration) {
    const std::string kTrained = "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia";
    const std::string kComposite = "http://cv.iptc.org/newscodes/digitalsourcetype/compositeWithTrainedAlgorithmicMedia";
    struct Decl {
        std::string kind;
        std::optional<std::string> reason;
        // Seconds since the Unix epoch. The highest value decides which declaration is embedded.
        std::int64_t at;
    };
    struct Case {
        std::string label;
        std::optional<Verdict> verdict;
        std::vector<Decl> decls;
        std::string source_type;  // "" for none
        // Expected texts. The model's verdict keeps its capitals, as in "LikelyAi", while the
        // human one is in lower case, as in "likelyai". The last two stay empty when there is no
        // declaration.
        std::string verdict_label, human_verdict, kind;
    };
    // A declaration overrides the model for the source type: LikelyAi alone gives the trained
    // type, but corrected to authentic it gives none. LeansAi is too weak to give one. In the last
    // case two declarations share the time 1700000500 and the second wins, while "confirm" stands
    // last in the list but is older, so list position alone does not decide.
    const std::vector<Case> cases{
        {"leans ai, no declaration", Verdict::LeansAi, {}, "", "LeansAi", "", ""},
        {"likely ai", Verdict::LikelyAi, {}, kTrained, "LikelyAi", "", ""},
        {"partial ai", Verdict::PartialAi, {}, kComposite, "PartialAi", "", ""},
        {"no analysis, corrected to ai", std::nullopt, {{"correct_to_ai", "made with a generator", 1700000000}},
         kTrained, "not_analyzed", "likelyai", "correct_to_ai"},
        {"likely ai corrected to authentic", Verdict::LikelyAi, {{"correct_to_authentic", std::nullopt, 1700000000}}, "",
         "LikelyAi", "likelyauthentic", "correct_to_authentic"},
        {"no analysis, annotated", std::nullopt, {{"annotate", "sky replaced", 1700000000}}, kComposite,
         "not_analyzed", "partialai", "annotate"},
        // Equal times: the later declaration in the list decides.
        {"equal times", Verdict::LikelyAi,
         {{"correct_to_authentic", "first", 1700000500}, {"annotate", "second", 1700000500}, {"confirm", "old", 1600000000}},
         kComposite, "LikelyAi", "partialai", "annotate"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter gives separate file names, case1.png, case2.png and so on, so the cases do
        // not share a source.
        const auto src = make_png("case" + std::to_string(++n) + ".png", 16, 16);
        const AuditEntry e = record(src, c.verdict, 0.9f);
        // Has to come before the stamp, which embeds the declarations found for the entry at that
        // moment.
        for (const Decl& d : c.decls) attest(e.id, d.kind, d.reason, d.at);
        const StampOutcome out = stamp(e);
        const C2paRead r = read_c2pa(out.output_path);
        // The rest of the case looks into the manifest, so there is no point in going on without a
        // valid one.
        ASSERT_EQ(r.state, "Valid");
        ASSERT_EQ(r.failure, kUntrustedOnly);

        const Json actions = r.assertion("c2pa.actions.v2");
        ASSERT_TRUE(actions.is_object()) << json::dump(r.full["crjson"]);
        ASSERT_EQ(actions["actions"].size(), 1u);
        const Json& act = actions["actions"][0];
        EXPECT_EQ(act["action"], "c2pa.opened");
        EXPECT_EQ(act["softwareAgent"]["name"], "Kestrin");
        EXPECT_TRUE(act["when"].get<std::string>().ends_with("+00:00"));
        EXPECT_EQ(act["parameters"]["ingredients"][0]["url"], "self#jumbf=c2pa.assertions/c2pa.ingredient.v3");
        // With no source type the key must be missing altogether, not present with an empty text.
        if (c.source_type.empty())
            EXPECT_FALSE(act.contains("digitalSourceType"));
        else
            EXPECT_EQ(act.value("digitalSourceType", ""), c.source_type);

        const Json ingredient = r.assertion("c2pa.ingredient.v3");
        EXPECT_EQ(ingredient["relationship"], "parentOf");
        EXPECT_EQ(ingredient["dc:title"], src.filename().string());
        EXPECT_EQ(ingredient["dc:format"], "image/png");

        const Json audit = r.assertion("eu.kestrin.audit");
        EXPECT_EQ(audit["audit_entry_hash"], e.chain_hash);
        // The short id is the first eight characters of the chain hash.
        EXPECT_EQ(audit["audit_entry_short_id"], e.chain_hash.substr(0, 8));
        EXPECT_EQ(audit["verdict"], c.verdict_label);
        EXPECT_EQ(audit["audit_chain_position"], e.id);
        EXPECT_EQ(audit["analyzed_at"], format_rfc3339(e.timestamp, false));
        if (c.verdict) {
            EXPECT_EQ(audit["analysis_model"], "test-model-1.0");
            // The probability is stored as a float widened to double, about 0.89999998. Comparing
            // it with the double 0.9 would fail.
            EXPECT_EQ(audit["ai_probability"].get<double>(), static_cast<double>(0.9f));
        } else {
            EXPECT_EQ(audit["analysis_model"], "none");
            // The entry was recorded with 0.9 here too, but without a verdict that number must not
            // reach the copy.
            EXPECT_FALSE(audit.contains("ai_probability"));
        }

        // The keys are stored in their order (the reader sorts them): CBOR texts, one after another.
        {
            // The probability, when there is one, goes between the model name and the time of the
            // analysis.
            Strings order{"audit_entry_hash", "audit_entry_short_id", "verdict", "analysis_model"};
            if (c.verdict) order.push_back("ai_probability");
            order.insert(order.end(), {"analyzed_at", "audit_chain_position"});
            if (!c.decls.empty())
                order.insert(order.end(), {"attestation_kind", "human_verdict", "model_verdict", "signer_public_key",
                                         "signature", "reason", "attested_at"});
            const std::string copy = read_file(out.output_path);
            // Starts at the assertion's label, so that earlier bytes of the file cannot match. If
            // the label is missing, the first search below finds nothing and the test fails there.
            std::size_t at = copy.find("eu.kestrin.audit");
            for (const auto& k : order) {
                // CBOR writes a text of up to 23 bytes as one byte, 0x60 plus the length, followed
                // by the text. "verdict" has 7 letters and becomes 0x67 and the word, which does
                // not match inside "human_verdict". A key of 24 letters or more would need a
                // longer prefix.
                const std::string cbor_text = std::string(1, static_cast<char>(0x60 + k.size())) + k;
                const auto next = copy.find(cbor_text, at);
                ASSERT_NE(next, std::string::npos) << k << " not after the previous key";
                // Going on behind the key just found is what makes the loop check order and not
                // mere presence.
                at = next + cbor_text.size();
            }
        }

        const Json att = r.assertion("eu.kestrin.attestation");
        if (c.decls.empty()) {
            // Without a declaration the assertion is left out, not written empty, and the checks
            // below do not apply.
            EXPECT_TRUE(att.is_null());
            EXPECT_EQ(out.summary.embedded_assertions, (Strings{"eu.kestrin.audit"}));
            continue;
        }
        EXPECT_EQ(out.summary.embedded_assertions, (Strings{"eu.kestrin.audit", "eu.kestrin.attestation"}));
        EXPECT_EQ(att["attestation_kind"], c.kind);
        EXPECT_EQ(att["human_verdict"], c.human_verdict);
        EXPECT_EQ(att["model_verdict"], c.verdict_label);
        const Decl* latest = nullptr;
        // Taking >= and not > lets the later of two equal times win, the rule the "equal times"
        // case expects.
        for (const Decl& d : c.decls)
            if (!latest || d.at >= latest->at) latest = &d;
        // A declaration without a reason is embedded with an empty text.
        EXPECT_EQ(att["reason"], latest->reason.value_or(""));
        EXPECT_EQ(att["signer_public_key"], std::string(64, 'a'));
        EXPECT_EQ(att["signature"], std::string(128, 'b'));
        // The other time used is 500 seconds later, which is 8 minutes 20 seconds: 22:13:20
        // becomes 22:21:40.
        EXPECT_EQ(att["attested_at"], latest->at == 1700000000 ? "2023-11-14T22:13:20+00:00" : "2023-11-14T22:21:40+00:00");
    }
}

TEST_F(ImageStamp, StoresLargerThanOneSegmentValidate) {
    // A long declaration makes a store of well over 64 KiB.
    for (const std::string name : {"big.jpg", "big.png"}) {
        SCOPED_TRACE(name);
        const auto src = name.ends_with(".png") ? make_png(name, 200, 150) : make_jpeg(name, 200, 150, true);
        const AuditEntry e = record(src, Verdict::Inconclusive);
        std::string reason;
        // The running number makes the text differ along its length, so a part that was lost,
        // repeated or put in the wrong order would show in the comparison of the reason below.
        for (int i = 0; reason.size() < 150'000; ++i) reason += "note " + std::to_string(i) + "; ";
        attest(e.id, "annotate", reason, 1700000000);
        const StampOutcome out = stamp(e);
        const std::string copy = read_file(out.output_path);
        // The reason is embedded uncompressed, so the copy must grow by more than its length.
        ASSERT_GT(copy.size(), read_file(src).size() + 150'000);
        if (name.ends_with(".jpg")) {
            int segments = 0;
            // \xFF\xEB is the APP11 marker. Two length bytes follow it, then "JP" for a segment
            // that carries JUMBF, which is why the text is looked for 4 bytes on. The same two
            // marker bytes may occur by chance elsewhere and are then not counted.
            for (auto at = copy.find("\xFF\xEB"); at != std::string::npos; at = copy.find("\xFF\xEB", at + 1))
                if (copy.compare(at + 4, 2, "JP") == 0) ++segments;
            // A JPEG segment length is a 16-bit number that includes its own 2 bytes, so a segment
            // holds at most 65,533 bytes. Two hold 131,066, fewer than the 150,000 of the reason
            // alone, so a third is needed.
            EXPECT_EQ(segments, 3);
        }
        const C2paRead r = read_c2pa(out.output_path);
        EXPECT_EQ(r.state, "Valid");
        EXPECT_EQ(r.failure, kUntrustedOnly);
        EXPECT_EQ(r.assertion("eu.kestrin.attestation")["reason"], reason);
        EXPECT_EQ(pixel_digest(out.output_path), pixel_digest(src));
    }
}

}  // namespace
}  // namespace kestrin::test
