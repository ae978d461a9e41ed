/*
 * Claims a public handle for the identity's key. claim_handle checks the name, loads the keys,
 * signs a payload of separated fields and posts the same fields as JSON with the signature. The
 * database lock is held for loading the keys and again for storing the result, but not during the
 * request. A 200 or 201 reply is checked and stored; any other status becomes an AppError or one
 * of the network helpers' errors.
 */
#include "network/handle/handle.hpp"

#include "audit/db/settings.hpp"
#include "audit/db/shared_db.hpp"
#include "base/time.hpp"
#include "crypto/identity/identity.hpp"
#include "crypto/identity/signing_keys.hpp"
#include "network/publish/record.hpp"

namespace kestrin {

std::optional<std::string> validate_handle(std::string_view h) {
    // The length check must come first, because front() on an empty view is undefined. The literal
    // is split because a hex escape takes in every hex digit after it, and would swallow the "30".
    if (h.size() < 3 || h.size() > 30) return "handle must be 3\xe2\x80\x93" "30 characters";
    if (h.front() < 'a' || h.front() > 'z') return "handle must start with a lowercase letter";
    for (char c : h)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return "handle may only contain lowercase letters, digits, and hyphens";
    if (h.find("--") != std::string_view::npos) return "handle may not contain consecutive hyphens";
    return std::nullopt;
}

std::string handle_claim_payload(std::string_view handle, std::string_view public_key_hex, std::string_view claimed_at) {
    // The leading "1" matches the "v" field of the body. The handle "alice" gives "1", "alice",
    // the key and the time, with a separator before each field after the first. A valid handle
    // cannot contain the separator itself.
    std::string out = "1";
    for (std::string_view field : {handle, public_key_hex, claimed_at}) {
        out += kRecordSeparator;
        out += field;
    }
    return out;
}

std::string handle_claim_body(std::string_view handle, std::string_view public_key_hex, std::string_view claimed_at,
                              std::string_view signature_hex) {
    Json j;
    j["v"] = 1;
    j["handle"] = std::string(handle);
    j["public_key"] = std::string(public_key_hex);
    j["claimed_at"] = std::string(claimed_at);
    j["signature"] = std::string(signature_hex);
    return json::dump(j);
}

Json claim_handle(SharedDb& db, const std::string& handle, const network::ServiceConfig& service) {
    // Refused before any key is loaded or anything is sent.
    if (auto broken = validate_handle(handle)) throw AppError::internal(*broken);

    const SigningKeys keys =
        db.with([&](AuditDb& d) { return load_signing_keys(d, kNoIdentityCreateFirst); });

    // The clock is read once and the text used in both the payload and the body; two readings
    // could differ, and the signature would then not cover the time that is sent.
    const auto claimed_at = utc_seconds_text(unix_seconds_now());
    if (!claimed_at) throw AppError::internal("the current time cannot be written");
    const std::string payload = handle_claim_payload(handle, keys.public_key_hex, *claimed_at);
    const std::string signature = core_error_reply([&] { return sign_message(keys.secret_key_hex.view(), payload); });
    const std::string body = handle_claim_body(handle, keys.public_key_hex, *claimed_at, signature);

    auto reply = network::post_json(service, "/handles", body);
    const int status = reply->status();
    std::string why;
    // Read before the status is looked at, because the success branch and some of the error
    // branches need the text.
    const std::optional<std::string> text = network::read_reply_text(*reply, why);
    if (status == 200 || status == 201) {
        Json result = network::success_fields(text, why,
                                              {{"handle", network::FieldType::Text},
                                               {"url", network::FieldType::Text},
                                               {"claimed_at", network::FieldType::Text}});
        // The service confirms the claim; it does not choose the name.
        const std::string& claimed = result["handle"].get_ref<const std::string&>();
        if (claimed != handle || validate_handle(claimed))
            throw AppError::internal("unexpected response: field handle is not the handle asked for");
        try {
            // Both settings are written under one hold of the lock, so no other user of the shared
            // database sees the handle of one claim with the address of another.
            db.with([&](AuditDb& d) {
                set_setting(d, "claimed_handle", result["handle"].get<std::string>());
                set_setting(d, "claimed_handle_url", result["url"].get<std::string>());
            });
        } catch (const AppError& e) {
            throw AppError::internal(e.display());
        }
        return result;
    }
    // An unreadable body counts as empty, so a 409 without readable text is reported as
    // "handle:taken".
    const std::string body_text = text.value_or("");
    switch (status) {
        case 400: throw AppError::network("handle:malformed");
        case 401:
        case 422: throw AppError::network("handle:sig_invalid");
        case 403: throw AppError::network("handle:reserved");
        case 409:
            throw AppError::network(body_text.find("key_already_has_handle") != std::string::npos
                                        ? "handle:key_has_handle"
                                        : "handle:taken");
        case 429: throw network::too_many_requests();
        default: throw network::network_returned(status, body_text);
    }
}

}  // namespace kestrin
