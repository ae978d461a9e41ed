#pragma once
// Raw bytes and the fixed-width integers inside them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin::c2pa {

using Bytes = std::string;  // raw bytes

// n-byte unsigned integers at d[at], big- or little-endian; the caller checks the bounds.
inline std::uint64_t be_read(std::string_view d, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
    return v;
}
inline std::uint64_t le_read(std::string_view d, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
    return v;
}
// Appends the low n bytes of v.
inline void be_put(Bytes& out, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
}
inline void le_put(Bytes& out, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace kestrin::c2pa
