/*
 * Downloads a small JSON manifest and rewrites it so that one fixed key carries the download entry
 * for this platform. fetch_update_manifest drives the path: it reads a bounded body, checks it
 * with utf8_error and hands it to select_update_platform, which parses it and picks an entry
 * through usable_entry. Failures on the way become a std::runtime_error whose text serves as the
 * reply. The functions share no changing state, so calls don't depend on one another.
 */
#include "setup/mod/update.hpp"

#include <stdexcept>

#include "base/json.hpp"
#include "base/service_addresses.hpp"
#include "platform/http/http_client.hpp"

namespace kestrin {

namespace {

// The entry under `key` when it is an object whose url is an https: address.
const Json* usable_entry(const Json& platforms, const std::string& key) {
    // The value may be of any JSON type, so each level is tested before it is used. The result
    // points into the caller's document and lasts only as long as that stays unchanged.
    if (!platforms.is_object()) return nullptr;
    auto it = platforms.find(key);
    if (it == platforms.end() || !it->is_object()) return nullptr;
    auto url = it->find("url");
    if (url == it->end() || !url->is_string() || !http::is_https_url(url->get<std::string>())) return nullptr;
    return &*it;
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
        // C0 and C1 are left out because they could only start an overlong form of an ASCII
        // character.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // The narrowed second byte rules out overlong forms (E0, F0), surrogates (ED) and
            // values above U+10FFFF (F4). For 41 E0 80 80, the lead at index 1 requires at least
            // A0 next, so 80 is reported as an invalid sequence at index 1.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            // Reached by a continuation byte without a lead (80 to BF), by C0 and C1, and by F5 to
            // FF.
            return "invalid UTF-8 byte at index " + std::to_string(i);
        }
        for (std::size_t k = 1; k < len; ++k) {
            // The index reported is that of the lead byte: a text that ends after E2 82 is
            // incomplete at index 0.
            if (i + k >= s.size()) return "incomplete UTF-8 sequence at index " + std::to_string(i);
            const auto b = static_cast<unsigned char>(s[i + k]);
            const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
            if (b < min || b > max) return "invalid UTF-8 sequence at index " + std::to_string(i);
        }
        i += len;
    }
    return std::nullopt;
}

std::string select_update_platform(std::string_view text, const std::optional<std::string>& installer_kind) {
    json::Refusal why{};
    auto doc = json::parse_strict(text, why);
    // A reader that keeps the last of two keys, or that nests deeper, would see other entries.
    if (!doc && why == json::Refusal::DuplicateKey) throw std::runtime_error("duplicate-key");
    if (!doc && why == json::Refusal::TooDeep) throw std::runtime_error("too-deep");
    // Other parse failures are not reported here; the text goes on unchanged.
    if (!doc) return std::string(text);
    // Stands in for an absent "platforms", so usable_entry gets a valid reference and returns
    // null.
    static const Json null_value;
    const Json* platforms = &null_value;
    if (doc->is_object()) {
        auto it = doc->find("platforms");
        if (it != doc->end()) platforms = &*it;
    }
    const Json* chosen = nullptr;
    // With the kind "deb" this tries "linux-x86_64-deb" first. If that entry is missing or
    // unusable, the plain "linux-x86_64" is tried next.
    if (installer_kind) chosen = usable_entry(*platforms, std::string(kUpdatePlatformPrefix) + "-" + *installer_kind);
    if (chosen == nullptr) chosen = usable_entry(*platforms, kUpdatePlatformPrefix);
    if (chosen == nullptr) {
        // The manifest's own entry reaches the front end only when its url is an https: address.
        if (!doc->is_object() || !doc->contains(kUpdateEntryKey)) return std::string(text);
        if (usable_entry(*doc, kUpdateEntryKey) != nullptr) return std::string(text);
        doc->erase(kUpdateEntryKey);
        return json::dump(*doc);
    }
    // Copied first because `chosen` points into the same document, and adding the key could move
    // or overwrite what it points to.
    Json copy = *chosen;
    (*doc)[kUpdateEntryKey] = std::move(copy);
    return json::dump(*doc);
}

std::string update_manifest_url() {
    return service::base_address(service::kUpdateBase, service::kUpdateBaseEnv) + "/latest.json";
}

std::string fetch_update_manifest(const std::string& url, const std::optional<std::string>& installer_kind,
                                  std::chrono::milliseconds time_limit) {
    std::string body;
    try {
        http::ClientOptions opts;
        opts.user_agent = kUpdateUserAgent;
        opts.total_timeout = time_limit;
        const http::Client client(std::move(opts));
        http::Request req;
        req.url = url;
        req.headers.push_back({"Cache-Control", "no-cache"});
        auto resp = client.send(req);
        const int status = resp->status();
        // A 404, for instance, becomes "http-404"; it is not an HttpError, so the handler below
        // lets it through.
        if (status < 200 || status > 299) throw std::runtime_error("http-" + std::to_string(status));
        auto text = resp->read_body(kUpdateManifestMaxBytes);
        if (!text) throw std::runtime_error("too-big");
        body = std::move(*text);
    } catch (const http::HttpError& e) {
        throw std::runtime_error(e.what());
    }
    // Must come before the selection, which passes text that it cannot parse on as it is.
    if (auto bad = utf8_error(body)) throw std::runtime_error(*bad);
    return select_update_platform(body, installer_kind);
}

}  // namespace kestrin
