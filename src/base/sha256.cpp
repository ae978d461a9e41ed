#include "base/sha256.hpp"

#include <openssl/evp.h>

#include "base/app_error.hpp"
#include "base/encoding.hpp"
#include "base/openssl_ptr.hpp"

namespace kestrin {

Sha256::Sha256() : md_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), ctx_(EVP_MD_CTX_new()) {
    if (md_ == nullptr || ctx_ == nullptr || EVP_DigestInit_ex2(ctx_, md_, nullptr) != 1) {
        EVP_MD_CTX_free(ctx_);
        EVP_MD_free(md_);
        throw AppError::internal("sha256 init");
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md_);
}

void Sha256::reset() {
    if (EVP_DigestInit_ex2(ctx_, md_, nullptr) != 1) throw AppError::internal("sha256 init");
}

Sha256Digest Sha256::finish() {
    Sha256Digest out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_, out.data(), &len) != 1) throw AppError::internal("sha256 final");
    return out;
}

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1) throw AppError::internal("sha256 update");
}

void Sha256::update(std::span<const unsigned char> bytes) {
    if (EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1) throw AppError::internal("sha256 update");
}

Sha256Digest Sha256::digest() const {
    OpensslPtr<EVP_MD_CTX, EVP_MD_CTX_free> copy(EVP_MD_CTX_new());
    Sha256Digest out{};
    unsigned int len = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), ctx_) != 1 || EVP_DigestFinal_ex(copy.get(), out.data(), &len) != 1)
        throw AppError::internal("sha256 final");
    return out;
}

Sha256Digest sha256_digest(std::span<const unsigned char> bytes) {
    Sha256Digest out{};
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha256(), nullptr) != 1)
        throw AppError::internal("sha256");
    return out;
}

Sha256Digest sha256_digest(std::string_view bytes) {
    return sha256_digest(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

std::string sha256_hex(std::string_view bytes) {
    const Sha256Digest d = sha256_digest(bytes);
    return hex_encode(d.data(), d.size());
}

}  // namespace kestrin
