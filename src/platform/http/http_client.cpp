// HTTP requests over libcurl: the URL rules, checked redirects and replies read chunk by chunk.

#include "platform/http/http_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/app_error.hpp"

namespace kestrin::http {

namespace {

using Clock = std::chrono::steady_clock;

// Upper bound on one wait in pump(), so that `abandon` is polled about five times a second even
// while the server is silent.
constexpr long kPollSliceMs = 200;

// Folds ASCII letters only, so the result does not depend on the process locale.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Also drops a trailing CR or LF. The result points into the caller's text and must not outlive
// it.
std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The result is kept beside the once flag, so after a failed initialisation every later call
// throws too, not just the first.
void global_init() {
    static std::once_flag once;
    static CURLcode rc = CURLE_OK;
    std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (rc != CURLE_OK) throw HttpError(std::string("cannot initialise the HTTP client: ") + curl_easy_strerror(rc));
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// A URL without a scheme, such as "example.com/x", gives nullopt because no flag asks the parser
// to guess one. The scheme comes back in lower case, so callers can compare it directly with
// "https".
std::optional<UrlParts> parse_url(std::string_view url) {
    CURLU* u = curl_url();
    if (u == nullptr) return std::nullopt;
    std::optional<UrlParts> out;
    // A string_view need not end in a zero byte, which the C interface requires.
    const std::string text(url);
    if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            out = UrlParts{scheme, host};
            for (auto& c : out->scheme)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return out;
}

// Judges the host by its text and resolves nothing, so another name that points to this machine
// does not count.
bool is_loopback_host(std::string_view host) {
    if (iequals(host, "localhost")) return true;
    // The URL parser leaves the brackets on an IPv6 host.
    if (host == "[::1]") return true;
    in_addr v4{};
    const std::string h(host);
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

}  // namespace

std::optional<std::string> url_refusal(std::string_view url) {
    auto parts = parse_url(url);
    if (!parts) return "invalid URL: " + echo_untrusted(url);
    if (parts->scheme == "https") return std::nullopt;
    if (parts->scheme == "http") {
        if (is_loopback_host(parts->host)) return std::nullopt;
        return "plain HTTP is only allowed to loopback hosts: " + echo_untrusted(url);
    }
    return "URL scheme not allowed: " + echo_untrusted(parts->scheme);
}

// Stricter than url_refusal(): plain HTTP to a loopback host is not accepted here.
bool is_https_url(std::string_view url) {
    auto parts = parse_url(url);
    return parts && parts->scheme == "https" && !parts->host.empty();
}

// Owns the libcurl handles and collects what the callbacks deliver. The easy handle holds raw
// pointers to this object and its error buffer, so it stays at one heap address and cannot be
// copied.
struct Response::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};

    // Status and headers of the block being received; a new status line clears them.
    int block_status = 0;
    std::vector<Header> block_headers;
    bool headers_done = false;
    // Body bytes received but not yet handed out by read_chunk().
    std::string buffer;
    bool finished = false;
    CURLcode result = CURLE_OK;
    Clock::time_point last_data = Clock::now();

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The easy handle must leave the multi handle before either is cleaned up. The header list
    // goes last because the easy handle refers to it.
    ~Transfer() {
        if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (multi != nullptr) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    // The error buffer holds the more specific text but may stay empty, in which case the general
    // text for the result code is used.
    std::string failure_text() const {
        if (errbuf[0] != '\0') return errbuf;
        return curl_easy_strerror(result);
    }

    // libcurl calls this once per header line, with no terminating zero. Returning anything other
    // than the full size would make it abort the transfer.
    static size_t on_header(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        t->last_data = Clock::now();
        std::string_view line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        // A status line starts a new block, so headers of an interim 1xx reply do not mix with the
        // final ones. In "HTTP/1.1 200 OK" the first space is at index 8, and the digits from
        // index 9 give 200.
        if (line.rfind("HTTP/", 0) == 0) {
            t->block_headers.clear();
            t->block_status = 0;
            const auto sp = line.find(' ');
            if (sp != std::string_view::npos) {
                int code = 0;
                for (std::size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                    code = code * 10 + (line[i] - '0');
                t->block_status = code;
            }
        } else if (line.empty()) {
            // End of a header block; informational (1xx) blocks are followed by the real one.
            if (t->block_status < 100 || t->block_status >= 200) t->headers_done = true;
        } else if ((line.front() == ' ' || line.front() == '\t') && !t->block_headers.empty()) {
            // A line that starts with a space or tab continues the previous header's value; the
            // two are joined by one space.
            t->block_headers.back().value += " " + std::string(trim_ows(line));
        } else {
            const auto colon = line.find(':');
            if (colon != std::string_view::npos)
                t->block_headers.push_back(
                    {std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1)))});
        }
        return n;
    }

