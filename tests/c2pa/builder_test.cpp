// An earlier manifest store that is damaged inside: the new manifest is still made, and the
// ingredient records what failed in the earlier one.

#include <gtest/gtest.h>

#include <set>

#include "c2pa/builder.hpp"
#include "c2pa/format_fixture.hpp"
#include "c2pa/jumbf.hpp"

namespace kestrin::test {
namespace {

using c2pa::CborValue;

// Signs new manifests over PNG files that already hold a manifest store, intact or damaged in one
// chosen way, and checks which status codes the new manifest records about the old one. A case
// runs from `earlier_store` through `png_with_store` into a file, is signed by the builder, and is
// read back from the returned store by `ingredient_codes`. An exception from signing counts as a
// failure, since damage in the old store is expected to end up in the codes.
const Bytes kClaim = unhex("a1 65 63 6c 61 69 6d f5");  // {"claim": true}

// The length covers the data alone, not the type or the checksum. The checksum is four zero bytes
// and is not computed, so these tests depend on a reader that does not check it.
Bytes png_chunk(std::string_view type, std::string_view data) {
    return be(data.size(), 4) + Bytes(type) + Bytes(data) + be(0, 4);
}
Bytes png_with_store(const Bytes& store) {
    // The literals with nulls need their explicit lengths. IHDR comes to its required 13 bytes: 4
    // of width, 4 of height and 5 of format.
    return Bytes("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", be(1, 4) + be(1, 4) + Bytes("\x08\0\0\0\0", 5)) +
           png_chunk("IDAT", "data") + png_chunk("caBX", store) + png_chunk("IEND", "");
}

// A store of one manifest with no assertions: its claim, and its signature box when given.
Bytes earlier_store(const Bytes& claim, const std::optional<Bytes>& signature) {
    using namespace c2pa;
    std::vector<Bytes> parts{jumbf_superbox(jumbf_description(jumbf_type_uuid("c2as"), "c2pa.assertions"), {}),
                             jumbf_content_superbox("c2cl", "c2pa.claim.v2", "cbor", claim)};
    // With nullopt the box is left out entirely, which is a different case from a box whose
    // content cannot be read.
    if (signature) parts.push_back(jumbf_content_superbox("c2cs", "c2pa.signature", "cbor", *signature));
    const Bytes manifest = jumbf_superbox(jumbf_description(jumbf_type_uuid("c2ma"), "urn:c2pa:earlier"), parts);
    return jumbf_superbox(jumbf_description(jumbf_type_uuid("c2pa"), "c2pa"), {manifest});
}

// The status codes the new manifest's ingredient gives the earlier manifest.
std::set<std::string> ingredient_codes(const Bytes& store, const char* list) {
    const c2pa::JumbfNode root = c2pa::jumbf_parse(store);
    // The last manifest in a store is the active one, here the one just signed.
    const c2pa::JumbfNode& active = root.children.back();
    const c2pa::JumbfNode* ingredient = active.child("c2pa.assertions")->child("c2pa.ingredient.v3");
    // The marker makes the comparison fail with a readable value where the next line would
    // otherwise follow a null pointer.
    if (!ingredient) return {"(no ingredient)"};
    const CborValue v = c2pa::cbor_decode(ingredient->content("cbor")->body);
    std::set<std::string> codes;
    // `list` is "success" or "failure". The chosen list has to be present even when no codes are
    // expected, because the lookups are followed without a check.
    for (const auto& s : v.get("validationResults")->get("activeManifest")->get(list)->as_array())
        codes.insert(s.get("code")->as_text());
    return codes;
}

TEST(Builder, DamageInsideAnEarlierManifestIsRecordedNotThrown) {
    TempDir dir;
    const c2pa::Signer signer = test_signer();
    const Bytes signature = signer.sign_claim(kClaim);
    // The same signature with its algorithm given by name.
    const c2pa::CborValue cose = c2pa::cbor_decode(signature);
    // The four parts of a COSE_Sign1: protected header as bytes, unprotected header, payload,
    // signature.
    const auto& parts = cose.as_tagged().value->as_array();
    c2pa::CborWriter named_alg;
    named_alg.tag(18).array(4);
    // Header 33 carries the certificate. It is copied into `der` because the decoded header is a
    // temporary that is gone after this statement.
    const Bytes der = c2pa::cbor_decode(parts[0].as_bytes()).get(33)->as_bytes();
    named_alg.bytes(c2pa::CborWriter().map(2).integer(1).text("EdDSA").integer(33).bytes(der).data());
    // The payload is null because the claim is kept in its own box; the signature bytes are the
    // old ones.
    named_alg.map(0).null().bytes(parts[3].as_bytes());
    struct Case {
        std::string label;
        Bytes store;
        std::set<std::string> success, failure;
    };
    // The other claim differs in its last byte, f4 for false in place of f5 for true. In the last
    // case the signature is made over the broken byte itself, so it validates although the claim
    // cannot be decoded: one finding does not hide the other.
    const std::vector<Case> cases{
        {"intact", earlier_store(kClaim, signature), {"claimSignature.validated"}, {}},
        {"no signature", earlier_store(kClaim, std::nullopt), {}, {"claim.missing"}},
        {"signature not CBOR", earlier_store(kClaim, "\xff"), {}, {"claimSignature.mismatch"}},
        {"signature of another claim", earlier_store(unhex("a1 65 63 6c 61 69 6d f4"), signature), {},
         {"claimSignature.mismatch"}},
        {"algorithm given by name", earlier_store(kClaim, named_alg.data()), {}, {"claimSignature.mismatch"}},
        {"claim not CBOR", earlier_store("\xff", signer.sign_claim("\xff")), {"claimSignature.validated"},
         {"claim.cbor.invalid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto source = dir / (c.label + ".png");
        write_file(source, png_with_store(c.store));
        c2pa::Builder builder;
        // The same file serves as the parent ingredient and as the asset being signed. A new
        // builder for each case keeps ingredients from piling up.
        builder.add_ingredient({{"relationship", "parentOf"}, {"label", "source"}}, "image/png",
                               c2pa::InputFile::open(source));
        try {
            const c2pa::SignResult result = builder.sign(signer, "image/png", source, dir.path());
            EXPECT_EQ(ingredient_codes(result.store, "success"), c.success);
            EXPECT_EQ(ingredient_codes(result.store, "failure"), c.failure);
        } catch (const std::exception& e) {
            // Caught here so that the remaining cases still run.
            ADD_FAILURE() << "the stamp failed: " << e.what();
        }
    }
}

}  // namespace
}  // namespace kestrin::test
