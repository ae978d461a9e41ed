#pragma once
// Fingerprints of files, the chain hash of log entries, and the file type of an extension.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/sha256.hpp"

namespace kestrin {

struct AuditEntry;
enum class FileType;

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

    std::string hex(const ChainFields& fields);
    // Whether `stored` is exactly the hash as hex() writes it (lower-case, same length).
    bool matches(const ChainFields& fields, std::string_view stored);

private:
    void digest(const ChainFields& fields, unsigned char out[32]);
    Sha256 sha_;
    std::string bytes_;  // one row's covered bytes, hashed in one update
};

FileType file_type_from_extension(std::string_view extension);

}  // namespace kestrin
