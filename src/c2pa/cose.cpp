// The Ed25519 claim signer and COSE_Sign1 signing and verification.

#include "c2pa/cose.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>

#include "base/encoding.hpp"
#include "base/openssl_ptr.hpp"

namespace kestrin::c2pa {

namespace {

constexpr std::int64_t kAlgEdDsa = -8;
constexpr std::int64_t kHeaderAlg = 1;
constexpr std::int64_t kHeaderX5Chain = 33;
constexpr std::uint64_t kTagCoseSign1 = 18;

std::string openssl_text(const char* what) {
    const std::string error = openssl_error_text();
    return error.empty() ? std::string(what) : what + (": " + error);
}

// The Ed25519 PKCS#8 prefixes before the 32-byte seed: version 1, and version 2 (RFC 5958), which
// follows the seed with [1] the public key.
constexpr unsigned char kPkcs8V1[] = {0x30, 0x2E, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                      0x03, 0x2B, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr unsigned char kPkcs8V2[] = {0x30, 0x51, 0x02, 0x01, 0x01, 0x30, 0x05, 0x06,
                                      0x03, 0x2B, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr unsigned char kPkcs8PublicKey[] = {0x81, 0x21, 0x00};

using BioPtr = OpensslPtr<BIO, BIO_free>;
using X509Ptr = OpensslPtr<X509, X509_free>;
using PkeyPtr = OpensslPtr<EVP_PKEY, EVP_PKEY_free>;
using MdCtxPtr = OpensslPtr<EVP_MD_CTX, EVP_MD_CTX_free>;

Bytes to_der(X509* x) {
    unsigned char* buf = nullptr;
    const int n = i2d_X509(x, &buf);
    if (n <= 0) throw C2paError(openssl_text("certificate cannot be encoded"));
    Bytes der(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    OPENSSL_free(buf);
    return der;
}

X509Ptr from_der(std::string_view der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509Ptr x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!x || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size())
        throw C2paError("certificate in the signature does not parse");
    return x;
}

Bytes sig_structure(std::string_view protected_bstr, std::string_view payload) {
    CborWriter w;
    w.array(4).text("Signature1").bytes(protected_bstr).bytes("").bytes(payload);
    return w.take();
}

const EVP_MD* digest_for(std::int64_t alg) {
    switch (alg) {
        case -7: case -37: return EVP_sha256();
        case -35: case -38: return EVP_sha384();
        case -36: case -39: return EVP_sha512();
    }
    return nullptr;
}

// COSE ECDSA signatures are r || s; OpenSSL wants DER.
Bytes ecdsa_raw_to_der(std::string_view raw) {
    if (raw.empty() || raw.size() % 2) throw C2paError("ECDSA signature has an odd length");
    const auto half = static_cast<int>(raw.size() / 2);
    ECDSA_SIG* sig = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), half, nullptr);
    BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + half, half, nullptr);
    if (!sig || !r || !s || ECDSA_SIG_set0(sig, r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ECDSA_SIG_free(sig);
        throw C2paError("ECDSA signature cannot be read");
    }
    unsigned char* der = nullptr;
    const int n = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    if (n <= 0) throw C2paError("ECDSA signature cannot be encoded");
    Bytes out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return out;
}

// The Ed25519 key of a PKCS#8 PEM in its fixed layouts: version 1, or version 2 with the public
// key, which OpenSSL 3.0 does not decode. nullptr when the document has another layout.
EVP_PKEY* ed25519_from_pkcs8_pem(std::string_view pem) {
    static constexpr std::string_view kBegin = "-----BEGIN PRIVATE KEY-----", kEnd = "-----END PRIVATE KEY-----";
    const auto b = pem.find(kBegin), e = pem.find(kEnd);
    if (b == std::string_view::npos || e == std::string_view::npos || e < b) return nullptr;
    std::string b64;
    b64.reserve(e - b);
    for (char c : pem.substr(b + kBegin.size(), e - b - kBegin.size()))
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') b64.push_back(c);
    auto der = base64_decode(b64);
    secure_wipe(b64);
    if (!der) return nullptr;
    const auto starts = [&](const unsigned char* head, std::size_t at, std::size_t size) {
        return der->size() >= at + size && std::memcmp(der->data() + at, head, size) == 0;
    };
    EVP_PKEY* key = nullptr;
    if (der->size() == sizeof kPkcs8V1 + 32 && starts(kPkcs8V1, 0, sizeof kPkcs8V1)) {
        key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, der->data() + sizeof kPkcs8V1, 32);
    } else if (der->size() == sizeof kPkcs8V2 + 32 + sizeof kPkcs8PublicKey + 32 && starts(kPkcs8V2, 0, sizeof kPkcs8V2) &&
               starts(kPkcs8PublicKey, sizeof kPkcs8V2 + 32, sizeof kPkcs8PublicKey)) {
        key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, der->data() + sizeof kPkcs8V2, 32);
        unsigned char pub[32];
        std::size_t pub_len = sizeof pub;
        if (key && (EVP_PKEY_get_raw_public_key(key, pub, &pub_len) != 1 || pub_len != 32 ||
                    std::memcmp(pub, der->data() + der->size() - 32, 32) != 0)) {
            EVP_PKEY_free(key);
            secure_wipe(*der);
            throw C2paError("the private key's public key does not belong to it");
        }
    }
    secure_wipe(*der);
    return key;
}

}  // namespace

