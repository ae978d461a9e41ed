#pragma once
// A small CBOR (RFC 8949) writer and reader for manifests: definite lengths only, shortest
// integer and float forms, no implicit tags.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "c2pa/bytes.hpp"

namespace kestrin::c2pa {

class CborError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends CBOR items to a byte string.
class CborWriter {
public:
    CborWriter& uint(std::uint64_t v) { head(0, v); return *this; }
    CborWriter& integer(std::int64_t v);
    CborWriter& bytes(std::string_view b) { head(2, b.size()); out_.append(b); return *this; }
    CborWriter& text(std::string_view t) { head(3, t.size()); out_.append(t); return *this; }
    CborWriter& array(std::size_t n) { head(4, n); return *this; }
    CborWriter& map(std::size_t n) { head(5, n); return *this; }
    CborWriter& tag(std::uint64_t t) { head(6, t); return *this; }
    CborWriter& boolean(bool b) { out_.push_back(b ? '\xf5' : '\xf4'); return *this; }
    CborWriter& null() { out_.push_back('\xf6'); return *this; }
    // Shortest of half, single and double precision that keeps the value.
    CborWriter& floating(double v);
    // Already encoded item(s).
    CborWriter& raw(std::string_view encoded) { out_.append(encoded); return *this; }
    // A JSON value: objects keep their key order; integers stay integers.
    CborWriter& json(const Json& v);

    const Bytes& data() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    void head(unsigned major, std::uint64_t arg);
    Bytes out_;
};

// A decoded item.
struct CborValue;
using CborArray = std::vector<CborValue>;
using CborMap = std::vector<std::pair<CborValue, CborValue>>;  // in stored order

struct CborTagged {
    std::uint64_t tag = 0;
    std::shared_ptr<CborValue> value;
};
struct CborSimple {
    std::uint8_t value = 0;  // 20 false, 21 true, 22 null, 23 undefined
};
struct CborText {
    std::string value;
};

struct CborValue {
    std::variant<std::uint64_t, std::int64_t /* negative */, Bytes, CborText, CborArray, CborMap, CborTagged,
                 CborSimple, double>
        v;

    bool is_bytes() const { return std::holds_alternative<Bytes>(v); }
    bool is_text() const { return std::holds_alternative<CborText>(v); }
    bool is_array() const { return std::holds_alternative<CborArray>(v); }
    bool is_tagged() const { return std::holds_alternative<CborTagged>(v); }

    // Accessors that throw CborError on a type mismatch.
    std::uint64_t as_uint() const;
    std::int64_t as_int() const;
    const Bytes& as_bytes() const;
    const std::string& as_text() const;
    const CborArray& as_array() const;
    const CborTagged& as_tagged() const;

    // Map lookups by text or integer key; nullptr when absent or when this is not a map.
    const CborValue* get(std::string_view key) const;
    const CborValue* get(std::int64_t key) const;
};

// Decodes exactly one item covering the whole input; nesting is limited.
CborValue cbor_decode(std::string_view data, int max_depth = 64);

}  // namespace kestrin::c2pa
