// The HTTP client: which addresses it will request, certificate checks, redirects, body caps.

#include <gtest/gtest.h>


#include "base/json.hpp"
#include "platform/http/http_client.hpp"
#include "support/loopback_server.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

struct UrlCase {
    const char* url;
    // Allowed and https are separate answers: loopback HTTP may be requested, yet is_https_url
    // must still say false for it.
    bool allowed;
    bool https;
};

TEST(HttpAddresses, PlainHttpOnlyToLoopback) {
    const UrlCase cases[] = {
        {"https://downloads.kestrin.eu/x", true, true},
        {"HTTPS://Downloads.Kestrin.EU/x", true, true},
        {"http://127.0.0.1:8000/x", true, false},
        {"http://127.9.8.7/x", true, false},
        {"http://localhost:1/x", true, false},
        {"http://[::1]:80/x", true, false},
        {"http://downloads.kestrin.eu/x", false, false},
        {"http://127.0.0.1.example.com/x", false, false},
        {"http://localhost.example/x", false, false},
        {"http://128.0.0.1/x", false, false},
        {"ftp://127.0.0.1/x", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"not a url", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // url_refusal returns the reason for refusing, so an empty optional means the address may
        // be requested.
        EXPECT_EQ(!http::url_refusal(c.url).has_value(), c.allowed) << c.url;
        EXPECT_EQ(http::is_https_url(c.url), c.https) << c.url;
    }
}

// A refused address (a redirect target comes from the server) is shown cut to 300 characters.
TEST(HttpAddresses, RefusalShowsTheAddressCut) {
    const std::string dots = "\xe2\x80\xa6";
    struct Case {
        std::string url, refusal;
    };
    const std::string path(1u << 20, 'p');
    const Case cases[] = {
        {"http://downloads.kestrin.eu/" + path,
         "plain HTTP is only allowed to loopback hosts: http://downloads.kestrin.eu/" + std::string(272, 'p') + dots},
        {"http://downloads.kestrin.eu/x",
         "plain HTTP is only allowed to loopback hosts: http://downloads.kestrin.eu/x"},
        {"not a url " + path, "invalid URL: not a url " + std::string(290, 'p') + dots},
    };
    for (const auto& c : cases) EXPECT_EQ(http::url_refusal(c.url).value_or("(allowed)"), c.refusal);
}

class HttpServer {
public:
    explicit HttpServer(bool tls) {
        std::vector<std::string> args = {log_.string()};
        if (tls) {
            auto r = run_process({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                                  "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1", "-keyout", (tmp_ / "key.pem").string(), "-out",
                                  (tmp_ / "cert.pem").string()});
            EXPECT_EQ(r.status, 0) << r.err;
            args.push_back((tmp_ / "cert.pem").string());
            args.push_back((tmp_ / "key.pem").string());
        }
        // Started after the key and certificate are written, since their paths are among its
        // arguments. The port is known once the server object exists, so base_ is built last.
        server_ = std::make_unique<LoopbackServer>(test_source_dir() / "platform" / "http_server.py", args);
        base_ = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_->port());
    }
    std::string url(const std::string& path) const { return base_ + path; }
    // Reads the log anew on each call and gives "METHOD path" in log order, so a test can prove
    // which requests reached the server and which did not.
    std::vector<std::string> seen() const {
        std::vector<std::string> out;
        for (const Json& j : test::read_json_lines(log_))
            out.push_back(j["method"].get<std::string>() + " " + j["path"].get<std::string>());
        return out;
    }

private:
    // Must stay before log_, whose initializer uses it. Members are destroyed in reverse, so
    // server_ goes before the directory holding its log and keys.
    TempDir tmp_;
    fs::path log_ = tmp_ / "log.jsonl";
    std::unique_ptr<LoopbackServer> server_;
    std::string base_;
};

http::Request get(const std::string& url) {
    http::Request r;
    r.url = url;
    return r;
}

TEST(HttpClient, UntrustedCertificateIsRefused) {
    HttpServer server(true);
    const http::Client client({});
    try {
        client.send(get(server.url("/target")));
        ADD_FAILURE() << "a self-signed certificate was accepted";
    } catch (const http::HttpError& e) {
        // Other failures throw HttpError too, so the text has to show that the certificate was the
        // cause.
        EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
    }
    // The refusal must come during the handshake, before a request line is sent.
    EXPECT_TRUE(server.seen().empty());
}

TEST(HttpClient, GetFollowsRedirectsAndChecksEachHop) {
    HttpServer server(false);
    const http::Client client({});
    auto r = client.send(get(server.url("/hop")));
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->read_body(100), "target");
    try {
        client.send(get(server.url("/away")));
        ADD_FAILURE() << "a redirect to plain HTTP elsewhere was followed";
    } catch (const http::HttpError& e) {
        EXPECT_NE(std::string(e.what()).find("only allowed to loopback"), std::string::npos) << e.what();
    }
    http::ClientOptions none;
    // With no redirects allowed, the first one a GET meets is an error, not a response handed
    // back.
    none.max_redirects = 0;
    EXPECT_THROW(http::Client(none).send(get(server.url("/hop"))), http::HttpError);
    // The last "GET /hop" has no "GET /target" after it: the limit of 0 stopped the client before
    // the second request.
    EXPECT_EQ(server.seen(), (std::vector<std::string>{"GET /hop", "GET /target", "GET /away", "GET /hop"}));
}

TEST(HttpClient, PostNeverFollowsARedirect) {
    HttpServer server(false);
    http::Request post;
    post.method = "POST";
    post.url = server.url("/moved");
    post.body = "{}";
    auto r = http::Client({}).send(post);
    // Status 307 asks for the same method and body to be sent again elsewhere. The client returns
    // it to the caller as an ordinary response instead.
    EXPECT_EQ(r->status(), 307);
    EXPECT_EQ(server.seen(), (std::vector<std::string>{"POST /moved"}));
}

TEST(HttpClient, BodyCapStopsReading) {
    HttpServer server(false);
    const http::Client client({});
    // The body is 100,000 bytes. A cap one byte lower gives an empty optional, not a shortened
    // body, and a cap of exactly that size still passes.
    EXPECT_FALSE(client.send(get(server.url("/big")))->read_body(99'999).has_value());
    EXPECT_EQ(client.send(get(server.url("/big")))->read_body(100'000)->size(), 100'000u);
}

}  // namespace
}  // namespace kestrin::test
