#pragma once
// Little-endian unsigned loads from unaligned bytes, widened to 32 bits.

#include <cstdint>

namespace kestrin {

inline std::uint32_t load_le16(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }
inline std::uint32_t load_le32(const std::uint8_t* p) { return load_le16(p) | load_le16(p + 2) << 16; }

}  // namespace kestrin
