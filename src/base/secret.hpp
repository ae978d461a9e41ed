#pragma once
// Holders for key material and recovery phrases: their bytes are overwritten with zeros when
// they are released. Moves hand the buffer over; nothing is copied implicitly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// Overwrites the bytes so that the compiler cannot drop the writes.
void secure_wipe(void* data, std::size_t size) noexcept;
// The string's spare capacity is overwritten too.
inline void secure_wipe(std::string& s) noexcept {
    s.resize(s.capacity());
    secure_wipe(s.data(), s.size());
    s.clear();
}
inline void secure_wipe(std::vector<unsigned char>& v) noexcept {
    secure_wipe(v.data(), v.size());
    v.clear();
}

// A fixed-size secret byte buffer.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : bytes_(size, 0) {}
    SecretBytes(const unsigned char* data, std::size_t size) : bytes_(data, data + size) {}
    ~SecretBytes() { wipe(); }
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    void wipe() noexcept { secure_wipe(bytes_); }

private:
    std::vector<unsigned char> bytes_;
};

// A secret text (a key in hexadecimal, a recovery phrase). Always kept in a heap buffer so
// that a move takes the buffer along instead of leaving a copy behind.
class SecretString {
public:
    SecretString() { text_.reserve(kMinCapacity); }
    explicit SecretString(std::string_view text);
    // Takes the text and wipes the source.
    static SecretString adopt(std::string& text);
    ~SecretString() { wipe(); }
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(SecretString&& other) noexcept;
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;

    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }
    operator std::string_view() const { return text_; }  // NOLINT: reads like text
    operator const std::string&() const { return text_; }  // NOLINT
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    void wipe() noexcept { secure_wipe(text_); }

private:
    static constexpr std::size_t kMinCapacity = 32;  // beyond the short-string buffer
    std::string text_;
};

}  // namespace kestrin
