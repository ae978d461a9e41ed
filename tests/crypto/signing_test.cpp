/*
 * Checks Ed25519 signing and verification through their hex interface, where the signed bytes are
 * the SHA-256 digest of the message and not the message itself. Most tests take the fixed key pair
 * from abandon_keys, so failures repeat, and use Python as an independent signer, verifier or
 * curve calculator. Two kinds of refusal are kept apart throughout: malformed input throws
 * IdentityError, while a well-formed signature that does not match makes verify_signature return
 * false.
 */
#include <gtest/gtest.h>

#include <openssl/rand.h>

#include "base/encoding.hpp"
#include "crypto/identity/identity.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

// The key pair of the all-zero entropy phrase.
IdentityKeys abandon_keys() {
    return keys_from_mnemonic(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
}

std::string secret_hex(const IdentityKeys& k) { return hex_encode(k.secret_key.data(), 32); }
std::string public_hex(const IdentityKeys& k) { return hex_encode(k.public_key.data(), 32); }

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for a negative char value.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Checks a signature with Python's cryptography: prints "digest" when it verifies over the
// SHA-256 of the message, "raw" when over the message itself, "none" otherwise.
std::string python_check(const std::string& pub_hex, const std::string& message_hex, const std::string& sig_hex) {
    // The message travels as hex, so empty and arbitrary bytes survive the command line. The
    // digest is tried first, and the returned text keeps the newline from print, which callers
    // must include when they compare.
    auto r = test::run_python(
        "import sys, hashlib\n"
        "from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey\n"
        "pk = Ed25519PublicKey.from_public_bytes(bytes.fromhex(sys.argv[1]))\n"
        "msg = bytes.fromhex(sys.argv[2]); sig = bytes.fromhex(sys.argv[3])\n"
        "def ok(m):\n"
        "    try:\n"
        "        pk.verify(sig, m); return True\n"
        "    except Exception:\n"
        "        return False\n"
        "print('digest' if ok(hashlib.sha256(msg).digest()) else 'raw' if ok(msg) else 'none')\n",
        {pub_hex, message_hex, sig_hex});
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // string; after a failure here the caller still gets whatever was printed.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(Signing, SignaturesAreOverTheDigestAndCheckIndependently) {
    IdentityKeys k = abandon_keys();
    for (std::string message : {std::string(), std::string("hello"), std::string(1000, '\x7f')}) {
        const std::string sig = sign_message(secret_hex(k), message);
        ASSERT_EQ(sig.size(), 128u);
        EXPECT_EQ(sig.find_first_not_of("0123456789abcdef"), std::string::npos);
        // Ed25519 derives its nonce from the key and the message, so signing twice must give the
        // same 64 bytes.
        EXPECT_EQ(sig, sign_message(upper(secret_hex(k)), message)) << "deterministic, either case";
        const auto* p = reinterpret_cast<const unsigned char*>(message.data());
        EXPECT_EQ(python_check(public_hex(k), hex_encode(p, message.size()), sig), "digest\n");
        EXPECT_TRUE(verify_signature(public_hex(k), message, sig));
        EXPECT_TRUE(verify_signature(upper(public_hex(k)), message, upper(sig)));
        EXPECT_FALSE(verify_signature(public_hex(k), message + "x", sig));
    }
}

TEST(Signing, SignatureOverTheRawMessageDoesNotVerify) {
    IdentityKeys k = abandon_keys();
    auto r = test::run_python(
        "import sys, hashlib\n"
        "from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey\n"
        "k = Ed25519PrivateKey.from_private_bytes(bytes.fromhex(sys.argv[1]))\n"
        "print(k.sign(b'payload').hex(), k.sign(hashlib.sha256(b'payload').digest()).hex())\n",
        {secret_hex(k)});
    ASSERT_EQ(r.status, 0) << r.err;
    // The output is 128 hex digits, a blank, 128 more digits and a newline, so the second
    // signature starts at offset 129.
    const std::string raw_sig = r.out.substr(0, 128), digest_sig = r.out.substr(129, 128);
    EXPECT_FALSE(verify_signature(public_hex(k), "payload", raw_sig));
    EXPECT_TRUE(verify_signature(public_hex(k), "payload", digest_sig));
    EXPECT_EQ(digest_sig, sign_message(secret_hex(k), "payload"));
}

TEST(Signing, MalformedInputsAreKeyOperationErrors) {
    IdentityKeys k = abandon_keys();
    const std::string pk = public_hex(k), sig = sign_message(secret_hex(k), "m");
    // y = 2 has no x on the curve: (y^2 - 1) / (d y^2 + 1) is not a square.
    const std::string not_a_point = "02" + std::string(62, '0');
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string detail;
    };
    // Dropping one digit leaves an odd count, which is a hex error; dropping two leaves 31 or 63
    // whole bytes, which is a length error. The empty secret decodes to zero bytes and so also
    // fails on length. With both a bad point and a bad signature the point is reported, which pins
    // the order of the checks. The lambdas capture by reference, so the locals above must outlive
    // the loop.
    const std::vector<Case> cases = {
        {"odd secret", [&] { sign_message(secret_hex(k).substr(1), "m"); }, "invalid secret key hex"},
        {"bad char secret", [&] { sign_message("zz" + secret_hex(k).substr(2), "m"); }, "invalid secret key hex"},
        {"short secret", [&] { sign_message(secret_hex(k).substr(2), "m"); }, "secret key must be 32 bytes"},
        {"empty secret", [&] { sign_message("", "m"); }, "secret key must be 32 bytes"},
        {"bad public", [&] { verify_signature("x" + pk.substr(1), "m", sig); }, "invalid public key hex"},
        {"long public", [&] { verify_signature(pk + "00", "m", sig); }, "public key must be 32 bytes"},
        {"not a point", [&] { verify_signature(not_a_point, "m", sig); },
         "signature error: Cannot decompress Edwards point"},
        {"point before signature", [&] { verify_signature(not_a_point, "m", "zz"); },
         "signature error: Cannot decompress Edwards point"},
        {"bad signature", [&] { verify_signature(pk, "m", sig.substr(1)); }, "invalid signature hex"},
        {"63-byte signature", [&] { verify_signature(pk, "m", sig.substr(2)); }, "signature must be 64 bytes"},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const IdentityError& e) {
            EXPECT_EQ(e.kind(), IdentityError::Kind::KeyOperation) << c.name;
            EXPECT_EQ(e.display(), "key operation failed: " + c.detail) << c.name;
        }
    }
}

