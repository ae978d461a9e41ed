/*
 * Creates, restores, stores and loads the Ed25519 identity, which lives in the single row with id
 * 1 of crypto_identity. Random entropy becomes a BIP-39 phrase, the phrase a seed, and the seed's
 * first 32 bytes the secret key, from which the public key follows. A phrase typed in by a user
 * takes the same path from the phrase on, without touching the database. Creation stores the
 * public key as plain hex but passes the secret key and phrase through the platform's protected
 * storage; the loaders undo that and also accept values stored in the clear.
 */
#include "crypto/identity/identity.hpp"

#include <openssl/rand.h>

#include "audit/db/database.hpp"
#include "base/encoding.hpp"
#include "base/time.hpp"
#include "crypto/mnemonic/mnemonic.hpp"
#include "platform/protected_storage/protected_storage.hpp"

namespace kestrin {

namespace {

// The 64 digits are the 32 key bytes in hex; load_protected uses this test to tell a clear value
// from a protected one.
bool is_clear_secret_key(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (hex_digit_value(c) < 0) return false;
    return true;
}

// Tests the form only: lowercase words with one space between them. Word count, word list and
// checksum are not looked at. Refusing a leading space first is what makes s[i - 1] valid in the
// loop.
bool is_clear_mnemonic(std::string_view s) {
    if (s.empty() || s.front() == ' ' || s.back() == ' ') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ' ') {
            if (s[i - 1] == ' ') return false;
        } else if (c < 'a' || c > 'z') {
            return false;
        }
    }
    return true;
}

// Column 0 of the first row of a parameterless query as text; nullopt on any failure.
std::optional<std::string> single_text(AuditDb& db, const char* sql) {
    try {
        Statement st = db.prepare(sql);
        if (!st.step()) return std::nullopt;
        return st.column_text(0);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// The test for the clear form comes before unprotect, since a clear value was never protected. It
// must not match anything protect can produce, or that text would be returned as the secret. A
// missing row, a failed query and a failed unprotect all end as no_identity.
SecretString load_protected(AuditDb& db, const char* sql, bool (*is_clear_form)(std::string_view)) {
    auto stored = single_text(db, sql);
    if (!stored) throw IdentityError::no_identity();
    SecretString value = SecretString::adopt(*stored);
    if (is_clear_form(value)) return value;  // written by an earlier version without protection
    try {
        return platform::unprotect(value);
    } catch (const platform::ProtectedStorageError&) {
        throw IdentityError::no_identity();
    }
}

// The phrase must already be valid, as nothing is checked here: one caller generates it and the
// other runs it through phrase_to_entropy.
IdentityKeys keys_from_checked_phrase(SecretString phrase) {
    IdentityKeys keys;
    {
        SecretBytes seed = bip39::phrase_to_seed(phrase);
        // Any other choice of seed bytes would make existing phrases restore a different key.
        keys.secret_key = SecretBytes(seed.data(), 32);
    }  // the seed, with its unused second half, is wiped here
    keys.public_key = ed25519_public_key(keys.secret_key.data());
    keys.mnemonic = std::move(phrase);
    return keys;
}

}  // namespace

Json new_identity_to_json(const NewIdentity& id) {
    Json j = Json::object();
    j["publicKeyHex"] = id.public_key_hex;
    // The returned JSON holds the phrase in clear text, so it needs the same care as the phrase
    // itself.
    j["mnemonic"] = id.mnemonic.str();
    return j;
}

IdentityKeys new_identity_keys() {
    // 16 bytes are 128 bits; with BIP-39's 4 checksum bits that makes 132, or 12 words of 11 bits.
    SecretBytes entropy(16);
    if (RAND_priv_bytes(entropy.data(), static_cast<int>(entropy.size())) != 1)
        throw IdentityError::key_operation("the system random source failed");
    SecretString phrase = bip39::entropy_to_phrase(entropy.data(), entropy.size());
    entropy.wipe();
    return keys_from_checked_phrase(std::move(phrase));
}

IdentityKeys keys_from_mnemonic(std::string_view phrase) {
    std::string error;
    // The decoding serves only to validate the phrase and its result is not used; failure shows in
    // error. The keys are derived from the phrase as given.
    SecretBytes entropy = bip39::phrase_to_entropy(phrase, error);
    if (!error.empty()) throw IdentityError::invalid_mnemonic(error);
    return keys_from_checked_phrase(SecretString(phrase));
}

bool has_identity(AuditDb& db) {
    try {
        Statement st = db.prepare("SELECT COUNT(*) FROM crypto_identity WHERE id = 1");
        return single_count(st) > 0;
    } catch (const AppError& e) {
        throw IdentityError::database(e);
    }
}

std::string load_public_key_hex(AuditDb& db) {
    // A failed query also ends as no_identity here, whereas has_identity reports it as a database
    // error.
    auto value = single_text(db, "SELECT public_key_hex FROM crypto_identity WHERE id = 1");
    if (!value) throw IdentityError::no_identity();
    return std::move(*value);
}

SecretString load_secret_key_hex(AuditDb& db) {
    return load_protected(db, "SELECT secret_key_hex FROM crypto_identity WHERE id = 1", is_clear_secret_key);
}

SecretString load_mnemonic(AuditDb& db) {
    return load_protected(db, "SELECT mnemonic FROM crypto_identity WHERE id = 1", is_clear_mnemonic);
}

NewIdentity create_identity(AuditDb& db) {
    if (has_identity(db)) throw IdentityError::identity_exists();
    IdentityKeys keys = new_identity_keys();
    NewIdentity out;
    out.public_key_hex = hex_encode(keys.public_key.data(), keys.public_key.size());
    std::string secret_hex = hex_encode(keys.secret_key.data(), keys.secret_key.size());
    const SecretString secret_text = SecretString::adopt(secret_hex);
    // From here on the key exists only as hex in secret_text, which protect needs below.
    keys.secret_key.wipe();
    std::string protected_secret, protected_phrase;
    try {
        // Both values are protected before the INSERT, so a failure here leaves no row behind.
        protected_secret = platform::protect(secret_text);
        protected_phrase = platform::protect(keys.mnemonic);
    } catch (const platform::ProtectedStorageError& e) {
        throw IdentityError::key_operation(std::string("protected storage unavailable: ") + e.what());
    }
    try {
        db.prepare(
              "INSERT INTO crypto_identity (id, public_key_hex, secret_key_hex, mnemonic, created_at)\n"
              "         VALUES (1, ?1, ?2, ?3, ?4)")
            .bind(1, out.public_key_hex)
            .bind(2, protected_secret)
            .bind(3, protected_phrase)
            .bind(4, unix_seconds_now())
            .run_one();
    } catch (const AppError& e) {
        throw IdentityError::database(e);
    }
    // The phrase is handed out only after the row has been stored, so a caller never shows one for
    // an identity that was not saved.
    out.mnemonic = std::move(keys.mnemonic);
    return out;
}

}  // namespace kestrin
