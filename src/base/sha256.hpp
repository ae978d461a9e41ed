#pragma once
// SHA-256 of bytes, in one call or piece by piece.

#include <array>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;
struct evp_md_st;

namespace kestrin {

using Sha256Digest = std::array<unsigned char, 32>;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    void update(std::span<const unsigned char> bytes);
    // The digest of everything given so far; more may be given afterwards.
    Sha256Digest digest() const;
    // The digest of everything given so far, ending the hash: reset() before giving more.
    Sha256Digest finish();
    // Starts again from no bytes.
    void reset();

private:
    evp_md_st* md_;  // fetched once per object: a fetch on every reset would cost more than a short hash
    evp_md_ctx_st* ctx_;
};

Sha256Digest sha256_digest(std::span<const unsigned char> bytes);
Sha256Digest sha256_digest(std::string_view bytes);
// 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace kestrin
