#pragma once
// The one error type of the stamp format code.

#include <stdexcept>

namespace kestrin::c2pa {

// Failures of the builder and the signer; the text is shown after "c2pa error: " or "key error: ".
class C2paError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kestrin::c2pa
