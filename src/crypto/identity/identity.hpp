#pragma once
// The signing identity: one Ed25519 key pair per installation, made from a 12-word BIP-39
// recovery phrase and kept in the single row of `crypto_identity`. The secret key and the
// phrase are stored protected (platform/protected_storage); the public key in the clear.
//
// Signatures are Ed25519 over the SHA-256 digest of the signed bytes, as 128 lower-case hex
// digits. Every function that takes an AuditDb expects the caller to hold the database lock.
// Failures are thrown as IdentityError.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/secret.hpp"
#include "base/sha256.hpp"
#include "crypto/identity/identity_error.hpp"

namespace kestrin {

class AuditDb;

// A phrase with the key pair it derives.
struct IdentityKeys {
    SecretString mnemonic;
    SecretBytes secret_key;                   // 32 bytes: the RFC 8032 private key seed
    std::array<unsigned char, 32> public_key{};  // RFC 8032 encoding
};

// The reply of generation: the public key and the phrase in the clear (shown once to the owner).
struct NewIdentity {
    std::string public_key_hex;
    SecretString mnemonic;
};
Json new_identity_to_json(const NewIdentity& id);  // {"publicKeyHex", "mnemonic"}

// 16 fresh random bytes as a 12-word phrase, and the key pair it derives.
IdentityKeys new_identity_keys();
// The key pair of a phrase: BIP-39 seed with an empty passphrase, its first 32 bytes the secret
// key. A phrase that the codec refuses is InvalidMnemonic.
IdentityKeys keys_from_mnemonic(std::string_view phrase);

// Database operations on the identity row.
bool has_identity(AuditDb& db);                  // Database on a failed query
std::string load_public_key_hex(AuditDb& db);    // NoIdentity on any failure
SecretString load_secret_key_hex(AuditDb& db);   // clear hex; NoIdentity on any failure
SecretString load_mnemonic(AuditDb& db);         // clear phrase; NoIdentity on any failure
// Makes and stores the identity; IdentityExists when a row is there, Database when the query
// or the insert fails, KeyOperation when the random source or the protected storage fails.
NewIdentity create_identity(AuditDb& db);

// Ed25519 over SHA-256(message); KeyOperation for a malformed key.
std::string sign_message(std::string_view secret_key_hex, std::span<const unsigned char> message);
std::string sign_message(std::string_view secret_key_hex, std::string_view message);
// The same from the SHA-256 digest of a message that is no longer held.
std::string sign_message_digest(std::string_view secret_key_hex, const Sha256Digest& digest);

// KeyOperation for malformed hex, wrong lengths and a key that is not a curve point; false
// for every signature that does not check.
bool verify_signature(std::string_view public_key_hex, std::span<const unsigned char> message,
                      std::string_view signature_hex);
bool verify_signature(std::string_view public_key_hex, std::string_view message, std::string_view signature_hex);
bool verify_signature_of_digest(std::string_view public_key_hex, const Sha256Digest& digest,
                                std::string_view signature_hex);

// The public key of a 32-byte secret key.
std::array<unsigned char, 32> ed25519_public_key(const unsigned char* secret_key);

}  // namespace kestrin
