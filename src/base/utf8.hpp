#pragma once
// UTF-8 checks: one scalar value at a time, counting, and repairing invalid text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

// The scalar value of the well-formed UTF-8 sequence at bytes[at], and its length in bytes;
// nullopt for a malformed, cut-short, overlong or surrogate sequence.
std::optional<char32_t> utf8_scalar_at(std::string_view bytes, std::size_t at, std::size_t& length);
// The bytes of UTF-8 text that are not continuation bytes: its scalar values when well formed.
std::size_t utf8_scalar_count(std::string_view bytes);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace kestrin
