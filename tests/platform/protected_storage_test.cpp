/*
 * Checks the text form that protect_with produces and what unprotect_with refuses, with key stores
 * held in memory instead of a keyring. The first protect_with call on a store without a key makes
 * one and saves it there; later calls load it. Because the test store exposes that key, Python can
 * decrypt the same values on its own, which pins the format and not just the round trip. Each test
 * builds its own stores, so no key carries over between tests.
 */
#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "platform/protected_storage/protected_storage.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

using platform::ProtectedStorageError;

// A key store whose key the test can read, to decrypt values independently.
class VisibleKeyStore final : public platform::MasterKeyStore {
public:
    std::optional<SecretBytes> load() override {
        // An empty optional means that no key exists yet, which is different from a store that
        // fails and throws.
        if (!key) return std::nullopt;
        return SecretBytes(key->data(), key->size());
    }
    void store(const SecretBytes& k) override {
        ++stores;
        key = std::vector<unsigned char>(k.data(), k.data() + k.size());
    }
    std::optional<std::vector<unsigned char>> key;
    int stores = 0;
};

TEST(ProtectedStorage, ValuesDecryptIndependentlyWithTheMasterKey) {
    VisibleKeyStore store;
    const std::vector<std::string> values = {"", "a", std::string(64, 'f'), "word word word \xc3\xa9"};
    std::vector<std::string> args;
    for (const auto& v : values) {
        const std::string p = platform::protect_with(store, v);
        ASSERT_EQ(p.substr(0, 4), "kp1:");
        auto blob = base64_decode(p.substr(4));
        ASSERT_TRUE(blob);
        // The blob is a 12-byte nonce, ciphertext as long as the value, and a 16-byte tag: "a"
        // gives 29 bytes and the empty value 28.
        EXPECT_EQ(blob->size(), 12 + v.size() + 16);
        EXPECT_EQ(platform::unprotect_with(store, p).str(), v);
        args.push_back(p.substr(4));
    }
    EXPECT_EQ(store.stores, 1) << "one master key, made on first use";
    ASSERT_TRUE(store.key);
    EXPECT_EQ(store.key->size(), 32u);
    // The key goes in front because the script reads it as argv[1] and the values after it. It can
    // be added only now, since the first protect_with call creates it.
    args.insert(args.begin(), hex_encode(store.key->data(), store.key->size()));
    // Decrypting raises an exception if the tag does not match, so a wrong key or layout shows as
    // a nonzero status. Output is hex so that the empty and non-ASCII values each compare as one
    // plain line.
    auto r = test::run_python(
        "import sys, base64\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "a = AESGCM(bytes.fromhex(sys.argv[1]))\n"
        "for v in sys.argv[2:]:\n"
        "    b = base64.b64decode(v, validate=True)\n"
        "    print(a.decrypt(b[:12], b[12:], None).hex())\n",
        args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (const auto& v : values) expected += hex_encode(reinterpret_cast<const unsigned char*>(v.data()), v.size()) + "\n";
    EXPECT_EQ(r.out, expected);
}

TEST(ProtectedStorage, SameValueGivesDifferentTextsThatNeverMatchClearForms) {
    VisibleKeyStore store;
    const std::string secret(64, 'a');
    const std::string a = platform::protect_with(store, secret), b = platform::protect_with(store, secret);
    // Key and value are the same in both calls, so the difference has to come from a fresh nonce.
    EXPECT_NE(a, b);
    for (const auto& p : {a, b}) {
        EXPECT_NE(p.find(':'), std::string::npos);
        EXPECT_EQ(p.find(secret), std::string::npos);
    }
}

TEST(ProtectedStorage, RefusesWhatItCannotOpen) {
    VisibleKeyStore store;
    const std::string good = platform::protect_with(store, "secret text");
    std::string flipped = good;
    // "secret text" makes a blob of 12 + 11 + 16 = 39 bytes, which is 52 base64 characters without
    // padding. The last character therefore holds tag bits, and the choice between A and B ensures
    // that it really changes.
    flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
    VisibleKeyStore other;
    platform::protect_with(other, "x");  // a different master key
    VisibleKeyStore empty;
    struct Case {
        const char* name;
        platform::MasterKeyStore& store;
        std::string value;
    };
    // "AAAA" is valid base64 but decodes to 3 bytes, fewer than the 28 that nonce and tag need.
    // The last two rows use an intact value, so there the key alone is at fault.
    const std::vector<Case> cases = {
        {"clear text", store, "secret text"},
        {"not base64", store, "kp1:%%%%"},
        {"too short", store, "kp1:AAAA"},
        {"tampered", store, flipped},
        {"other key", other, good},
        {"no key", empty, good},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(platform::unprotect_with(c.store, c.value), ProtectedStorageError) << c.name;
    }
    EXPECT_FALSE(empty.key) << "reading never creates a master key";
}

TEST(ProtectedStorage, KeyStoreFailureStopsProtecting) {
    struct Unreachable final : platform::MasterKeyStore {
        std::optional<SecretBytes> load() override { throw ProtectedStorageError("keyring unavailable: test"); }
        void store(const SecretBytes&) override { throw ProtectedStorageError("keyring unavailable: test"); }
    } store;
    try {
        platform::protect_with(store, "x");
        FAIL() << "protected without a key store";
    } catch (const ProtectedStorageError& e) {
        // The store's own message must come through unchanged.
        EXPECT_STREQ(e.what(), "keyring unavailable: test");
    }
}

}  // namespace
}  // namespace kestrin
