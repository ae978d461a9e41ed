#pragma once
// Claiming a public handle for the identity's key on the verification network service.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "network/service.hpp"

namespace kestrin {

class SharedDb;

// nullopt when acceptable, else the text of the first rule the handle breaks.
std::optional<std::string> validate_handle(std::string_view handle);

// "1", the handle, the public key hex and the claim time, joined by 0x1E.
std::string handle_claim_payload(std::string_view handle, std::string_view public_key_hex, std::string_view claimed_at);

// The compact claim body: v, handle, public_key, claimed_at, signature.
std::string handle_claim_body(std::string_view handle, std::string_view public_key_hex, std::string_view claimed_at,
                              std::string_view signature_hex);

// Validates, signs and sends the claim; on success stores claimed_handle and
// claimed_handle_url and gives the ClaimResult {handle, url, claimed_at}. A success reply whose
// handle is not the one asked for is "unexpected response" and nothing is stored. Failures are
// AppError.
Json claim_handle(SharedDb& db, const std::string& handle, const network::ServiceConfig& service);

}  // namespace kestrin
