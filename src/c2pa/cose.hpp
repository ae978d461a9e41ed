#pragma once
// The claim signer: an Ed25519 key with its certificate chain, and COSE_Sign1 (RFC 9052) as
// manifests carry it: tag 18, algorithm and x5chain in the protected header, detached payload.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "c2pa/cbor.hpp"
#include "c2pa/error.hpp"

typedef struct evp_pkey_st EVP_PKEY;

namespace kestrin::c2pa {

class Signer {
public:
    // The chain (leaf first) and an unencrypted PKCS#8 private key, both PEM. Refuses a chain
    // that does not parse, a key that is not Ed25519, and a leaf whose key is not this key.
    static Signer ed25519_from_pem(std::string_view cert_chain_pem, std::string_view private_key_pem);

    Signer(Signer&&) noexcept;
    Signer& operator=(Signer&&) noexcept;
    ~Signer();

    // COSE_Sign1 over the claim bytes.
    Bytes sign_claim(std::string_view claim_cbor) const;
    // Its size, the same for every claim.
    std::size_t signature_size() const;

private:
    Signer() = default;
    Bytes protected_header() const;
    EVP_PKEY* key_ = nullptr;
    std::vector<Bytes> chain_der_;
};

// Checks a COSE_Sign1 over the claim bytes with the leaf certificate it carries. Gives the leaf's
// DER, or throws C2paError saying what failed. Handles EdDSA, ECDSA and RSA-PSS algorithms.
Bytes verify_claim_signature(std::string_view cose, std::string_view claim_cbor);

// PKCS#8 (RFC 5958 version 2, with the public key) PEM of a raw 32-byte Ed25519 seed, 64-character
// lines ended by CR LF. The caller wipes the result.
std::string ed25519_pkcs8_pem(std::string_view seed32);

}  // namespace kestrin::c2pa
