#pragma once
// Small media files built byte by byte, and a format run over them: what its scan makes of a
// file, and the copy its plan makes with a new store, scanned again. A signer to sign claims with.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "c2pa/asset.hpp"
#include "c2pa/cose.hpp"
#include "crypto/certificate/certificate.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

using c2pa::Bytes;

inline Bytes be(std::uint64_t v, int n) {
    Bytes b;
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<char>(v >> (8 * i)));
    return b;
}
inline Bytes le(std::uint64_t v, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    return b;
}
inline Bytes unhex(std::string_view hex) {
    Bytes out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i < hex.size(); ++i) {
        if (hex[i] == ' ') continue;
        out.push_back(static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
        ++i;
    }
    return out;
}
inline std::string hex(std::string_view b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}
inline std::size_t count_of(std::string_view haystack, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// A box of the ISO family (BMFF, JUMBF): 32-bit size, type, payload.
inline Bytes box(std::string_view type, std::string_view payload) {
    return be(8 + payload.size(), 4) + Bytes(type) + Bytes(payload);
}
// The same with a 64-bit size.
inline Bytes large_box(std::string_view type, std::string_view payload) {
    return be(1, 4) + Bytes(type) + be(16 + payload.size(), 8) + Bytes(payload);
}

// The type of a manifest store's description box.
inline Bytes store_type_uuid() { return "c2pa" + unhex("0011 0010 8000 00aa 0038 9b71"); }
// A manifest store as the scanners see it: a superbox described as a store, holding `tag`.
inline Bytes fake_store(std::string_view tag, std::string_view type_uuid = store_type_uuid()) {
    const Bytes description = box("jumd", Bytes(type_uuid) + "\x03" + "c2pa" + Bytes(1, '\0'));
    return box("jumb", description + box("json", tag));
}

// A fixed Ed25519 key, its self-signed certificate, and the claim signer of the two.
inline const Bytes kSignerSeed = unhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
inline std::string signer_certificate_pem() { return make_certificate_pem(hex(kSignerSeed), 1700000000); }
inline c2pa::Signer test_signer() {
    return c2pa::Signer::ed25519_from_pem(signer_certificate_pem(), c2pa::ed25519_pkcs8_pem(kSignerSeed));
}

// What a scan made of a file.
struct Scanned {
    std::string error;  // the C2paError's text; empty when the scan succeeded
    std::optional<Bytes> store;
};

// A refused file: the scan fails with a text that holds `error`.
struct Refused {
    std::string label;
    Bytes file;
    std::string error;
};

// A file the scan takes: the store it finds, where the new store lands in the copy, and which
// earlier stores the copy leaves out or keeps as they were.
struct Tolerated {
    std::string label;
    Bytes file;
    std::optional<Bytes> store = std::nullopt;
    std::size_t new_store_at = 0;  // offset of the new store's bytes in the copy
    std::vector<Bytes> gone = {};
    std::vector<Bytes> kept = {};
};

class FormatFixture : public ::testing::Test {
protected:
    TempDir dir;

    std::filesystem::path put(const Bytes& content) {
        const auto path = dir / ("file" + std::to_string(files_++));
        write_file(path, content);
        return path;
    }

    // The scan of `content` by a new format of `media_type`. Any failure other than a
    // C2paError fails the test.
    Scanned scan(const std::string& media_type, const Bytes& content) {
        Scanned out;
        auto format = c2pa::asset_format_for(media_type);
        if (!format) {
            ADD_FAILURE() << "no format for " << media_type;
            return out;
        }
        try {
            const c2pa::InputFile file = c2pa::InputFile::open(put(content));
            format->scan(file);
            out.store = format->store();
        } catch (const c2pa::C2paError& e) {
            out.error = e.what();
            if (out.error.empty()) ADD_FAILURE() << "a C2paError without a text";
        } catch (const std::exception& e) {
            ADD_FAILURE() << "scan failed with something other than a C2paError: " << e.what();
            out.error = "(not a C2paError)";
        }
        return out;
    }

    // The copy the plan for `content` makes with `store` in it; empty, and the test failed, when a
    // piece lies outside the source.
    Bytes copy_with(const std::string& media_type, const Bytes& content, const Bytes& store) {
        auto format = c2pa::asset_format_for(media_type);
        const c2pa::InputFile file = c2pa::InputFile::open(put(content));
        format->scan(file);
        const c2pa::EmbedPlan plan = format->plan(store.size());
        Bytes copy;
        int stores = 0;
        for (const auto& p : plan.pieces) {
            switch (p.kind) {
                case c2pa::Piece::Kind::Source:
                    if (p.offset > content.size() || p.length > content.size() - p.offset) {
                        ADD_FAILURE() << "a piece lies outside the source: " << p.offset << "+" << p.length;
                        return {};
                    }
                    copy += content.substr(static_cast<std::size_t>(p.offset), static_cast<std::size_t>(p.length));
                    break;
                case c2pa::Piece::Kind::Literal: copy += p.literal; break;
                case c2pa::Piece::Kind::Store: {
                    const Bytes wrapped = plan.wrap(store);
                    EXPECT_EQ(wrapped.size(), p.length);
                    copy += wrapped;
                    ++stores;
                    break;
                }
                case c2pa::Piece::Kind::Transform: ADD_FAILURE() << "unexpected transform piece"; return {};
            }
        }
        EXPECT_EQ(stores, 1);
        return copy;
    }

    void expect_refused(const std::string& media_type, const std::vector<Refused>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            const Scanned s = scan(media_type, c.file);
            EXPECT_NE(s.error.find(c.error), std::string::npos) << "error: \"" << s.error << "\"";
        }
    }

    // Each file scans to its store, and its copy holds the new store where expected, as the only
    // store a new scan finds.
    void expect_tolerated(const std::string& media_type, const std::vector<Tolerated>& cases) {
        const Bytes fresh = fake_store("the new store");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            const Scanned s = scan(media_type, c.file);
            if (!s.error.empty()) {
                ADD_FAILURE() << "refused: " << s.error;
                continue;
            }
            EXPECT_EQ(s.store, c.store);
            const Bytes copy = copy_with(media_type, c.file, fresh);
            EXPECT_EQ(copy.find(fresh), c.new_store_at);
            EXPECT_EQ(count_of(copy, fresh), 1u);
            for (const auto& g : c.gone) EXPECT_EQ(count_of(copy, g), 0u) << "left in the copy: " << hex(g);
            for (const auto& k : c.kept) EXPECT_EQ(count_of(copy, k), count_of(c.file, k)) << "not kept: " << hex(k);
            const Scanned again = scan(media_type, copy);
            EXPECT_EQ(again.error, "");
            EXPECT_EQ(again.store, fresh);
        }
    }

private:
    int files_ = 0;
};

}  // namespace kestrin::test