TEST(Signing, PointCheckAcceptsCurvePointsIncludingSmallOrder) {
    // The identity (y = 1), the point of order 2 (y = -1), the base point and a real key.
    const std::vector<std::string> points = {
        "01" + std::string(62, '0'),
        "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
        "5866666666666666666666666666666666666666666666666666666666666666",
        public_hex(abandon_keys()),
    };
    // All zeros has the right length and decodes, so it gets past the format checks. With s = 0
    // the equation needs R = -hA; for the first two keys that encodes as 01 00... or ec ff...7f,
    // not as zero bytes.
    const std::string sig(128, '0');
    for (const auto& p : points) EXPECT_FALSE(verify_signature(p, "m", sig)) << p;  // no error, just false
}

// Which encodings are curve points agrees with a plain big-integer computation.
TEST(Signing, PointCheckAgreesWithReference) {
    std::vector<std::string> encodings;
    for (int i = 0; i < 64; ++i) {
        unsigned char r[32];
        ASSERT_EQ(RAND_bytes(r, 32), 1);
        encodings.push_back(hex_encode(r, 32));
    }
    // The script drops the sign bit and reduces y modulo p, so a y of p or more is still judged as
    // a point. Powers of p - 2 give inverses, and Euler's criterion tells whether x^2 = w has a
    // root, with w = 0 counted as one.
    auto r = test::run_python(
        "import sys\n"
        "p = 2**255 - 19\n"
        "d = (-121665 * pow(121666, p - 2, p)) % p\n"
        "for h in sys.argv[1:]:\n"
        "    y = (int.from_bytes(bytes.fromhex(h), 'little') & (2**255 - 1)) % p\n"
        "    w = (y * y - 1) * pow(d * y * y + 1, p - 2, p) % p\n"
        "    print('point' if w == 0 or pow(w, (p - 1) // 2, p) == 1 else 'none')\n",
        encodings);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ours;
    int points = 0;
    for (const auto& e : encodings) {
        bool point = true;
        // The zero signature is not expected to verify; whether the call throws is what tells a
        // non-point from a point, and the returned value is ignored.
        try {
            verify_signature(e, "m", std::string(128, '0'));
        } catch (const IdentityError&) {
            point = false;
        }
        points += point;
        ours += point ? "point\n" : "none\n";
    }
    EXPECT_EQ(ours, r.out);
    // About half of all y values lie on the curve, so 64 random ones give both answers except with
    // negligible chance. The bounds keep a check that gives one constant answer from passing
    // unnoticed.
    EXPECT_GT(points, 0);
    EXPECT_LT(points, 64);
}

TEST(Signing, NonCanonicalScalarDoesNotVerify) {
    // L is the order of the base point, so s + L satisfies the same curve equation as s. Only a
    // range check on s refuses it; without one, a signature could be changed into a second valid
    // one.
    IdentityKeys k = abandon_keys();
    std::string sig = sign_message(secret_hex(k), "m");
    auto bytes = hex_decode(sig).bytes;
    // s + L, where L = 2^252 + 27742317777372353535851937790883648493 (little-endian add).
    static const unsigned char kL[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                         0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                         0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    unsigned carry = 0;
    // R fills bytes 0 to 31 and s bytes 32 to 63. A sum is at most 255 + 255 + 1 = 511, so the
    // carry is 0 or 1: 0x20 + 0xed = 0x10d stores 0x0d and carries 1.
    for (int i = 0; i < 32; ++i) {
        const unsigned v = bytes[32 + i] + kL[i] + carry;
        bytes[32 + i] = static_cast<unsigned char>(v);
        carry = v >> 8;
    }
    // A signature's s is below L, so the sum stays below 2L, which is less than 2^254 and fits in
    // 32 bytes.
    ASSERT_EQ(carry, 0u);
    EXPECT_FALSE(verify_signature(public_hex(k), "m", hex_encode(bytes.data(), 64)));
}

}  // namespace
}  // namespace kestrin
