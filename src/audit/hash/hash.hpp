#pragma once
// Fingerprints: SHA-256 of bytes and of files, the chain hash, and classifying files by name.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;
struct evp_md_st;

namespace kestrin {

struct AuditEntry;
enum class FileType;

std::string sha256_hex(std::string_view bytes);

// SHA-256 of bytes given piece by piece.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void update(std::string_view bytes);
    // The digest of everything given so far.
    std::array<unsigned char, 32> digest() const;

private:
    evp_md_ctx_st* ctx_;
};

// Streamed SHA-256 of a regular file (links followed) in 64 KiB reads, as 64 lower-case hex
// digits. Anything but a regular file is FileNotFound with the path's text; read errors are Io.
std::string hash_file(const std::filesystem::path& path);
// The same over the whole content of a regular file already open for reading (its offset is
// not used or moved).
std::string hash_open_file(int fd);

// SHA-256 over id, name, path, size, fingerprint text, timestamp nanoseconds and previous hash.
std::string compute_chain_hash(const AuditEntry& entry);

// The fields the chain hash covers, as compute_chain_hash reads them from an entry.
struct ChainFields {
    std::int64_t id = 0;
    std::string_view file_name;
    std::string_view file_path;
    std::int64_t file_size = 0;
    std::string_view sha256;
    std::int64_t timestamp_nanos = 0;
    std::optional<std::string_view> prev_hash;
};

// Chain hashes of many rows in turn with one digest context.
class ChainHasher {
public:
    ChainHasher();
    ~ChainHasher();
    ChainHasher(const ChainHasher&) = delete;
    ChainHasher& operator=(const ChainHasher&) = delete;

    std::string hex(const ChainFields& fields);
    // Whether `stored` is exactly the hash as hex() writes it (lower-case, same length).
    bool matches(const ChainFields& fields, std::string_view stored);

private:
    void digest(const ChainFields& fields, unsigned char out[32]);
    evp_md_st* md_;  // fetched once: a fetch on every row would cost more than the hash
    evp_md_ctx_st* ctx_;
    std::string bytes_;  // one row's covered bytes, hashed in one update
};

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
