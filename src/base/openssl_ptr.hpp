#pragma once
// Owning pointers for OpenSSL objects, each released with its own free function, and the text
// of OpenSSL's error queue.

#include <openssl/err.h>

#include <memory>
#include <string>

namespace kestrin {

template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};

template <typename T, auto Free>
using OpensslPtr = std::unique_ptr<T, FreeWith<Free>>;

// The first queued error's text, or empty when the queue is empty; the queue is emptied.
inline std::string openssl_error_text() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return {};
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return buf;
}

}  // namespace kestrin
