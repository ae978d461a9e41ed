// CBOR encoding and decoding of JSON values for manifests.

#include "c2pa/cbor.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace kestrin::c2pa {

// Turns JSON values into CBOR bytes and parses CBOR bytes back into a tree of values. On the
// writing side, json() walks the value recursively and appends to one shared buffer, where head()
// puts the major type and the shortest argument form ahead of the content. On the reading side,
// cbor_decode() runs a Reader whose cursor only moves forward, checking every length against the
// bytes left, and the as_ and get accessors then pick the result apart. Failed parses and
// mismatched as_ calls throw CborError, while a failed get() returns null.
void CborWriter::head(unsigned major, std::uint64_t arg) {
    const auto m = static_cast<char>(major << 5);
    if (arg < 24) {
        out_.push_back(static_cast<char>(m | static_cast<char>(arg)));
        return;
    }
    // Additional information 24, 25, 26, 27: a 1-, 2-, 4- or 8-byte argument follows.
    const int n = arg <= 0xff ? 1 : arg <= 0xffff ? 2 : arg <= 0xffffffffULL ? 4 : 8;
    // The exponent of n selects the code: an argument of 500 needs n = 2, so 24 + 1 = 25 is
    // written, followed by the bytes 01 f4.
    out_.push_back(static_cast<char>(m | (24 + std::countr_zero(static_cast<unsigned>(n)))));
    be_put(out_, arg, n);
}

// CBOR stores a negative v as -1 - v, so -500 is written as 499. Adding 1 before negating keeps
// INT64_MIN from overflowing.
CborWriter& CborWriter::integer(std::int64_t v) {
    if (v >= 0)
        head(0, static_cast<std::uint64_t>(v));
    else
        head(1, static_cast<std::uint64_t>(-(v + 1)));
    return *this;
}

namespace {

// IEEE half precision of v when it represents v exactly.
std::optional<std::uint16_t> exact_half(float f) {
    // Works on the bit pattern, so no rounding can slip in: a value is either rebuilt exactly in
    // 16 bits or refused with nullopt.
    const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
    const std::uint32_t sign = (b >> 16) & 0x8000u;
    const int exp = static_cast<int>((b >> 23) & 0xff);
    const std::uint32_t mant = b & 0x7fffffu;
    if (exp == 0xff) {  // inf or nan
        if (mant == 0) return static_cast<std::uint16_t>(sign | 0x7c00u);
        // Every NaN collapses to this one pattern; its sign and payload are dropped.
        return static_cast<std::uint16_t>(0x7e00u);
    }
    if (exp == 0 && mant == 0) return static_cast<std::uint16_t>(sign);
    const int e = exp - 127;
    if (e >= -14 && e <= 15) {  // normal half
        // A half keeps 10 of the 23 mantissa bits, so the low 13 must be zero. For 1.5, e is 0 and
        // mant is 0x400000, giving 0x3c00 | 0x200 = 0x3e00.
        if (mant & 0x1fffu) return std::nullopt;
        return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(e + 15) << 10 | mant >> 13);
    }
    if (e >= -24 && e < -14) {  // subnormal half
        // Subnormal halves count in steps of 2^-24 and have no implicit leading 1, so that bit is
        // made explicit before shifting. For 2^-15 the shift is 14 and the result is 512.
        const std::uint32_t full = mant | 0x800000u;
        const int shift = -e - 14 + 13;
        if (full & ((1u << shift) - 1)) return std::nullopt;
        return static_cast<std::uint16_t>(sign | full >> shift);
    }
    return std::nullopt;
}

}  // namespace

// Picks the narrowest of half, single and double that gives v back unchanged: 1.5 takes two bytes
// after the initial one, 100000.0 takes four, 0.1 takes eight.
CborWriter& CborWriter::floating(double v) {
    const auto f = static_cast<float>(v);
    // NaN never compares equal to itself, so without the isnan test it would be written as a
    // double.
    const bool fits_single = std::isnan(v) || static_cast<double>(f) == v;
    if (fits_single) {
        if (auto h = exact_half(f)) {
            out_.push_back('\xf9');
            be_put(out_, *h, 2);
            return *this;
        }
        out_.push_back('\xfa');
        be_put(out_, std::bit_cast<std::uint32_t>(f), 4);
        return *this;
    }
    out_.push_back('\xfb');
    be_put(out_, std::bit_cast<std::uint64_t>(v), 8);
    return *this;
}

