/*
 * Converts bytes to and from hexadecimal and Base64, and wraps Base64 as PEM. Both hex decoders
 * share decode_into and differ in the buffer they fill and in what they leave on failure. Base64
 * relies on OpenSSL's block functions, with stricter input checks and length correction added
 * around them.
 */
#include "base/encoding.hpp"

#include <openssl/evp.h>

namespace kestrin {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// Decodes into out (already sized to text.size() / 2); gives the error text or empty.
std::string decode_into(std::string_view text, unsigned char* out) {
    // Characters are checked before the length, so "abz" reports 'z' at position 2 rather than an
    // odd number of digits. Nothing is written to out until both checks pass.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (hex_digit_value(text[i]) < 0) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // Bytes outside printable ASCII are shown as an escape, a line feed as \x0a.
            std::string shown = c >= 0x20 && c < 0x7f ? std::string(1, text[i]) : "\\x" + hex_encode(&c, 1);
            return "invalid character '" + shown + "' at position " + std::to_string(i);
        }
    }
    if (text.size() % 2 != 0) return "odd number of digits";
    for (std::size_t i = 0; i < text.size() / 2; ++i)
        out[i] = static_cast<unsigned char>(hex_digit_value(text[2 * i]) * 16 + hex_digit_value(text[2 * i + 1]));
    return {};
}

}  // namespace

std::string hex_encode(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 0x0f];
    }
    return out;
}

HexDecoded hex_decode(std::string_view text) {
    HexDecoded r;
    r.bytes.resize(text.size() / 2);
    r.error = decode_into(text, r.bytes.data());
    if (!r.ok()) r.bytes.clear();
    return r;
}

bool hex_decode_secret(std::string_view text, SecretBytes& out, std::string& error) {
    // Decoding goes into a local buffer, so out keeps its earlier content when the text is bad.
    SecretBytes bytes(text.size() / 2);
    error = decode_into(text, bytes.data());
    if (!error.empty()) return false;
    out = std::move(bytes);
    return true;
}

std::string base64_encode(const unsigned char* data, std::size_t size) {
    // Every started group of three bytes takes four characters: 5 bytes need 8. EVP_EncodeBlock
    // also writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                           c == '/';
        // '=' may stand only in the last two places, and in the first of them only when another
        // follows.
        const bool pad = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alpha && !pad) return std::nullopt;
    }
    std::vector<unsigned char> out(text.size() / 4 * 3);
    if (text.empty()) return out;
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, so each '=' takes one off: "QQ==" decodes to 3
    // and is cut to 1.
    std::size_t len = static_cast<std::size_t>(n);
    if (text.back() == '=') --len;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --len;
    out.resize(len);
    return out;
}

std::string pem_encode(std::string_view label, const unsigned char* data, std::size_t size) {
    std::string b64 = base64_encode(data, size);
    std::string pem;
    // Line ends add two characters per 64, hence the division by 32; 40 covers the fixed text and
    // a short last line.
    pem.reserve(2 * label.size() + b64.size() + b64.size() / 32 + 40);  // no copy left behind by growing
    pem.append("-----BEGIN ").append(label).append("-----\r\n");
    // 100 bytes make 136 characters, written as lines of 64, 64 and 8.
    for (std::size_t i = 0; i < b64.size(); i += 64) pem.append(b64, i, 64).append("\r\n");
    pem.append("-----END ").append(label).append("-----\r\n");
    secure_wipe(b64);
    return pem;
}

}  // namespace kestrin
