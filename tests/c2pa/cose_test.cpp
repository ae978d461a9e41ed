// COSE_Sign1 claim signatures: one made here checked by Python's cryptography over a structure
// it builds itself, and damaged ones refused with a C2paError.

#include <gtest/gtest.h>

#include <functional>

#include "c2pa/cbor.hpp"
#include "c2pa/format_fixture.hpp"

namespace kestrin::test {
namespace {

using c2pa::CborWriter;

const Bytes kClaim = unhex("a1 65 63 6c 61 69 6d f5");  // {"claim": true}

// Parses the COSE_Sign1 without any CBOR library, rebuilds the Sig_structure and checks the
// signature with the certificate's key.
constexpr const char* kVerify = R"PY(
import sys
from cryptography import x509
from cryptography.hazmat.primitives.serialization import Encoding
cose, claim = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])
cert = x509.load_pem_x509_certificate(open(sys.argv[3], 'rb').read())
def head(b, i):
    major, info = b[i] >> 5, b[i] & 31
    if info < 24:
        return major, info, i + 1
    n = {24: 1, 25: 2, 26: 4, 27: 8}[info]
    return major, int.from_bytes(b[i + 1:i + 1 + n], 'big'), i + 1 + n
def bstr(b):
    if len(b) < 24: return bytes([0x40 | len(b)]) + b
    if len(b) < 256: return bytes([0x58, len(b)]) + b
    return bytes([0x59]) + len(b).to_bytes(2, 'big') + b
assert head(cose, 0)[:2] == (6, 18)
m, n, i = head(cose, head(cose, 0)[2]); assert (m, n) == (4, 4)
m, n, i = head(cose, i); assert m == 2; prot = cose[i:i + n]; i += n
m, n, i = head(cose, i); assert (m, n) == (5, 0)
assert cose[i] == 0xf6; i += 1
m, n, i = head(cose, i); assert (m, n) == (2, 64); sig = cose[i:i + n]; i += n
assert i == len(cose)
assert prot == bytes([0xa2, 0x01, 0x27, 0x18, 0x21]) + bstr(cert.public_bytes(Encoding.DER)), prot.hex()
tbs = bytes([0x84, 0x6a]) + b'Signature1' + bstr(prot) + bytes([0x40]) + bstr(claim)
cert.public_key().verify(sig, tbs)
print('verified')
)PY";

// A fixture object is built for each test, so the tests share no signer or directory.
class Cose : public ::testing::Test {
protected:
    TempDir dir;
    // This certificate is made apart from the one test_signer() puts into the signer, from the
    // same seed and time. The Python check compares the two byte for byte, so both calls must give
    // the same certificate.
    std::string cert_pem = signer_certificate_pem();
    c2pa::Signer signer = test_signer();

    // Takes the certificate out of a signature made for the purpose. The claim signed here has no
    // bearing on the result, since the signature value is not read.
    Bytes cert_der() {
        const Bytes signed_claim = signer.sign_claim(kClaim);
        // Two decodes are needed because the protected header is a byte string that itself holds
        // CBOR. The outer decode gives the tagged array, whose element 0 is that string; the inner
        // one gives the map, with the certificate under key 33.
        const c2pa::CborValue prot =
            c2pa::cbor_decode(c2pa::cbor_decode(signed_claim).as_tagged().value->as_array()[0].as_bytes());
        return prot.get(33)->as_bytes();
    }
    // The C2paError text of checking `cose` over `claim`, or "(verified)".
    static std::string verify_error(const Bytes& cose, const Bytes& claim = kClaim) {
        // Turns the outcome into text, so that a table of cases can be compared with one
        // EXPECT_EQ. An exception of another type gets a marked text that matches no expected
        // message, so it shows up as a failed case instead of ending the whole test.
        try {
            c2pa::verify_claim_signature(cose, claim);
            return "(verified)";
        } catch (const c2pa::C2paError& e) {
            return e.what();
        } catch (const std::exception& e) {
            return std::string("(not a C2paError: ") + e.what() + ")";
        }
    }
};

