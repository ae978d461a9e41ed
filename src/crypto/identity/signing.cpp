// Ed25519 signing and verification over the SHA-256 digest of the message.

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "base/encoding.hpp"
#include "base/openssl_ptr.hpp"
#include "crypto/identity/identity.hpp"

namespace kestrin {

namespace {

using Pkey = OpensslPtr<EVP_PKEY, EVP_PKEY_free>;
using MdCtx = OpensslPtr<EVP_MD_CTX, EVP_MD_CTX_free>;

// The length is fixed at 32, so secret_key must point at that many readable bytes;
// sign_message_digest checks the size before calling. OpenSSL keeps its own copy, so the source
// may be wiped afterwards.
Pkey signing_key(const unsigned char* secret_key) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret_key, 32));
    if (!key) throw IdentityError::key_operation("signing key could not be built");
    return key;
}

// Borrows the memory of s, which must outlive the span. The bytes are taken as they are, so two
// encodings of the same text sign differently.
std::span<const unsigned char> bytes_of(std::string_view s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Whether 32 bytes decode to a point of edwards25519: y is the low 255 bits (reduced mod p) and
// x^2 = (y^2 - 1) / (d y^2 + 1) must have a square root mod p. The sign bit is not checked.
bool is_edwards_point(const unsigned char* encoded) {
    OpensslPtr<BN_CTX, BN_CTX_free> ctx(BN_CTX_new());
    if (!ctx) throw IdentityError::key_operation("out of memory");
    BN_CTX* c = ctx.get();
    BN_CTX_start(c);
    BIGNUM* p = BN_CTX_get(c);
    BIGNUM* y = BN_CTX_get(c);
    BIGNUM* d = BN_CTX_get(c);
    BIGNUM* t = BN_CTX_get(c);
    BIGNUM* u = BN_CTX_get(c);
    BIGNUM* v = BN_CTX_get(c);
    BIGNUM* e = BN_CTX_get(c);
    // Once BN_CTX_get fails, later calls on that context fail too, so testing the last number
    // covers all seven. Each step then runs only while ok holds, so a failure still reaches
    // BN_CTX_end and ends in a throw instead of passing for a key that is off the curve.
    bool ok = e != nullptr;
    // p = 2^255 - 19
    ok = ok && BN_set_bit(p, 255) && BN_sub_word(p, 19);
    unsigned char be[32];
    // The encoding is little-endian while BN_bin2bn reads big-endian. After the reversal, the top
    // bit of be[0] is the sign of x and must be cleared before y is read.
    for (int i = 0; i < 32; ++i) be[i] = encoded[31 - i];
    be[0] &= 0x7f;
    ok = ok && BN_bin2bn(be, 32, y) && BN_nnmod(y, y, p, c);
    // d = -121665 / 121666 mod p
    ok = ok && BN_set_word(t, 121666) && BN_mod_inverse(t, t, p, c) && BN_set_word(d, 121665) &&
         BN_mod_mul(d, d, t, p, c) && BN_sub(d, p, d);
    // u = y^2 - 1, v = d y^2 + 1
    ok = ok && BN_mod_sqr(t, y, p, c) && BN_copy(u, t) && BN_set_word(e, 1) && BN_mod_sub(u, u, e, p, c) &&
         BN_mod_mul(v, d, t, p, c) && BN_mod_add(v, v, e, p, c);
    // w = u / v; a square when w = 0 or w^((p-1)/2) = 1
    ok = ok && BN_mod_inverse(v, v, p, c) && BN_mod_mul(t, u, v, p, c);
    // The inversion of v cannot fail for mathematical reasons: -1/d is not a square mod p, so no y
    // makes v zero.
    bool square = false;
    if (ok) {
        // Zero needs its own branch because the power below would give 0, not 1. For y = 1, u is 0
        // and so is w: that is the neutral point (0, 1), which is accepted.
        if (BN_is_zero(t)) {
            square = true;
        } else {
            // Euler's criterion: the power is 1 for a non-zero square and p - 1 otherwise. e,
            // which held 1, is reused for the exponent; p is odd, so halving p - 1 is exact.
            ok = BN_copy(e, p) && BN_sub_word(e, 1) && BN_rshift1(e, e) && BN_mod_exp(u, t, e, p, c);
            square = ok && BN_is_one(u);
        }
    }
    BN_CTX_end(c);
    if (!ok) throw IdentityError::key_operation("point check failed");
    return square;
}

}  // namespace

