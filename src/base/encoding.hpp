#pragma once
// Hexadecimal, Base64 and PEM text forms of bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.hpp"

namespace kestrin {

// Lower-case hexadecimal.
std::string hex_encode(const unsigned char* data, std::size_t size);

// The value of one hexadecimal digit in either case; -1 for any other character.
int hex_digit_value(char c);

// Digits in either case. Gives the decoder's error text on failure
// ("odd number of digits", "invalid character 'x' at position 3").
struct HexDecoded {
    std::vector<unsigned char> bytes;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};
HexDecoded hex_decode(std::string_view text);
// The same into a buffer that is wiped when released; nullopt-like empty error on success.
bool hex_decode_secret(std::string_view text, SecretBytes& out, std::string& error);

// Standard alphabet with padding, no line breaks.
std::string base64_encode(const unsigned char* data, std::size_t size);
// Strict: standard alphabet, padding required, no whitespace.
std::optional<std::vector<unsigned char>> base64_decode(std::string_view text);

// "-----BEGIN <label>-----", the Base64 in 64-character lines, "-----END <label>-----", each line
// ended by CR LF. The Base64 copy made on the way is wiped.
std::string pem_encode(std::string_view label, const unsigned char* data, std::size_t size);

}  // namespace kestrin
