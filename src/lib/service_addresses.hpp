#pragma once
// Build-time addresses of the outside services.

namespace kestrin::service {

// Public web base of handle pages, and the one that stored handle addresses used before it.
inline constexpr const char* kPublicWebBase = "https://verify.kestrin.eu";
inline constexpr const char* kFormerPublicWebBase = "https://lumet.kestrin.eu";

}  // namespace kestrin::service
