#pragma once
// BIP-39 recovery phrases with the English word list: entropy to words, words back to
// entropy (checksum checked), and the seed derivation.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/secret.hpp"

namespace kestrin::bip39 {

// The 2048 English words in index order (the list is sorted).
const std::array<std::string_view, 2048>& english_words();

// 16 to 32 bytes of entropy, a multiple of 4: the words joined by single blanks.
SecretString entropy_to_phrase(const unsigned char* entropy, std::size_t size);

// The entropy of a phrase of 12 to 24 words (a multiple of 3) separated by single blanks,
// with its checksum checked. On failure `error` holds the reason and the result is empty.
SecretBytes phrase_to_entropy(std::string_view phrase, std::string& error);

// PBKDF2-HMAC-SHA512 over the phrase with salt "mnemonic" + passphrase, 2048 rounds, 64 bytes.
// Our phrases and the empty passphrase are ASCII, which NFKD leaves as they are.
SecretBytes phrase_to_seed(std::string_view phrase, std::string_view passphrase = {});

}  // namespace kestrin::bip39
