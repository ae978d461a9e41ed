// Making, storing and reading the identity's self-signed certificate.

#include "crypto/certificate/certificate.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "audit/db/database.hpp"
#include "base/encoding.hpp"
#include "base/openssl_ptr.hpp"
#include "base/time.hpp"
#include "crypto/identity/identity.hpp"

namespace kestrin {

namespace {

using Pkey = OpensslPtr<EVP_PKEY, EVP_PKEY_free>;
using X509Ptr = OpensslPtr<X509, X509_free>;
using NamePtr = OpensslPtr<X509_NAME, X509_NAME_free>;
using BnPtr = OpensslPtr<BIGNUM, BN_free>;
using IntPtr = OpensslPtr<ASN1_INTEGER, ASN1_INTEGER_free>;
using AkidPtr = OpensslPtr<AUTHORITY_KEYID, AUTHORITY_KEYID_free>;
using BitsPtr = OpensslPtr<ASN1_BIT_STRING, ASN1_BIT_STRING_free>;

// The stack's free function needs a second argument for its elements, so this wrapper gives the
// pointer type a deleter with one parameter.
void free_eku(EXTENDED_KEY_USAGE* eku) { sk_ASN1_OBJECT_pop_free(eku, ASN1_OBJECT_free); }
using EkuPtr = OpensslPtr<EXTENDED_KEY_USAGE, free_eku>;

std::string openssl_error() {
    std::string text = openssl_error_text();
    return text.empty() ? "unknown error" : text;
}

[[noreturn]] void self_sign_failed(const char* step) {
    throw IdentityError::certificate_generation(std::string("self-sign: ") + step + ": " + openssl_error());
}

}  // namespace

// The serial, names and key identifier all come from the public key, and Ed25519 signatures are
// deterministic, so the same key and start time give the same certificate.
std::string make_certificate_pem(std::string_view secret_key_hex, std::int64_t not_before) {
    // Errors left in the queue by earlier OpenSSL calls would otherwise turn up in the messages
    // thrown below.
    ERR_clear_error();
    SecretBytes secret;
    std::string error;
    if (!hex_decode_secret(secret_key_hex, secret, error))
        throw IdentityError::certificate_generation("hex decode: " + error);
    if (secret.size() != 32)
        throw IdentityError::certificate_generation("key load: the secret key must be 32 bytes, got " +
                                                    std::to_string(secret.size()));
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret.data(), secret.size()));
    // OpenSSL keeps its own copy of the raw key, so this one can go at once; wiping before the
    // check covers the failure path too.
    secret.wipe();
    if (!key) throw IdentityError::certificate_generation("key load: " + openssl_error());

    unsigned char pub[32];
    std::size_t pub_len = sizeof pub;
    if (EVP_PKEY_get_raw_public_key(key.get(), pub, &pub_len) != 1 || pub_len != sizeof pub)
        throw IdentityError::certificate_generation("key load: " + openssl_error());
    const std::string pub_hex = hex_encode(pub, sizeof pub);

    X509Ptr cert(X509_new());
    if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1) self_sign_failed("version");

    // Serial: the first 20 bytes of SHA-256 of the raw public key, as a positive integer.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(pub, sizeof pub, digest);
    // With the top bit set, DER would need a leading zero byte to keep the number positive, making
    // 21 octets where X.509 allows 20. A first byte of f3 becomes 73.
    digest[0] &= 0x7f;
    BnPtr serial_bn(BN_bin2bn(digest, 20, nullptr));
    IntPtr serial(serial_bn ? BN_to_ASN1_INTEGER(serial_bn.get(), nullptr) : nullptr);
    if (!serial || X509_set_serialNumber(cert.get(), serial.get()) != 1) self_sign_failed("serial number");

    // Issuer and subject: O=Kestrin, CN=Kestrin Signing Key <8 hex digits>, each its own RDN.
    const std::string cn = "Kestrin Signing Key " + pub_hex.substr(0, 8);
    // Issuer and subject are the same name, as a self-signed certificate needs. Both setters copy
    // it, so name stays owned here. The eight digits are the first four bytes of the public key.
    NamePtr name(X509_NAME_new());
    if (!name ||
        X509_NAME_add_entry_by_NID(name.get(), NID_organizationName, V_ASN1_UTF8STRING,
                                   reinterpret_cast<const unsigned char*>("Kestrin"), -1, -1, 0) != 1 ||
        X509_NAME_add_entry_by_NID(name.get(), NID_commonName, V_ASN1_UTF8STRING,
                                   reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0) != 1 ||
        X509_set_issuer_name(cert.get(), name.get()) != 1 || X509_set_subject_name(cert.get(), name.get()) != 1)
        self_sign_failed("name");

    // UTCTime up to 2049, GeneralizedTime from 2050.
    const auto not_after = not_before + kCertificateValidityDays * 86400;
    // The times are set in place inside the certificate. 7300 days are 630720000 seconds, so a
    // start of 1700000000 ends at 2330720000.
    if (ASN1_TIME_set(X509_getm_notBefore(cert.get()), static_cast<time_t>(not_before)) == nullptr ||
        ASN1_TIME_set(X509_getm_notAfter(cert.get()), static_cast<time_t>(not_after)) == nullptr)
        self_sign_failed("validity");
    if (X509_set_pubkey(cert.get(), key.get()) != 1) self_sign_failed("public key");

    // Authority key identifier: the first 20 bytes of SHA-256 of the DER SubjectPublicKeyInfo.
    unsigned char* spki = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, and it must be released with
    // OPENSSL_free.
    const int spki_len = i2d_PUBKEY(key.get(), &spki);
    if (spki_len <= 0) self_sign_failed("public key info");
    // Reusing digest is fine at this point, as the serial number has already been copied out of
    // it.
    SHA256(spki, static_cast<std::size_t>(spki_len), digest);
    OPENSSL_free(spki);
    AkidPtr akid(AUTHORITY_KEYID_new());
    // The new octet string belongs to akid from the assignment on and is freed with it.
    // X509_add1_ext_i2d stores an encoding of the structure, so akid itself still has to be freed
    // here. The 0 before the append flag marks the extension as not critical.
    if (!akid || (akid->keyid = ASN1_OCTET_STRING_new()) == nullptr ||
        ASN1_OCTET_STRING_set(akid->keyid, digest, 20) != 1 ||
        X509_add1_ext_i2d(cert.get(), NID_authority_key_identifier, akid.get(), 0, X509V3_ADD_APPEND) != 1)
        self_sign_failed("authority key identifier");

    // Bit 0 is the only usage set, and the 1 passed below makes the extension critical: software
    // that does not understand it must reject the certificate.
    BitsPtr usage(ASN1_BIT_STRING_new());
    if (!usage || ASN1_BIT_STRING_set_bit(usage.get(), 0, 1) != 1 ||  // digitalSignature
        X509_add1_ext_i2d(cert.get(), NID_key_usage, usage.get(), 1, X509V3_ADD_APPEND) != 1)
        self_sign_failed("key usage");

    EkuPtr eku(sk_ASN1_OBJECT_new_null());
    // The push returns the new element count, so 0 or less is a failure. The object comes from
    // OpenSSL's built-in table, and freeing it with the stack leaves that table alone.
    if (!eku || sk_ASN1_OBJECT_push(eku.get(), OBJ_nid2obj(NID_email_protect)) <= 0 ||
        X509_add1_ext_i2d(cert.get(), NID_ext_key_usage, eku.get(), 0, X509V3_ADD_APPEND) != 1)
        self_sign_failed("extended key usage");

    // Ed25519 signs the DER TBSCertificate itself.
    if (X509_sign(cert.get(), key.get(), nullptr) <= 0) self_sign_failed("signature");
    // The signature covers the fields and extensions set above, so any new one has to be added
    // before X509_sign; a later change would make the signature invalid.
    unsigned char* der = nullptr;
    const int der_len = i2d_X509(cert.get(), &der);
    if (der_len <= 0) self_sign_failed("encoding");
    std::string pem = pem_encode("CERTIFICATE", der, static_cast<std::size_t>(der_len));
    OPENSSL_free(der);
    return pem;
}

