/*
 * Computes SHA-256 fingerprints of files and the chain hash that ties a log entry to the one
 * before it, and sorts extensions into file types. hash_file checks and opens a path, then leaves
 * the reading to hash_open_file. compute_chain_hash and the ChainHasher methods share one private
 * digest step, so a hash that is written and a hash that is checked cover the same bytes.
 */
#include "audit/hash/hash.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "audit/db/entries.hpp"
#include "base/app_error.hpp"
#include "base/encoding.hpp"
#include "base/sha256.hpp"
#include "platform/files.hpp"

namespace kestrin {

std::string hash_file(const std::filesystem::path& path) {
    platform::FileStatus st;
    if (platform::status_of(path, st) != 0 || !st.regular) throw AppError::file_not_found(path.string());
    // Non-blocking open so that a FIFO swapped in after the check cannot hang us.
    const platform::OpenedFile f = platform::open_regular_nonblocking(path);
    if (f.error != 0) throw AppError::from_errno(f.error);
    // No error and no descriptor either is reported like a path that is not a regular file.
    if (!f.fd) throw AppError::file_not_found(path.string());
    const int fd = f.fd.get();
    platform::clear_nonblocking(fd);
    return hash_open_file(fd);
}

std::string hash_open_file(int fd) {
    platform::advise_sequential(fd);
    Sha256 sha;
    std::vector<unsigned char> buf(65536);
    // Reads by explicit offset until one returns no bytes. With full reads, 150000 bytes arrive as
    // 65536, 65536 and 18928.
    for (std::uint64_t at = 0;;) {
        std::size_t n = 0;
        if (const int err = platform::read_some_at(fd, buf.data(), buf.size(), at, n)) throw AppError::from_errno(err);
        if (n == 0) break;
        sha.update(std::span<const unsigned char>(buf.data(), n));
        at += n;
    }
    const Sha256Digest md = sha.finish();
    return hex_encode(md.data(), md.size());
}

std::string compute_chain_hash(const AuditEntry& e) {
    // The text fields are views into the entry, which outlives this call.
    ChainFields f;
    f.id = e.id;
    f.file_name = e.file_name;
    f.file_path = e.file_path;
    f.file_size = e.file_size;
    f.sha256 = e.sha256;
    f.timestamp_nanos = nanos_since_epoch_or_zero(e.timestamp);
    if (e.prev_hash) f.prev_hash = *e.prev_hash;
    return ChainHasher().hex(f);
}

namespace {

void append_i64_le(std::string& out, std::int64_t v) {
    // Shifting the unsigned form gives the same eight bytes on any host: 258 becomes 02 01 and six
    // zero bytes.
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(u >> (8 * i)));
}

}  // namespace

// The order and width of these fields define the hash. Changing either makes stored hashes stop
// matching.
void ChainHasher::digest(const ChainFields& f, unsigned char out[32]) {
    bytes_.clear();
    append_i64_le(bytes_, f.id);
    bytes_.append(f.file_name);
    bytes_.append(f.file_path);
    append_i64_le(bytes_, f.file_size);
    bytes_.append(f.sha256);
    append_i64_le(bytes_, f.timestamp_nanos);
    if (f.prev_hash) bytes_.append(*f.prev_hash);
    // The context is reused from row to row, so it must start afresh before each one.
    sha_.reset();
    sha_.update(bytes_);
    const Sha256Digest md = sha_.finish();
    std::copy(md.begin(), md.end(), out);
}

std::string ChainHasher::hex(const ChainFields& f) {
    unsigned char md[32];
    digest(f, md);
    return hex_encode(md, sizeof md);
}

bool ChainHasher::matches(const ChainFields& f, std::string_view stored) {
    // The length check comes first because the loop reads stored up to index 63.
    if (stored.size() != 64) return false;
    unsigned char md[32];
    digest(f, md);
    static constexpr char kDigits[] = "0123456789abcdef";
    // Compares digit by digit without building a string: byte 0xa3 must appear as 'a' then '3'.
    for (std::size_t i = 0; i < 32; ++i)
        if (stored[2 * i] != kDigits[md[i] >> 4] || stored[2 * i + 1] != kDigits[md[i] & 15]) return false;
    return true;
}

FileType file_type_from_extension(std::string_view extension) {
    std::string ext(extension);
    // Folds ASCII letters only, so "JPG" is an image. The extension is expected without its dot;
    // ".jpg" gives Other.
    for (auto& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const char* kImage[] = {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp", "heic", "avif"};
    static const char* kAudio[] = {"mp3", "wav", "aac", "ogg", "m4a", "flac", "opus"};
    static const char* kVideo[] = {"mp4", "mov", "avi", "mkv", "m4v", "webm"};
    for (const char* e : kImage)
        if (ext == e) return FileType::Image;
    for (const char* e : kAudio)
        if (ext == e) return FileType::Audio;
    for (const char* e : kVideo)
        if (ext == e) return FileType::Video;
    return FileType::Other;
}

}  // namespace kestrin