TEST_F(Cose, ASignatureVerifiesWithAnIndependentReader) {
    const Bytes cose = signer.sign_claim(kClaim);
    // signature_size() has to give the exact encoded length; an upper bound would fail here.
    EXPECT_EQ(cose.size(), signer.signature_size());
    write_file(dir / "cert.pem", cert_pem);
    // The script reads the signature and the claim as hex arguments but opens the certificate by
    // path, so the PEM file has to be written before this call.
    const ProcessResult r = run_python(kVerify, {hex(cose), hex(kClaim), (dir / "cert.pem").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The script prints this on its last line, after its asserts and the signature check, so the
    // text shows that it ran to the end.
    EXPECT_EQ(r.out, "verified\n");
    // On success the checker returns the signer's certificate as DER. It is compared with the one
    // taken from a second signature.
    EXPECT_EQ(c2pa::verify_claim_signature(cose, kClaim), cert_der());
}

TEST_F(Cose, DamagedSignaturesAreRefused) {
    const Bytes der = cert_der();
    const Bytes good = signer.sign_claim(kClaim);
    // Element 3 is the raw signature, after the protected header, the empty map and the null.
    const Bytes sig = c2pa::cbor_decode(good).as_tagged().value->as_array()[3].as_bytes();
    // Returns the bytes a callback writes. It serves for protected headers and also for whole
    // structures that sign1 cannot express, such as an array of three.
    auto header = [](const std::function<void(CborWriter&)>& write) {
        CborWriter w;
        write(w);
        return w.take();
    };
    // Wraps a header and a signature in an otherwise correct structure. The payload slot is null
    // because the claim travels separately, as the second argument of verify_claim_signature.
    auto sign1 = [&](const Bytes& prot, const Bytes& signature, std::uint64_t tag = 18) {
        CborWriter w;
        w.tag(tag).array(4).bytes(prot).map(0).null().bytes(signature);
        return w.take();
    };
    // Rebuilds the header the signer writes: a2, then 01 27 for key 1 with -8 (0x20 | 7, as CBOR
    // stores -1 - n), then 18 21 for key 33 and the certificate. It has to match the signed
    // header, or the last two cases below would fail to verify because of the header and not
    // because of the damaged signature.
    const Bytes prot = header([&](CborWriter& w) { w.map(2).integer(1).integer(-8).integer(33).bytes(der); });
    Bytes flipped = sig;
    // Changes one bit and keeps the length at 64, so the signature is wrong in value but not in
    // size.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    struct Case {
        std::string label;
        Bytes cose;
        std::string error;
    };
    // The cases run roughly from the outer structure inwards, with the parts around the damage
    // left valid so that the named check is the one reached. The unsupported algorithm, for
    // example, comes with a good certificate. The value ~0ULL is a valid CBOR unsigned integer
    // that does not fit a signed 64-bit one; a plain cast would turn it into -1, so it must be
    // refused as not an integer.
    const std::vector<Case> cases{
        {"not CBOR", "\xff", "signature does not decode: CBOR simple value not supported"},
        {"not tagged", header([&](CborWriter& w) { w.array(4).bytes(prot).map(0).null().bytes(sig); }),
         "signature is not a tagged COSE_Sign1"},
        {"another tag", sign1(prot, sig, 17), "signature is not a tagged COSE_Sign1"},
        {"three parts", header([&](CborWriter& w) { w.tag(18).array(3).bytes(prot).map(0).bytes(sig); }),
         "COSE_Sign1 is not a 4-element array"},
        {"a map", header([&](CborWriter& w) { w.tag(18).map(0); }), "COSE_Sign1 is not a 4-element array"},
        {"protected header as text",
         header([&](CborWriter& w) { w.tag(18).array(4).text("x").map(0).null().bytes(sig); }),
         "COSE_Sign1 parts have the wrong types"},
        {"signature as text", header([&](CborWriter& w) { w.tag(18).array(4).bytes(prot).map(0).null().text("x"); }),
         "COSE_Sign1 parts have the wrong types"},
        {"protected header not CBOR", sign1("\xff", sig),
         "protected header does not decode: CBOR simple value not supported"},
        {"no algorithm", sign1(header([&](CborWriter& w) { w.map(1).integer(33).bytes(der); }), sig),
         "COSE header lacks the algorithm or the certificate chain"},
        {"no certificate", sign1(header([&](CborWriter& w) { w.map(1).integer(1).integer(-8); }), sig),
         "COSE header lacks the algorithm or the certificate chain"},
        {"certificate chain of the wrong type",
         sign1(header([&](CborWriter& w) { w.map(2).integer(1).integer(-8).integer(33).uint(5); }), sig),
         "COSE certificate chain has the wrong type"},
        {"empty certificate chain",
         sign1(header([&](CborWriter& w) { w.map(2).integer(1).integer(-8).integer(33).array(0); }), sig),
         "COSE certificate chain has the wrong type"},
        {"certificate that does not parse",
         sign1(header([&](CborWriter& w) { w.map(2).integer(1).integer(-8).integer(33).bytes(der.substr(0, 40)); }),
               sig),
         "certificate in the signature does not parse"},
        {"algorithm not supported",
         sign1(header([&](CborWriter& w) { w.map(2).integer(1).integer(-999).integer(33).bytes(der); }), sig),
         "signature algorithm -999 is not supported"},
        {"algorithm as text",
         sign1(header([&](CborWriter& w) { w.map(2).integer(1).text("EdDSA").integer(33).bytes(der); }), sig),
         "COSE algorithm is not an integer"},
        {"algorithm past the 64-bit range",
         sign1(header([&](CborWriter& w) { w.map(2).integer(1).uint(~0ULL).integer(33).bytes(der); }), sig),
         "COSE algorithm is not an integer"},
        {"signature one bit off", sign1(prot, flipped), "claim signature does not verify"},
        {"signature cut short", sign1(prot, sig.substr(0, 63)), "claim signature does not verify"},
    };
    // The whole message is compared, not a part of it, so a change of wording in the checker has
    // to be repeated in the table.
    for (const auto& c : cases) EXPECT_EQ(verify_error(c.cose), c.error) << c.label;
    // The undamaged signature goes through the same helper, which ties the refusals above to the
    // damage.
    EXPECT_EQ(verify_error(good), "(verified)");
    // Same claim with its last byte f4 (false) in place of f5 (true): still valid CBOR, but no
    // longer the bytes that were signed.
    EXPECT_EQ(verify_error(good, unhex("a1 65 63 6c 61 69 6d f4")), "claim signature does not verify");
}

}  // namespace
}  // namespace kestrin::test
