/*
 * Checks the recovery-phrase code in both directions: entropy to phrase and seed, and phrase back
 * to entropy or on to an identity key pair. Fixed vectors pin the word list and one well-known
 * phrase, while random entropies and a fresh identity are compared with the Python mnemonic and
 * cryptography packages, which the interpreter behind run_python must be able to import. Refusals
 * are checked at two levels, since keys_from_mnemonic has to pass on the reason that
 * phrase_to_entropy gives.
 */
#include <gtest/gtest.h>

#include <openssl/rand.h>

#include "base/encoding.hpp"
#include "base/sha256.hpp"
#include "crypto/identity/identity.hpp"
#include "crypto/mnemonic/mnemonic.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

TEST(Bip39, WordListIsThePublishedEnglishList) {
    std::string text;
    // The digest covers the words in list order with a newline after each, the last included, so a
    // swapped, missing or altered word changes it.
    for (auto w : bip39::english_words()) {
        text.append(w);
        text += '\n';
    }
    EXPECT_EQ(sha256_hex(text), "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
}

constexpr const char* kAbandonPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

TEST(Bip39, KnownPhraseGivesKnownKeys) {
    // 128 zero bits plus a 4-bit checksum make 132 bits, or twelve 11-bit indexes. The first
    // eleven are 0, "abandon"; the last is seven zero bits followed by the checksum 0011, so index
    // 3, "about".
    const unsigned char zeros[16] = {};
    EXPECT_EQ(bip39::entropy_to_phrase(zeros, 16).str(), kAbandonPhrase);
    IdentityKeys keys = keys_from_mnemonic(kAbandonPhrase);
    EXPECT_EQ(hex_encode(keys.public_key.data(), 32), "c5785e1865b708938aff8161d573006496663b1aa10834e396dc566869a2c66a");
}

// Phrases and seeds agree with the reference codec for a spread of entropies.
TEST(Bip39, PhraseAndSeedMatchReferenceCodec) {
    std::vector<std::string> entropies = {std::string(32, '0'), std::string(32, 'f'), "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
                                          "80808080808080808080808080808080"};
    for (int i = 0; i < 4; ++i) {
        unsigned char r[16];
        ASSERT_EQ(RAND_bytes(r, 16), 1);
        entropies.push_back(hex_encode(r, 16));
    }
    std::vector<std::string> ours;
    for (const auto& hex : entropies) {
        auto e = hex_decode(hex);
        SecretString phrase = bip39::entropy_to_phrase(e.bytes.data(), e.bytes.size());
        SecretBytes seed = bip39::phrase_to_seed(phrase);
        ours.push_back(phrase.str() + "|" + hex_encode(seed.data(), seed.size()));
    }
    auto r = test::run_python(
        "import sys\n"
        "from mnemonic import Mnemonic\n"
        "m = Mnemonic('english')\n"
        "for h in sys.argv[1:]:\n"
        "    p = m.to_mnemonic(bytes.fromhex(h))\n"
        "    print(p + '|' + m.to_seed(p, '').hex())\n",
        entropies);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (const auto& line : ours) expected += line + "\n";
    EXPECT_EQ(r.out, expected);
}

TEST(Bip39, DecodingRefusesBadPhrases) {
    struct Case {
        std::string phrase;
        std::string error;
    };
    // Eleven words of index 0 leave the twelfth to decide: "about" carries the right checksum,
    // while "abandon" in its place carries 0000 where 0011 is needed. Positions in the error count
    // from 1, and capital letters are not folded.
    const std::string eleven = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon";
    const std::vector<Case> cases = {
        {eleven + " abandon", "invalid checksum"},
        {eleven, "invalid number of words: 11"},
        {eleven + " About", "unknown word at position 12"},
        {eleven + " notaword", "unknown word at position 12"},
        {eleven + "  about", "words must be separated by single blanks"},
        {eleven + " about ", "words must be separated by single blanks"},
        {"", "words must be separated by single blanks"},
    };
    for (const auto& c : cases) {
        std::string error;
        SecretBytes e = bip39::phrase_to_entropy(c.phrase, error);
        EXPECT_EQ(error, c.error) << c.phrase;
        EXPECT_TRUE(e.empty());
        // The key function has to throw with the same reason behind its own prefix, not return
        // keys.
        try {
            keys_from_mnemonic(c.phrase);
            ADD_FAILURE() << "accepted: " << c.phrase;
        } catch (const IdentityError& err) {
            EXPECT_EQ(err.display(), "invalid mnemonic: " + c.error);
        }
    }
    std::string error;
    SecretBytes e = bip39::phrase_to_entropy(kAbandonPhrase, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(hex_encode(e.data(), e.size()), std::string(32, '0'));
}

TEST(Bip39, FreshIdentityPhraseIsValidAndDerivesItsKeys) {
    IdentityKeys a = new_identity_keys();
    IdentityKeys b = new_identity_keys();
    EXPECT_NE(a.mnemonic.str(), b.mnemonic.str());
    // A failed Python assert ends the script with a nonzero status, caught below. The private key
    // is the first 32 bytes of the 64-byte seed, with no further derivation step.
    auto r = test::run_python(
        "import sys, hashlib\n"
        "from mnemonic import Mnemonic\n"
        "from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey\n"
        "from cryptography.hazmat.primitives import serialization as s\n"
        "p = sys.argv[1]\n"
        "m = Mnemonic('english')\n"
        "assert len(p.split(' ')) == 12 and m.check(p)\n"
        "k = Ed25519PrivateKey.from_private_bytes(m.to_seed(p, '')[:32])\n"
        "print(k.public_key().public_bytes(s.Encoding.Raw, s.PublicFormat.Raw).hex())\n",
        {a.mnemonic.str()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, hex_encode(a.public_key.data(), 32) + "\n");
}

}  // namespace
}  // namespace kestrin
