#include "audit/hash/hash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "audit/db/entries.hpp"
#include "crypto/encoding.hpp"
#include "crypto/openssl_ptr.hpp"
#include "lib/app_error.hpp"
#include "platform/files.hpp"

namespace kestrin {

namespace {

using MdCtx = OpensslPtr<EVP_MD_CTX, EVP_MD_CTX_free>;

MdCtx new_sha256() {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw AppError::internal("sha256 init");
    return ctx;
}

std::string finish_hex(EVP_MD_CTX* ctx) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    return hex_encode(md, len);
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    unsigned char md[32];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    return hex_encode(md, len);
}

Sha256Stream::Sha256Stream() : ctx_(new_sha256().release()) {}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(ctx_); }

void Sha256Stream::update(std::string_view bytes) {
    if (EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1) throw AppError::internal("sha256 update");
}

std::array<unsigned char, 32> Sha256Stream::digest() const {
    MdCtx copy(EVP_MD_CTX_new());
    std::array<unsigned char, 32> out{};
    unsigned int len = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), ctx_) != 1 || EVP_DigestFinal_ex(copy.get(), out.data(), &len) != 1)
        throw AppError::internal("sha256 final");
    return out;
}

std::string hash_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw AppError::file_not_found(path.string());
    // Non-blocking open so that a FIFO swapped in after the check cannot hang us.
    const platform::OpenedFile f = platform::open_regular_nonblocking(path);
    if (f.error != 0) throw AppError::from_errno(f.error);
    if (!f.fd) throw AppError::file_not_found(path.string());
    const int fd = f.fd.get();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return hash_open_file(fd);
}

std::string hash_open_file(int fd) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto ctx = new_sha256();
    std::vector<unsigned char> buf(65536);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw AppError::from_errno(errno);
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(n));
        at += n;
    }
    return finish_hex(ctx.get());
}

std::string compute_chain_hash(const AuditEntry& e) {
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

ChainHasher::ChainHasher() : md_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), ctx_(EVP_MD_CTX_new()) {
    if (md_ == nullptr || ctx_ == nullptr) {
        EVP_MD_free(md_);
        EVP_MD_CTX_free(ctx_);
        throw AppError::internal("sha256 init");
    }
}

ChainHasher::~ChainHasher() {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md_);
}

namespace {

void append_i64_le(std::string& out, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(u >> (8 * i)));
}

}  // namespace

void ChainHasher::digest(const ChainFields& f, unsigned char out[32]) {
    bytes_.clear();
    append_i64_le(bytes_, f.id);
    bytes_.append(f.file_name);
    bytes_.append(f.file_path);
    append_i64_le(bytes_, f.file_size);
    bytes_.append(f.sha256);
    append_i64_le(bytes_, f.timestamp_nanos);
    if (f.prev_hash) bytes_.append(*f.prev_hash);
    unsigned int len = 0;
    if (EVP_DigestInit_ex2(ctx_, md_, nullptr) != 1 || EVP_DigestUpdate(ctx_, bytes_.data(), bytes_.size()) != 1 ||
        EVP_DigestFinal_ex(ctx_, out, &len) != 1)
        throw AppError::internal("sha256");
}

std::string ChainHasher::hex(const ChainFields& f) {
    unsigned char md[32];
    digest(f, md);
    return hex_encode(md, sizeof md);
}

bool ChainHasher::matches(const ChainFields& f, std::string_view stored) {
    if (stored.size() != 64) return false;
    unsigned char md[32];
    digest(f, md);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < 32; ++i)
        if (stored[2 * i] != kDigits[md[i] >> 4] || stored[2 * i + 1] != kDigits[md[i] & 15]) return false;
    return true;
}

FileType file_type_from_extension(std::string_view extension) {
    std::string ext(extension);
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

std::optional<char32_t> utf8_scalar_at(std::string_view s, std::size_t at, std::size_t& length) {
    const auto c = static_cast<unsigned char>(s[at]);
    if (c < 0x80) {
        length = 1;
        return c;
    }
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
    if (len == 0 || at + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[at + k]);
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    length = len;
    return cp;
}

std::size_t utf8_scalar_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string sanitize_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        if (utf8_scalar_at(s, i, len)) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

namespace {

// The last normal component, ignoring trailing separators and "." components.
std::optional<std::string> last_component(const std::filesystem::path& path) {
    std::string p = path.string();
    for (;;) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        if (p == ".") return std::nullopt;
        if (p.size() >= 2 && p.compare(p.size() - 2, 2, "/.") == 0) {
            p.resize(p.size() - 2);
            if (p.empty()) return std::nullopt;
            continue;
        }
        break;
    }
    const auto slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.empty() || name == "..") return std::nullopt;
    return name;
}

}  // namespace

std::optional<std::string> file_name_of(const std::filesystem::path& path) {
    auto name = last_component(path);
    if (!name) return std::nullopt;
    return sanitize_utf8(*name);
}

std::optional<std::string> extension_of(const std::filesystem::path& path) {
    auto name = last_component(path);
    if (!name) return std::nullopt;
    const auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return sanitize_utf8(name->substr(dot + 1));
}

}  // namespace kestrin
