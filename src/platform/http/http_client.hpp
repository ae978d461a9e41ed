#pragma once
// HTTP client over libcurl, used for downloads, the update check and the verification service.
//
// Every request goes over HTTPS with certificate and host-name checks; plain HTTP is accepted
// only for loopback hosts. GET requests follow redirects (each target is checked the same way
// before it is requested); no other method ever follows one. A reply's body is pulled chunk by
// chunk, so a caller can stop early or bound what it keeps.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::http {

// A failed exchange; what() is the client's description of the failure.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ClientOptions {
    std::string user_agent;
    std::chrono::milliseconds connect_timeout{0};  // 0: the library's default
    std::chrono::milliseconds read_timeout{0};     // longest wait without any data; 0: none
    std::chrono::milliseconds total_timeout{0};    // the whole exchange; 0: none
    int max_redirects = 10;                        // GET only
    // Polled while the client waits; returning true ends the exchange with an HttpError.
    std::function<bool()> abandon;
};

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<Header> headers;
    std::string body;
};

// nullopt when the URL may be requested; else why not.
std::optional<std::string> url_refusal(std::string_view url);
// An absolute https: URL with a host (for addresses that arrive from the network).
bool is_https_url(std::string_view url);

class Response {
public:
    ~Response();
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    int status() const;
    // The first header of that name in the final reply (names compared without case).
    std::optional<std::string> header(std::string_view name) const;
    // The next piece of the body; nullopt at its end. A failed read, or one that waits longer
    // than the read timeout, throws HttpError.
    std::optional<std::string> read_chunk();
    // The rest of the body; nullopt as soon as it grows past `cap` bytes (reading stops there).
    std::optional<std::string> read_body(std::size_t cap);

    struct Transfer;  // the library's transfer behind the reply

private:
    friend class Client;
    explicit Response(std::unique_ptr<Transfer> t, const ClientOptions& options);
    std::unique_ptr<Transfer> t_;
    ClientOptions options_;
};

class Client {
public:
    explicit Client(ClientOptions options);
    // Sends the request and waits for the reply's status and headers. No reply (refused
    // address, connection, TLS, timeout, redirects) throws HttpError.
    std::unique_ptr<Response> send(const Request& request) const;

private:
    ClientOptions options_;
};

}  // namespace kestrin::http
