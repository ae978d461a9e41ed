/*
 * Sends one JSON POST to the service and turns its reply into checked fields or an AppError. A
 * caller posts first, looks at the status of the response, reads the text up to the cap, and then
 * passes both the text and the read error to the field check, which reports either problem in the
 * same form. Errors of the HTTP library are caught here and become AppErrors or a reason text.
 */
#include "network/service.hpp"

#include "base/app_error.hpp"
#include "base/service_addresses.hpp"

namespace kestrin::network {

namespace {

bool has_type(const Json& v, FieldType t) { return t == FieldType::Text ? v.is_string() : v.is_boolean(); }

const char* type_name(FieldType t) { return t == FieldType::Text ? "a string" : "a boolean"; }

}  // namespace

ServiceConfig default_service_config() {
    return ServiceConfig{service::base_address(service::kNetworkBase, service::kNetworkBaseEnv), kServiceTimeLimit};
}

std::unique_ptr<http::Response> post_json(const ServiceConfig& config, std::string_view path, const std::string& body) {
    std::unique_ptr<http::Client> client;
    try {
        http::ClientOptions opts;
        opts.total_timeout = config.time_limit;
        client = std::make_unique<http::Client>(std::move(opts));
    } catch (const http::HttpError& e) {
        throw AppError::network(e.what());
    }
    http::Request req;
    req.method = "POST";
    // Nothing is put between the two parts, and base has no trailing slash, so path must begin
    // with one.
    req.url = config.base + std::string(path);
    req.headers.push_back({"Content-Type", "application/json"});
    req.body = body;
    try {
        // Returns whatever the status is; an error status does not throw here, so the caller has
        // to check it.
        return client->send(req);
    } catch (const http::HttpError& e) {
        throw AppError::network(std::string("Could not reach the network: ") + e.what());
    }
}

std::optional<std::string> read_reply_text(http::Response& reply, std::string& why) {
    try {
        auto text = reply.read_body(kServiceReplyMaxBytes);
        // An overlong body is refused whole rather than cut, so a shortened reply is never parsed.
        if (!text) why = "the reply is longer than " + std::to_string(kServiceReplyMaxBytes) + " bytes";
        return text;
    } catch (const http::HttpError& e) {
        why = e.what();
        return std::nullopt;
    }
}

Json success_fields(const std::optional<std::string>& text, std::string_view read_error,
                    const std::vector<ReplyField>& fields) {
    auto fail = [](std::string_view why) { return AppError::internal("unexpected response: " + std::string(why)); };
    if (!text) throw fail(read_error);
    auto doc = json::parse_strict(*text);
    if (!doc) throw fail("the reply is not valid JSON or repeats a key");
    // Only the listed fields are copied, so callers never see extra keys. With fields id (text)
    // and ok (boolean), both {"ok":true,"id":"a","x":1} and ["a",true] give id "a" and ok true.
    Json out = Json::object();
    if (doc->is_object()) {
        for (const auto& f : fields) {
            auto it = doc->find(f.name);
            if (it == doc->end()) throw fail(std::string("missing field ") + f.name);
            if (!has_type(*it, f.type)) throw fail(std::string("field ") + f.name + " is not " + type_name(f.type));
            out[f.name] = *it;
        }
    } else if (doc->is_array()) {
        // Values in an array are matched by position alone, so the count must be exact, whereas an
        // object may hold more keys.
        if (doc->size() != fields.size())
            throw fail("expected an array of " + std::to_string(fields.size()) + " values");
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!has_type((*doc)[i], fields[i].type))
                throw fail(std::string("field ") + fields[i].name + " is not " + type_name(fields[i].type));
            out[fields[i].name] = (*doc)[i];
        }
    } else {
        throw fail("expected an object");
    }
    // Looks in out and not in the reply, so a url that was not asked for is not checked.
    if (auto url = out.find("url"); url != out.end() && !http::is_https_url(url->get<std::string>()))
        throw fail("field url is not an https: address");
    return out;
}

AppError too_many_requests() { return AppError::network("Too many requests. Please try again later."); }

AppError network_returned(int status, std::string_view body) {
    return AppError::network("Network returned " + std::to_string(status) + ": " + echo_untrusted(body));
}

}  // namespace kestrin::network