CborWriter& CborWriter::json(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return null();
        case Json::value_t::boolean: return boolean(v.get<bool>());
        // Unsigned numbers have their own path because values above INT64_MAX would not survive
        // the signed one.
        case Json::value_t::number_unsigned: return uint(v.get<std::uint64_t>());
        case Json::value_t::number_integer: return integer(v.get<std::int64_t>());
        case Json::value_t::number_float: return floating(v.get<double>());
        case Json::value_t::string: return text(v.get_ref<const std::string&>());
        case Json::value_t::array:
            array(v.size());
            for (const auto& e : v) json(e);
            return *this;
        case Json::value_t::object:
            // The head carries the pair count, so exactly that many keys and values must follow.
            // Pairs go out in the object's own iteration order; nothing is sorted here.
            map(v.size());
            for (auto it = v.begin(); it != v.end(); ++it) {
                text(it.key());
                json(it.value());
            }
            return *this;
        case Json::value_t::binary: {
            const auto& b = v.get_binary();
            return bytes(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        }
        case Json::value_t::discarded: break;
    }
    throw CborError("value cannot be written as CBOR");
}

// ---- reading ----

namespace {

// Recursive descent over a borrowed view, which must outlive the Reader. Strings are copied out,
// so the finished values do not depend on it.
class Reader {
public:
    Reader(std::string_view d, int max_depth) : d_(d), max_depth_(max_depth) {}

    CborValue item(int depth) {
        // Bounds the recursion, and so the stack. The outermost item has depth 0, so a limit of 0
        // admits a scalar or empty container but no nested item.
        if (depth > max_depth_) throw CborError("CBOR nesting too deep");
        const auto ib = byte();
        const unsigned major = ib >> 5, info = ib & 0x1f;
        // Must come before argument(): under major type 7, info 25 to 27 announce floats rather
        // than lengths.
        if (major == 7) return simple(info);
        const std::uint64_t arg = argument(info);
        switch (major) {
            case 0: return CborValue{arg};
            case 1:
                // An argument of INT64_MAX maps to INT64_MIN, the lowest value that fits; anything
                // larger is refused.
                if (arg > static_cast<std::uint64_t>(INT64_MAX)) throw CborError("CBOR negative integer out of range");
                return CborValue{static_cast<std::int64_t>(-1 - static_cast<std::int64_t>(arg))};
            case 2: return CborValue{Bytes(take(arg))};
            case 3: return CborValue{CborText{std::string(take(arg))}};
            case 4: {
                // Each element takes at least one byte, so a larger count cannot be genuine.
                // Testing this before reserve() stops a few bytes of input from requesting a huge
                // allocation. Maps need two bytes per pair, hence the halved limit there.
                if (arg > remaining()) throw CborError("CBOR array longer than its data");
                CborArray a;
                a.reserve(static_cast<std::size_t>(arg));
                for (std::uint64_t i = 0; i < arg; ++i) a.push_back(item(depth + 1));
                return CborValue{std::move(a)};
            }
            case 5: {
                if (arg > remaining() / 2) throw CborError("CBOR map longer than its data");
                CborMap m;
                m.reserve(static_cast<std::size_t>(arg));
                for (std::uint64_t i = 0; i < arg; ++i) {
                    // Separate statements fix the order, key first; as two arguments of one call,
                    // the reads could happen in either order. Duplicate keys are kept.
                    auto k = item(depth + 1);
                    auto val = item(depth + 1);
                    m.emplace_back(std::move(k), std::move(val));
                }
                return CborValue{std::move(m)};
            }
            case 6: {
                CborTagged t;
                t.tag = arg;
                t.value = std::make_shared<CborValue>(item(depth + 1));
                return CborValue{std::move(t)};
            }
        }
        throw CborError("CBOR major type not supported");
    }

    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return d_.size() - pos_; }

private:
    unsigned byte() {
        if (pos_ >= d_.size()) throw CborError("CBOR data ends early");
        return static_cast<unsigned char>(d_[pos_++]);
    }
    std::uint64_t be(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | byte();
        return v;
    }
    // Longer forms than necessary are accepted, so 18 05 reads as 5 just like 05. Info 28 to 31
    // throws.
    std::uint64_t argument(unsigned info) {
        if (info < 24) return info;
        switch (info) {
            case 24: return be(1);
            case 25: return be(2);
            case 26: return be(4);
            case 27: return be(8);
        }
        throw CborError("CBOR indefinite or reserved length not supported");
    }
    std::string_view take(std::uint64_t n) {
        // Compares against what is left rather than computing pos_ + n, which could wrap for a
        // huge n.
        if (n > remaining()) throw CborError("CBOR string longer than its data");
        auto s = d_.substr(pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return s;
    }
    CborValue simple(unsigned info) {
        if (info < 24) return CborValue{CborSimple{static_cast<std::uint8_t>(info)}};
        if (info == 24) return CborValue{CborSimple{static_cast<std::uint8_t>(be(1))}};
        if (info == 25) {
            const auto h = static_cast<std::uint32_t>(be(2));
            const int e = static_cast<int>((h >> 10) & 0x1f);
            const double m = h & 0x3ff;
            // Exponent 0 means zero or subnormal; 31 means infinity or NaN. Otherwise the implicit
            // 1024 is added: 0x3e00 has e = 15 and m = 512, so 1536 * 2^-10 = 1.5.
            double v = e == 0 ? std::ldexp(m, -24) : e == 31 ? (m == 0 ? INFINITY : NAN) : std::ldexp(m + 1024, e - 25);
            return CborValue{(h & 0x8000) ? -v : v};
        }
        if (info == 26) return CborValue{static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(be(4))))};
        if (info == 27) return CborValue{std::bit_cast<double>(be(8))};
        throw CborError("CBOR simple value not supported");
    }

    std::string_view d_;
    std::size_t pos_ = 0;
    int max_depth_;
};