bool has_certificate(AuditDb& db) {
    try {
        Statement st =
            db.prepare("SELECT COUNT(*) FROM crypto_identity WHERE id = 1 AND certificate_pem IS NOT NULL");
        // COUNT(*) gives a row even when nothing matches, so no row at all is an error and not a
        // "no". A missing identity and a NULL certificate both count 0.
        if (!st.step()) throw AppError::database_no_rows();
        return st.column_int64(0) > 0;
    } catch (const AppError& e) {
        throw IdentityError::database(e);
    }
}

// No row, no text in the column and a failed query all fall through to the same exception at the
// end, so callers cannot tell them apart; has_certificate does report a failed query.
std::string load_certificate_pem(AuditDb& db) {
    try {
        Statement st = db.prepare("SELECT certificate_pem FROM crypto_identity WHERE id = 1");
        if (st.step())
            if (auto pem = st.column_text(0)) return std::move(*pem);
    } catch (const AppError&) {
    }
    throw IdentityError::no_certificate();
}

// The PEM is complete before the database is written, so a failure while loading the key or
// signing leaves the earlier certificate in place.
void create_certificate(AuditDb& db) {
    const SecretString secret = load_secret_key_hex(db);
    const std::string pem = make_certificate_pem(secret, unix_seconds_now());
    try {
        // An UPDATE is enough because loading the secret key has just shown that row 1 exists.
        db.prepare("UPDATE crypto_identity SET certificate_pem = ?1 WHERE id = 1").bind(1, pem).run();
    } catch (const AppError& e) {
        throw IdentityError::database(e);
    }
}

}  // namespace kestrin
