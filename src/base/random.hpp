#pragma once
// Bytes from the system's random source, and random UUIDs.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kestrin {

// The random source failed; the text is "the random source failed".
class RandomSourceError : public std::runtime_error {
public:
    RandomSourceError();
};

// n random bytes.
std::string random_bytes(std::size_t n);

// A random version-4 UUID in its hyphenated lower-case form.
std::string new_uuid_v4();

}  // namespace kestrin
