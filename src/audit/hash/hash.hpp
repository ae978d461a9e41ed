#pragma once
// Fingerprints: SHA-256 of bytes and of files, the chain hash, and classifying files by name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

struct AuditEntry;
enum class FileType;

std::string sha256_hex(std::string_view bytes);

// Streamed SHA-256 of a regular file (links followed) in 64 KiB reads, as 64 lower-case hex
// digits. Anything but a regular file is FileNotFound with the path's text; read errors are Io.
std::string hash_file(const std::filesystem::path& path);
// The same over the whole content of a regular file already open for reading (its offset is
// not used or moved).
std::string hash_open_file(int fd);

// SHA-256 over id, name, path, size, fingerprint text, timestamp nanoseconds and previous hash.
std::string compute_chain_hash(const AuditEntry& entry);

FileType file_type_from_extension(std::string_view extension);

// The last component as text (invalid UTF-8 replaced by U+FFFD); nullopt for a root or "..".
std::optional<std::string> file_name_of(const std::filesystem::path& path);
// The text after the last "." of the last component; nullopt when there is none
// (no dot, or a leading dot only); empty when the name ends in a dot.
std::optional<std::string> extension_of(const std::filesystem::path& path);
// The scalar value of the well-formed UTF-8 sequence at bytes[at], and its length in bytes;
// nullopt for a malformed, cut-short, overlong or surrogate sequence.
std::optional<char32_t> utf8_scalar_at(std::string_view bytes, std::size_t at, std::size_t& length);
// The bytes of UTF-8 text that are not continuation bytes: its scalar values when well formed.
std::size_t utf8_scalar_count(std::string_view bytes);
// Replaces invalid UTF-8 sequences with U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace kestrin