    // One curl_multi_perform() may call this several times, so the buffer can gather several
    // pieces. Body bytes that arrive together with the headers wait here for the first
    // read_chunk().
    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        t->last_data = Clock::now();
        t->buffer.append(data, n);
        return n;
    }

    // Drives the exchange until `done()` holds or the transfer ends.
    template <typename Done>
    void pump(const ClientOptions& o, Done done) {
        // A transfer that ends in an error is not thrown from here: it sets `finished` and
        // `result`, and the caller decides after taking what was received.
        while (!done() && !finished) {
            int running = 0;
            const CURLMcode mc = curl_multi_perform(multi, &running);
            if (mc != CURLM_OK) throw HttpError(curl_multi_strerror(mc));
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    finished = true;
                    result = msg->data.result;
                }
            }
            // Tested before the abandon and idle checks, so data that has just arrived is
            // delivered rather than lost to a timeout.
            if (done() || finished) break;
            if (o.abandon && o.abandon()) throw HttpError("the transfer was abandoned");
            long wait_ms = kPollSliceMs;
            if (o.read_timeout.count() > 0) {
                const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_data);
                if (idle >= o.read_timeout)
                    throw HttpError("operation timed out: no data received for " +
                                    std::to_string(o.read_timeout.count()) + " ms");
                // Wakes just after the idle limit would pass. With a 500 ms limit and 420 ms idle,
                // 80 + 1 = 81 ms is shorter than the 200 ms slice and is used.
                wait_ms = std::min<long>(wait_ms, static_cast<long>((o.read_timeout - idle).count()) + 1);
            }
            if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait_ms), nullptr) != CURLM_OK)
                throw HttpError("waiting for the network failed");
        }
    }
};

