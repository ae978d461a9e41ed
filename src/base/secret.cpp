#include "base/secret.hpp"

#include <openssl/crypto.h>

#include <algorithm>

namespace kestrin {

void secure_wipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

SecretString::SecretString(std::string_view text) {
    text_.reserve(std::max(kMinCapacity, text.size() + 1));
    text_.assign(text);
}

SecretString SecretString::adopt(std::string& text) {
    SecretString s(text);
    secure_wipe(text);
    return s;
}

SecretString::SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) {
    other.text_.clear();
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
        other.text_.clear();
    }
    return *this;
}

}  // namespace kestrin
