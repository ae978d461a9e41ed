#include "base/random.hpp"

#include <openssl/rand.h>

#include "base/encoding.hpp"

namespace kestrin {

RandomSourceError::RandomSourceError() : std::runtime_error("the random source failed") {}

std::string random_bytes(std::size_t n) {
    std::string b(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), static_cast<int>(n)) != 1) throw RandomSourceError();
    return b;
}

std::string new_uuid_v4() {
    std::string b = random_bytes(16);
    b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
    std::string s = hex_encode(reinterpret_cast<const unsigned char*>(b.data()), b.size());
    for (std::size_t at : {8, 13, 18, 23}) s.insert(at, 1, '-');
    return s;
}

}  // namespace kestrin