namespace {

// Prepares one request to one URL and attaches it, but moves no data; pump() does that. On a
// throw, `t` releases whatever was already created.
std::unique_ptr<Response::Transfer> start_transfer(const ClientOptions& o, const Request& r, const std::string& url) {
    auto t = std::make_unique<Response::Transfer>();
    t->multi = curl_multi_init();
    t->easy = curl_easy_init();
    if (t->multi == nullptr || t->easy == nullptr) throw HttpError("cannot create an HTTP transfer");
    CURL* e = t->easy;
    // curl_easy_setopt is variadic and converts nothing, so each value must already have the exact
    // type the option expects; hence the 1L literals and the casts.
    auto set = [&](CURLoption opt, auto value) {
        const CURLcode rc = curl_easy_setopt(e, opt, value);
        if (rc != CURLE_OK) throw HttpError(std::string("HTTP client option refused: ") + curl_easy_strerror(rc));
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_ERRORBUFFER, t->errbuf);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Plain HTTP gets this far only for loopback hosts, which a proxy could not reach as this
    // machine; "*" switches off proxies set in the environment too.
    if (auto parts = parse_url(url); parts && parts->scheme == "http") set(CURLOPT_NOPROXY, "*");
    if (!o.user_agent.empty()) set(CURLOPT_USERAGENT, o.user_agent.c_str());
    if (o.connect_timeout.count() > 0) set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
    if (o.total_timeout.count() > 0) set(CURLOPT_TIMEOUT_MS, static_cast<long>(o.total_timeout.count()));
    set(CURLOPT_HEADERFUNCTION, &Response::Transfer::on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(t.get()));
    set(CURLOPT_WRITEFUNCTION, &Response::Transfer::on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
    // For POST the size is set before the body is copied, because the copy relies on it; otherwise
    // it would stop at the first zero byte.
    if (r.method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else if (r.method == "POST") {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        set(CURLOPT_COPYPOSTFIELDS, r.body.c_str());
        // An empty value removes the Expect header libcurl may add to larger bodies, which would
        // hold the body back waiting for a 100 reply.
        t->headers = curl_slist_append(t->headers, "Expect:");
    } else {
        throw HttpError("unsupported HTTP method: " + r.method);
    }
    for (const auto& h : r.headers) {
        const std::string line = h.name + ": " + h.value;
        // A failed append returns null and leaves the old list intact, so the result is checked
        // before it replaces the pointer that owns the list.
        curl_slist* next = curl_slist_append(t->headers, line.c_str());
        if (next == nullptr) throw HttpError("cannot add a request header");
        t->headers = next;
    }
    // libcurl keeps the pointer without copying the list, so the list must live as long as the
    // transfer.
    if (t->headers != nullptr) set(CURLOPT_HTTPHEADER, t->headers);
    if (curl_multi_add_handle(t->multi, e) != CURLM_OK) throw HttpError("cannot start an HTTP transfer");
    // The idle time starts here, so connecting counts against the read timeout as well.
    t->last_data = Clock::now();
    return t;
}

// Other 3xx replies, such as 304, go to the caller as they are.
bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Client::Client(ClientOptions options) : options_(std::move(options)) { global_init(); }

// Redirects are followed here rather than by libcurl, so that each target passes url_refusal()
// first. Each hop is a fresh transfer, and its timeouts start anew.
std::unique_ptr<Response> Client::send(const Request& request) const {
    std::string url = request.url;
    for (int hops = 0;; ++hops) {
        if (auto why = url_refusal(url)) throw HttpError(*why);
        auto t = start_transfer(options_, request, url);
        t->pump(options_, [&] { return t->headers_done; });
        // The transfer ended before a final header block was complete, either with an error or
        // without one.
        if (!t->headers_done) {
            if (t->result != CURLE_OK) throw HttpError(t->failure_text());
            throw HttpError("the server sent no reply");
        }
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        if (request.method == "GET" && is_redirect(static_cast<int>(code))) {
            char* next = nullptr;
            // libcurl resolves a relative Location against the current URL. Without a Location the
            // pointer stays null and the redirect reply itself is returned.
            curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &next);
            if (next != nullptr) {
                // With a limit of 10, ten redirects are followed and the eleventh throws; with 0
                // the first one does.
                if (hops >= options_.max_redirects) throw HttpError("too many redirects");
                // The text belongs to the easy handle, which is destroyed on `continue`, so it is
                // copied first.
                url = next;
                continue;
            }
        }
        return std::unique_ptr<Response>(new Response(std::move(t), options_));
    }
}

// The options are copied, so a reply can outlive the Client that made it.
Response::Response(std::unique_ptr<Transfer> t, const ClientOptions& options)
    : t_(std::move(t)), options_(options) {}

// Defined here because unique_ptr needs the complete Transfer type to delete it.
Response::~Response() = default;

int Response::status() const {
    long code = 0;
    curl_easy_getinfo(t_->easy, CURLINFO_RESPONSE_CODE, &code);
    return static_cast<int>(code);
}

std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& h : t_->block_headers)
        if (iequals(h.name, name)) return h.value;
    return std::nullopt;
}

std::optional<std::string> Response::read_chunk() {
    // Leftover bytes are handed out without touching the network.
    if (t_->buffer.empty()) t_->pump(options_, [&] { return !t_->buffer.empty(); });
    if (!t_->buffer.empty()) {
        std::string out;
        out.swap(t_->buffer);
        return out;
    }
    // Reached only with an empty buffer, so bytes received before a failure are returned first and
    // the next call throws.
    if (t_->result != CURLE_OK) throw HttpError(t_->failure_text());
    return std::nullopt;
}

std::optional<std::string> Response::read_body(std::size_t cap) {
    std::string body;
    while (auto chunk = read_chunk()) {
        // `body` never exceeds `cap`, so the subtraction cannot wrap, whereas adding the sizes
        // could. With a cap of 10 and 6 bytes held, a chunk of 4 fits and one of 5 gives nullopt.
        if (chunk->size() > cap - body.size()) return std::nullopt;
        body += *chunk;
    }
    return body;
}

}  // namespace kestrin::http