// Being noreturn lets the accessors below end in this call without a return statement.
[[noreturn]] void mismatch(const char* what) { throw CborError(std::string("CBOR item is not ") + what); }

}  // namespace

CborValue cbor_decode(std::string_view data, int max_depth) {
    Reader r(data, max_depth);
    CborValue v = r.item(0);
    // The input must be exactly one item; leftover bytes are an error, and empty input already
    // fails in byte().
    if (r.pos() != data.size()) throw CborError("CBOR data has trailing bytes");
    return v;
}

std::uint64_t CborValue::as_uint() const {
    if (auto p = std::get_if<std::uint64_t>(&v)) return *p;
    mismatch("an unsigned integer");
}
std::int64_t CborValue::as_int() const {
    // The decoder stores non-negative integers as uint64 and negative ones as int64, so both
    // alternatives are tried.
    if (auto p = std::get_if<std::uint64_t>(&v)) {
        if (*p > static_cast<std::uint64_t>(INT64_MAX)) mismatch("a 64-bit integer");
        return static_cast<std::int64_t>(*p);
    }
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    mismatch("an integer");
}
// The reference points into this value and is valid only while it lives unchanged.
const Bytes& CborValue::as_bytes() const {
    if (auto p = std::get_if<Bytes>(&v)) return *p;
    mismatch("a byte string");
}
const std::string& CborValue::as_text() const {
    if (auto p = std::get_if<CborText>(&v)) return p->value;
    mismatch("a text string");
}
const CborArray& CborValue::as_array() const {
    if (auto p = std::get_if<CborArray>(&v)) return *p;
    mismatch("an array");
}
const CborTagged& CborValue::as_tagged() const {
    if (auto p = std::get_if<CborTagged>(&v)) return *p;
    mismatch("a tagged item");
}

// A linear search in which the first of several duplicate keys wins. Null means either that the
// key is absent or that this is not a map; a byte-string key with the same characters does not
// match.
const CborValue* CborValue::get(std::string_view key) const {
    const auto* m = std::get_if<CborMap>(&v);
    if (!m) return nullptr;
    for (const auto& [k, val] : *m)
        if (auto t = std::get_if<CborText>(&k.v); t && t->value == key) return &val;
    return nullptr;
}

const CborValue* CborValue::get(std::int64_t key) const {
    const auto* m = std::get_if<CborMap>(&v);
    if (!m) return nullptr;
    for (const auto& [k, val] : *m) {
        // Without the key >= 0 test, a lookup of -1 would convert to 2^64 - 1 and match that
        // unsigned key.
        if (auto u = std::get_if<std::uint64_t>(&k.v); u && key >= 0 && *u == static_cast<std::uint64_t>(key)) return &val;
        if (auto n = std::get_if<std::int64_t>(&k.v); n && *n == key) return &val;
    }
    return nullptr;
}

}  // namespace kestrin::c2pa
