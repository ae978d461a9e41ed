#pragma once
// Requests to the verification network service: a JSON POST with a time limit for the whole
// exchange, reply bodies read up to a cap, and the strict reading of its success replies.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.hpp"
#include "base/json.hpp"
#include "platform/http/http_client.hpp"

namespace kestrin::network {

inline constexpr std::chrono::milliseconds kServiceTimeLimit{30'000};
inline constexpr std::size_t kServiceReplyMaxBytes = 65'536;

// Where the service is and how long one exchange may take.
struct ServiceConfig {
    std::string base;  // no trailing "/"
    std::chrono::milliseconds time_limit = kServiceTimeLimit;
};

// The built-in base address, or the one of its environment variable.
ServiceConfig default_service_config();

// POSTs `body` as application/json to base + path and waits for the status. A client that
// cannot be created is AppError Network with its description; no reply is Network
// "Could not reach the network: " and the description.
std::unique_ptr<http::Response> post_json(const ServiceConfig& config, std::string_view path, const std::string& body);

// The rest of the body as text, or nullopt with why set when it cannot be read or is longer
// than the cap.
std::optional<std::string> read_reply_text(http::Response& reply, std::string& why);

// The field list of a success reply: each key is required and of its type; further keys are
// ignored; an array of the values in this order is accepted as well. A key given twice, a
// missing key or a wrong type makes the reply unreadable. A field named "url" must also be an
// https: address. Gives the fields as an object in this order. A reply text that could not be
// read (read_error says why) or that is unreadable is Internal "unexpected response: <why>".
enum class FieldType { Text, Boolean };
struct ReplyField {
    const char* name;
    FieldType type;
};
Json success_fields(const std::optional<std::string>& text, std::string_view read_error,
                    const std::vector<ReplyField>& fields);

// The Network errors of a refused request.
AppError too_many_requests();                              // status 429
AppError network_returned(int status, std::string_view body);  // any other unexpected status, body as echoed

}  // namespace kestrin::network
