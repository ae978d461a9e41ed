#pragma once
// Owning pointers for OpenSSL objects, each released with its own free function.

#include <memory>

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

}  // namespace kestrin