Signer::Signer(Signer&& o) noexcept : key_(o.key_), chain_der_(std::move(o.chain_der_)) { o.key_ = nullptr; }
Signer& Signer::operator=(Signer&& o) noexcept {
    if (this != &o) {
        EVP_PKEY_free(key_);
        key_ = o.key_;
        o.key_ = nullptr;
        chain_der_ = std::move(o.chain_der_);
    }
    return *this;
}
Signer::~Signer() { EVP_PKEY_free(key_); }

Signer Signer::ed25519_from_pem(std::string_view cert_chain_pem, std::string_view private_key_pem) {
    Signer s;
    {
        s.key_ = ed25519_from_pkcs8_pem(private_key_pem);
        if (!s.key_) {
            BioPtr bio(BIO_new_mem_buf(private_key_pem.data(), static_cast<int>(private_key_pem.size())));
            if (!bio) throw C2paError("out of memory");
            s.key_ = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
        }
        if (!s.key_) throw C2paError(openssl_text("private key does not parse"));
        if (EVP_PKEY_get_id(s.key_) != EVP_PKEY_ED25519) throw C2paError("private key is not an Ed25519 key");
    }
    BioPtr bio(BIO_new_mem_buf(cert_chain_pem.data(), static_cast<int>(cert_chain_pem.size())));
    if (!bio) throw C2paError("out of memory");
    for (;;) {
        X509Ptr x(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!x) break;
        s.chain_der_.push_back(to_der(x.get()));
    }
    ERR_clear_error();
    if (s.chain_der_.empty()) throw C2paError("certificate chain holds no certificate");
    X509Ptr leaf = from_der(s.chain_der_.front());
    EVP_PKEY* cert_key = X509_get0_pubkey(leaf.get());
    if (!cert_key || EVP_PKEY_eq(cert_key, s.key_) != 1) {
        ERR_clear_error();
        throw C2paError("the certificate's public key does not match the signing key");
    }
    return s;
}

Bytes Signer::protected_header() const {
    CborWriter w;
    w.map(2).integer(kHeaderAlg).integer(kAlgEdDsa).integer(kHeaderX5Chain);
    if (chain_der_.size() == 1) {
        w.bytes(chain_der_.front());
    } else {
        w.array(chain_der_.size());
        for (const auto& d : chain_der_) w.bytes(d);
    }
    return w.take();
}

Bytes Signer::sign_claim(std::string_view claim_cbor) const {
    const Bytes prot = protected_header();
    const Bytes tbs = sig_structure(prot, claim_cbor);
    MdCtxPtr ctx(EVP_MD_CTX_new());
    unsigned char sig[64];
    std::size_t sig_len = sizeof sig;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &sig_len, reinterpret_cast<const unsigned char*>(tbs.data()), tbs.size()) != 1 ||
        sig_len != sizeof sig)
        throw C2paError(openssl_text("signing failed"));
    CborWriter w;
    w.tag(kTagCoseSign1).array(4).bytes(prot).map(0).null().bytes(std::string_view(reinterpret_cast<char*>(sig), sig_len));
    return w.take();
}

std::size_t Signer::signature_size() const { return sign_claim("").size(); }

