/*
 * Converts between entropy, recovery phrase and seed. Words are 11-bit indexes into the sorted
 * list, packed with the highest bit first, and both directions share that bit order.
 * phrase_to_entropy reverses entropy_to_phrase and checks the checksum, while phrase_to_seed works
 * on the phrase text alone and accepts any text, so a caller that needs a valid phrase must check
 * it with phrase_to_entropy first.
 */
#include "crypto/mnemonic/mnemonic.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kestrin::bip39 {

namespace {

// Bit 0 is the highest bit of the first byte; bit 10 is byte 1 shifted right by 5.
int bit_at(const unsigned char* bytes, std::size_t bit) { return (bytes[bit / 8] >> (7 - bit % 8)) & 1; }

}  // namespace

SecretString entropy_to_phrase(const unsigned char* entropy, std::size_t size) {
    if (size < 16 || size > 32 || size % 4 != 0) throw std::invalid_argument("entropy must be 16 to 32 bytes");
    // Entropy followed by its checksum byte(s): the first size/4 bits of its SHA-256.
    SecretBytes buf(size + SHA256_DIGEST_LENGTH);
    std::copy(entropy, entropy + size, buf.data());
    SHA256(entropy, size, buf.data() + size);
    // 16 bytes give (128 + 4) / 11 = 12 words and 32 bytes give (256 + 8) / 11 = 24; the division
    // is exact for each accepted size.
    const std::size_t words = (size * 8 + size / 4) / 11;
    const auto& list = english_words();
    std::string phrase;
    // The longest list words have 8 letters, so 9 per word with the blank is enough and the string
    // never reallocates, which would leave part of the phrase in freed memory.
    phrase.reserve(words * 9);
    for (std::size_t w = 0; w < words; ++w) {
        std::size_t index = 0;
        for (std::size_t b = 0; b < 11; ++b) index = index << 1 | static_cast<std::size_t>(bit_at(buf.data(), w * 11 + b));
        if (w > 0) phrase += ' ';
        phrase += list[index];
    }
    return SecretString::adopt(phrase);
}

SecretBytes phrase_to_entropy(std::string_view phrase, std::string& error) {
    error.clear();
    std::vector<std::size_t> indexes;
    // At most 24 indexes are stored, so the vector never moves and leaves no copy behind.
    // wipe_indexes is declared after it and therefore runs first, on each return path, while the
    // storage still exists.
    indexes.reserve(25);
    struct Wipe {
        std::vector<std::size_t>& v;
        ~Wipe() { secure_wipe(v.data(), v.size() * sizeof(std::size_t)); }
    } wipe_indexes{indexes};
    const auto& list = english_words();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = phrase.find(' ', start);
        const std::string_view word = phrase.substr(start, end == std::string_view::npos ? end : end - start);
        auto it = std::lower_bound(list.begin(), list.end(), word);
        // A leading, trailing or doubled blank, or an empty phrase, yields an empty word, which is
        // not in the list and gets its own message.
        if (it == list.end() || *it != word) {
            error = word.empty() ? "words must be separated by single blanks"
                                 : "unknown word at position " + std::to_string(indexes.size() + 1);
            return {};
        }
        if (indexes.size() == 24) {
            error = "invalid number of words: more than 24";
            return {};
        }
        indexes.push_back(static_cast<std::size_t>(it - list.begin()));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const std::size_t n = indexes.size();
    if (n < 12 || n > 24 || n % 3 != 0) {
        error = "invalid number of words: " + std::to_string(n);
        return {};
    }
    // 12 words are 132 bits: 4 of checksum and 16 bytes of entropy. 24 words are 264 bits: 8 and
    // 32 bytes.
    const std::size_t total_bits = n * 11;
    const std::size_t checksum_bits = total_bits / 33;
    const std::size_t entropy_bytes = (total_bits - checksum_bits) / 8;
    SecretBytes bits((total_bits + 7) / 8);
    for (std::size_t w = 0; w < n; ++w)
        for (std::size_t b = 0; b < 11; ++b)
            if ((indexes[w] >> (10 - b)) & 1) {
                // Bits are set but never cleared, so the buffer must start as zeros. The last bit
                // of the second word is pos 21: byte 2, mask 0x04.
                const std::size_t pos = w * 11 + b;
                bits.data()[pos / 8] |= static_cast<unsigned char>(0x80 >> (pos % 8));
            }
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bits.data(), entropy_bytes, digest);
    bool checksum_ok = true;
    for (std::size_t b = 0; b < checksum_bits; ++b)
        if (bit_at(bits.data(), entropy_bytes * 8 + b) != bit_at(digest, b)) checksum_ok = false;
    // The digest is derived from the secret entropy, so it is cleared before either return.
    secure_wipe(digest, sizeof digest);
    if (!checksum_ok) {
        error = "invalid checksum";
        return {};
    }
    return SecretBytes(bits.data(), entropy_bytes);
}

SecretBytes phrase_to_seed(std::string_view phrase, std::string_view passphrase) {
    std::string salt = "mnemonic";
    salt.append(passphrase);
    SecretBytes seed(64);
    if (PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), 2048,
                          EVP_sha512(), static_cast<int>(seed.size()), seed.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    secure_wipe(salt);
    return seed;
}

}  // namespace kestrin::bip39