std::array<unsigned char, 32> ed25519_public_key(const unsigned char* secret_key) {
    Pkey key = signing_key(secret_key);
    std::array<unsigned char, 32> pub{};
    // len goes in as the buffer size and comes back as the number of bytes written, hence the
    // second test.
    std::size_t len = pub.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &len) != 1 || len != pub.size())
        throw IdentityError::key_operation("public key could not be derived");
    return pub;
}

std::string sign_message(std::string_view secret_key_hex, std::span<const unsigned char> message) {
    const Sha256Digest digest = sha256_digest(message);
    return sign_message_digest(secret_key_hex, digest);
}

// Does the signing for both sign_message overloads, so signing a message and signing its digest
// give the same result.
std::string sign_message_digest(std::string_view secret_key_hex, const Sha256Digest& digest) {
    SecretBytes sk;
    std::string error;
    if (!hex_decode_secret(secret_key_hex, sk, error)) throw IdentityError::key_operation("invalid secret key hex");
    if (sk.size() != 32) throw IdentityError::key_operation("secret key must be 32 bytes");
    Pkey key = signing_key(sk.data());
    // key now holds its own copy, so the decoded bytes are cleared before the remaining steps,
    // which may throw.
    sk.wipe();
    MdCtx md(EVP_MD_CTX_new());
    unsigned char sig[64];
    std::size_t sig_len = sizeof sig;
    // Ed25519 takes no separate digest type, hence the null arguments, and must get its input in
    // one call. This is plain Ed25519 with the 32 digest bytes as its message, not the Ed25519ph
    // variant, so another verifier has to hash first and then check in plain mode.
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), sig, &sig_len, digest.data(), digest.size()) != 1 || sig_len != sizeof sig)
        throw IdentityError::key_operation("signing failed");
    // The key copies inside OpenSSL are cleared when the context and the key are freed.
    return hex_encode(sig, sizeof sig);
}

std::string sign_message(std::string_view secret_key_hex, std::string_view message) {
    return sign_message(secret_key_hex, bytes_of(message));
}

bool verify_signature(std::string_view public_key_hex, std::span<const unsigned char> message,
                      std::string_view signature_hex) {
    const Sha256Digest digest = sha256_digest(message);
    return verify_signature_of_digest(public_key_hex, digest, signature_hex);
}

bool verify_signature_of_digest(std::string_view public_key_hex, const Sha256Digest& digest,
                                std::string_view signature_hex) {
    auto pk = hex_decode(public_key_hex);
    if (!pk.ok()) throw IdentityError::key_operation("invalid public key hex");
    if (pk.bytes.size() != 32) throw IdentityError::key_operation("public key must be 32 bytes");
    // OpenSSL accepts any 32 bytes as a raw public key, so without this test a key that is off the
    // curve would look like a mere signature mismatch.
    if (!is_edwards_point(pk.bytes.data()))
        throw IdentityError::key_operation("signature error: Cannot decompress Edwards point");
    auto sig = hex_decode(signature_hex);
    if (!sig.ok()) throw IdentityError::key_operation("invalid signature hex");
    if (sig.bytes.size() != 64) throw IdentityError::key_operation("signature must be 64 bytes");
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pk.bytes.data(), pk.bytes.size()));
    // Malformed input has thrown by now; failures from here on count as a signature that does not
    // check.
    if (!key) return false;
    MdCtx md(EVP_MD_CTX_new());
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // The call gives 0 for a mismatch and may give a negative value for other errors, so the
    // result must be compared with 1 and not used as a truth value.
    return EVP_DigestVerify(md.get(), sig.bytes.data(), sig.bytes.size(), digest.data(), digest.size()) == 1;
}

bool verify_signature(std::string_view public_key_hex, std::string_view message, std::string_view signature_hex) {
    return verify_signature(public_key_hex, bytes_of(message), signature_hex);
}

}  // namespace kestrin