Bytes verify_claim_signature(std::string_view cose, std::string_view claim_cbor) {
    CborValue v;
    try {
        v = cbor_decode(cose);
    } catch (const CborError& e) {
        throw C2paError(std::string("signature does not decode: ") + e.what());
    }
    if (!v.is_tagged() || v.as_tagged().tag != kTagCoseSign1) throw C2paError("signature is not a tagged COSE_Sign1");
    const CborValue& arr = *v.as_tagged().value;
    if (!arr.is_array() || arr.as_array().size() != 4) throw C2paError("COSE_Sign1 is not a 4-element array");
    const auto& parts = arr.as_array();
    if (!parts[0].is_bytes() || !parts[3].is_bytes()) throw C2paError("COSE_Sign1 parts have the wrong types");
    const Bytes& prot = parts[0].as_bytes();
    CborValue ph;
    try {
        ph = cbor_decode(prot);
    } catch (const CborError& e) {
        throw C2paError(std::string("protected header does not decode: ") + e.what());
    }
    const CborValue* alg = ph.get(kHeaderAlg);
    const CborValue* x5 = ph.get(kHeaderX5Chain);
    if (!x5) x5 = parts[1].get(kHeaderX5Chain);
    if (!alg || !x5) throw C2paError("COSE header lacks the algorithm or the certificate chain");
    Bytes leaf_der;
    if (x5->is_bytes())
        leaf_der = x5->as_bytes();
    else if (x5->is_array() && !x5->as_array().empty() && x5->as_array().front().is_bytes())
        leaf_der = x5->as_array().front().as_bytes();
    else
        throw C2paError("COSE certificate chain has the wrong type");
    X509Ptr leaf = from_der(leaf_der);
    EVP_PKEY* pub = X509_get0_pubkey(leaf.get());
    if (!pub) throw C2paError("certificate key does not parse");

    std::int64_t a = 0;
    try {
        a = alg->as_int();
    } catch (const CborError&) {
        throw C2paError("COSE algorithm is not an integer");
    }
    const Bytes tbs = sig_structure(prot, claim_cbor);
    Bytes sig = parts[3].as_bytes();
    MdCtxPtr ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    int ok = 0;
    if (a == kAlgEdDsa) {
        ok = EVP_DigestVerifyInit(ctx.get(), &pctx, nullptr, nullptr, pub);
    } else if (const EVP_MD* md = digest_for(a)) {
        ok = EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, pub);
        if (ok == 1 && a <= -37) {
            ok = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
                 EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) == 1;
        } else if (ok == 1) {
            sig = ecdsa_raw_to_der(sig);
        }
    } else {
        throw C2paError("signature algorithm " + std::to_string(a) + " is not supported");
    }
    if (ok != 1) throw C2paError(openssl_text("signature check cannot start"));
    const int r = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                                   reinterpret_cast<const unsigned char*>(tbs.data()), tbs.size());
    ERR_clear_error();
    if (r != 1) throw C2paError("claim signature does not verify");
    return leaf_der;
}

std::string ed25519_pkcs8_pem(std::string_view seed) {
    if (seed.size() != 32) throw C2paError("Ed25519 secret key must be 32 bytes");
    PkeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                             reinterpret_cast<const unsigned char*>(seed.data()), seed.size()));
    if (!key) throw C2paError(openssl_text("Ed25519 key cannot be made"));
    unsigned char pub[32];
    std::size_t pub_len = sizeof pub;
    if (EVP_PKEY_get_raw_public_key(key.get(), pub, &pub_len) != 1 || pub_len != 32)
        throw C2paError(openssl_text("Ed25519 public key cannot be derived"));
    // OneAsymmetricKey v2: version 1, algorithm id-Ed25519, the seed, and [1] the public key.
    std::string der(reinterpret_cast<const char*>(kPkcs8V2), sizeof kPkcs8V2);
    der.append(seed);
    der.append(reinterpret_cast<const char*>(kPkcs8PublicKey), sizeof kPkcs8PublicKey);
    der.append(reinterpret_cast<const char*>(pub), sizeof pub);
    std::string pem = pem_encode("PRIVATE KEY", reinterpret_cast<const unsigned char*>(der.data()), der.size());
    secure_wipe(der);
    return pem;
}

}  // namespace kestrin::c2pa
