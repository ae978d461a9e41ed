// The CBOR writer and reader against the encoded examples of RFC 8949 Appendix A, and the
// reader's refusals of damaged data.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "c2pa/cbor.hpp"
#include "c2pa/format_fixture.hpp"

namespace kestrin::test {
namespace {

using c2pa::cbor_decode;
using c2pa::CborError;
using c2pa::CborValue;
using c2pa::CborWriter;

// Diagnostic notation of a decoded item (floats left out).
std::string diag(const CborValue& v) {
    // Tries the possible types of the value one after another; `get_if` gives null for those it
    // does not hold. Arrays, maps and tags call `diag` again for their contents, so c11a514b67b0
    // becomes "1(1363896240)".
    if (auto u = std::get_if<std::uint64_t>(&v.v)) return std::to_string(*u);
    if (auto n = std::get_if<std::int64_t>(&v.v)) return std::to_string(*n);
    // Byte strings print as hex and text in quotes, so a mix-up of the two kinds shows in the
    // result. Text is not escaped.
    if (auto b = std::get_if<Bytes>(&v.v)) return "h'" + hex(*b) + "'";
    if (auto t = std::get_if<c2pa::CborText>(&v.v)) return "\"" + t->value + "\"";
    if (auto a = std::get_if<c2pa::CborArray>(&v.v)) {
        std::string out = "[";
        for (std::size_t i = 0; i < a->size(); ++i) out += (i ? ", " : "") + diag((*a)[i]);
        return out + "]";
    }
    if (auto m = std::get_if<c2pa::CborMap>(&v.v)) {
        std::string out = "{";
        // Pairs are printed in the order they are stored, so a comparison also covers the order of
        // the keys.
        for (std::size_t i = 0; i < m->size(); ++i)
            out += (i ? ", " : "") + diag((*m)[i].first) + ": " + diag((*m)[i].second);
        return out + "}";
    }
    if (auto t = std::get_if<c2pa::CborTagged>(&v.v)) return std::to_string(t->tag) + "(" + diag(*t->value) + ")";
    if (auto s = std::get_if<c2pa::CborSimple>(&v.v)) {
        // Four simple values have names; another, such as f0, prints as "simple(16)".
        switch (s->value) {
            case 20: return "false";
            case 21: return "true";
            case 22: return "null";
            case 23: return "undefined";
        }
        return "simple(" + std::to_string(s->value) + ")";
    }
    // Reached for floats, whose values are compared as numbers in the tests instead.
    return "(float)";
}

// Runs the calls on a fresh writer and gives its whole output as hex. Chained calls simply follow
// one another, so false, true, null gives "f4f5f6".
std::string written(const std::function<void(CborWriter&)>& write) {
    CborWriter w;
    write(w);
    return hex(w.data());
}

// Gives the refusal's message or, if the data was accepted after all, what it decoded to, so that
// a failed comparison shows the wrong reading. An exception of another type is not caught and
// fails the test.
std::string decode_error(const Bytes& data) {
    try {
        const CborValue v = cbor_decode(data);
        return "(decoded: " + diag(v) + ")";
    } catch (const CborError& e) {
        return e.what();
    }
}

// The integers lie on both sides of each change of width: 23 still fits in the first byte, 24
// needs one more and becomes 1818, and 1000 takes two, 1903e8. A negative n is stored as -1 - n,
// so -100 is written as 99, 3863, and the smallest 64-bit integer as 2^63 - 1, which avoids a
// negation that would overflow.
TEST(Cbor, ItemsAreWrittenInTheirShortestForm) {
    using W = CborWriter&;
    // A float goes into the narrowest width that holds it exactly. 65504 is the largest finite
    // half; 100000 is beyond that but exact as a single; 1.1 is exact in neither and stays a
    // double. Half-precision subnormals are multiples of 2^-24, so 2^-20 is written as 16 of them,
    // f90010, while 1.5 * 2^-24 lies between two and needs a single.
    const std::vector<std::pair<std::string, std::function<void(CborWriter&)>>> cases{
        {"00", [](W w) { w.uint(0); }},
        {"17", [](W w) { w.uint(23); }},
        {"1818", [](W w) { w.uint(24); }},
        {"1864", [](W w) { w.uint(100); }},
        {"1903e8", [](W w) { w.uint(1000); }},
        {"1a000f4240", [](W w) { w.uint(1000000); }},
        {"1b000000e8d4a51000", [](W w) { w.uint(1000000000000); }},
        {"1bffffffffffffffff", [](W w) { w.uint(std::numeric_limits<std::uint64_t>::max()); }},
        {"20", [](W w) { w.integer(-1); }},
        {"29", [](W w) { w.integer(-10); }},
        {"3863", [](W w) { w.integer(-100); }},
        {"3903e7", [](W w) { w.integer(-1000); }},
        {"3b7fffffffffffffff", [](W w) { w.integer(std::numeric_limits<std::int64_t>::min()); }},
        {"1b7fffffffffffffff", [](W w) { w.integer(std::numeric_limits<std::int64_t>::max()); }},
        {"f4f5f6", [](W w) { w.boolean(false).boolean(true).null(); }},
        {"40", [](W w) { w.bytes(""); }},
        {"4401020304", [](W w) { w.bytes(unhex("01020304")); }},
        {"60", [](W w) { w.text(""); }},
        {"6449455446", [](W w) { w.text("IETF"); }},
        {"62c3bc", [](W w) { w.text("\xc3\xbc"); }},
        {"8301820203820405", [](W w) { w.array(3).uint(1).array(2).uint(2).uint(3).array(2).uint(4).uint(5); }},
        {"98190102030405060708090a0b0c0d0e0f101112131415161718181819",
         [](W w) {
             // The count of 25 no longer fits in the first byte, which gives the head 9819. The
             // last two numbers take two bytes each for the same reason, 1818 and 1819.
             w.array(25);
             for (std::uint64_t i = 1; i <= 25; ++i) w.uint(i);
         }},
        {"a26161016162820203", [](W w) { w.map(2).text("a").uint(1).text("b").array(2).uint(2).uint(3); }},
        {"c074323031332d30332d32315432303a30343a30305a", [](W w) { w.tag(0).text("2013-03-21T20:04:00Z"); }},
        {"d818456449455446", [](W w) { w.tag(24).bytes(unhex("6449455446")); }},
        // Floats: half precision when it holds the value, then single, then double.
        {"f90000", [](W w) { w.floating(0.0); }},
        {"f98000", [](W w) { w.floating(-0.0); }},
        {"f93c00", [](W w) { w.floating(1.0); }},
        {"fb3ff199999999999a", [](W w) { w.floating(1.1); }},
        {"f93e00", [](W w) { w.floating(1.5); }},
        {"f97bff", [](W w) { w.floating(65504.0); }},
        {"fa47c35000", [](W w) { w.floating(100000.0); }},
        {"fa7f7fffff", [](W w) { w.floating(3.4028234663852886e+38); }},
        {"fb7e37e43c8800759c", [](W w) { w.floating(1.0e+300); }},
        {"f90001", [](W w) { w.floating(5.960464477539063e-8); }},
        {"f90400", [](W w) { w.floating(0.00006103515625); }},
        {"f9c400", [](W w) { w.floating(-4.0); }},
        {"fbc010666666666666", [](W w) { w.floating(-4.1); }},
        {"f97c00", [](W w) { w.floating(INFINITY); }},
        {"f9fc00", [](W w) { w.floating(-INFINITY); }},
        {"f97e00", [](W w) { w.floating(NAN); }},
        // The half-precision subnormal 2^-20, and 2^-25 just below the smallest one.
        {"f90010", [](W w) { w.floating(std::ldexp(1.0, -20)); }},
        {"fa33000000", [](W w) { w.floating(std::ldexp(1.0, -25)); }},
        {"fa33c00000", [](W w) { w.floating(std::ldexp(1.5, -24)); }},
    };
    for (const auto& [expected, write] : cases) EXPECT_EQ(written(write), expected);
}

TEST(Cbor, JsonKeepsItsKeyOrderAndItsIntegers) {
    // "b" stands before "a" on purpose, as a sorting writer would swap them. The last number is
    // 2^64 - 1, which fits no signed 64-bit integer and must come out as an unsigned one, not as a
    // float.
    const Json v = Json::parse(R"({"b":1,"a":[-1,1.5,"x",true,null,18446744073709551615]})");
    EXPECT_EQ(written([&](CborWriter& w) { w.json(v); }),
              "a2616201616186"
              "20f93e006178f5f61bffffffffffffffff");
}

TEST(Cbor, ItemsAreReadBack) {
    // Lengths count bytes, not characters: 63e6b0b4 is a single character of three bytes. Simple
    // values up to 23 sit in the first byte, as in f0 for 16, and larger ones follow in a byte of
    // their own, as in f8ff for 255.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"00", "0"},
        {"17", "23"},
        {"1818", "24"},
        {"1903e8", "1000"},
        {"1a000f4240", "1000000"},
        {"1b000000e8d4a51000", "1000000000000"},
        {"1bffffffffffffffff", "18446744073709551615"},
        // Arguments wider than they need to be are read all the same.
        {"1b0000000000000001", "1"},
        {"20", "-1"},
        {"3863", "-100"},
        {"3903e7", "-1000"},
        {"3b7fffffffffffffff", "-9223372036854775808"},
        {"f4", "false"},
        {"f5", "true"},
        {"f6", "null"},
        {"f7", "undefined"},
        {"f0", "simple(16)"},
        {"f8ff", "simple(255)"},
        {"c074323031332d30332d32315432303a30343a30305a", "0(\"2013-03-21T20:04:00Z\")"},
        {"c11a514b67b0", "1(1363896240)"},
        {"d74401020304", "23(h'01020304')"},
        {"d82076687474703a2f2f7777772e6578616d706c652e636f6d", "32(\"http://www.example.com\")"},
        {"40", "h''"},
        {"4401020304", "h'01020304'"},
        {"60", "\"\""},
        {"6449455446", "\"IETF\""},
        {"63e6b0b4", "\"\xe6\xb0\xb4\""},
        {"80", "[]"},
        {"8301820203820405", "[1, [2, 3], [4, 5]]"},
        {"98190102030405060708090a0b0c0d0e0f101112131415161718181819",
         "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25]"},
        {"a0", "{}"},
        {"a201020304", "{1: 2, 3: 4}"},
        {"a26161016162820203", "{\"a\": 1, \"b\": [2, 3]}"},
        {"826161a161626163", "[\"a\", {\"b\": \"c\"}]"},
        {"a56161614161626142616361436164614461656145",
         "{\"a\": \"A\", \"b\": \"B\", \"c\": \"C\", \"d\": \"D\", \"e\": \"E\"}"},
    };
    for (const auto& [encoded, expected] : cases) {
        SCOPED_TRACE(encoded);
        try {
            EXPECT_EQ(diag(cbor_decode(unhex(encoded))), expected);
        } catch (const CborError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Halves, singles and doubles are all read into a double. Widening loses nothing, so the
    // values can be compared exactly.
    const std::vector<std::pair<std::string, double>> floats{
        {"f90000", 0.0},
        {"f93c00", 1.0},
        {"f97bff", 65504.0},
        {"f90001", 5.960464477539063e-8},
        {"f90400", 6.103515625e-05},
        {"f9c400", -4.0},
        {"fa47c35000", 100000.0},
        {"fa7f7fffff", 3.4028234663852886e+38},
        {"fb3ff199999999999a", 1.1},
        {"fb7e37e43c8800759c", 1.0e+300},
        {"f97c00", INFINITY},
        {"f9fc00", -INFINITY},
    };
    for (const auto& [encoded, expected] : floats) {
        const CborValue v = cbor_decode(unhex(encoded));
        const double* d = std::get_if<double>(&v.v);
        // Stops the test here, because the next line follows the pointer.
        ASSERT_NE(d, nullptr) << encoded;
        EXPECT_EQ(*d, expected) << encoded;
    }
    // NaN is unequal even to itself, so it cannot go into the table above and is checked with
    // `isnan`, once in each width.
    for (const char* nan : {"f97e00", "fa7fc00000", "fb7ff8000000000000"}) {
        const CborValue v = cbor_decode(unhex(nan));
        ASSERT_TRUE(std::holds_alternative<double>(v.v)) << nan;
        EXPECT_TRUE(std::isnan(std::get<double>(v.v))) << nan;
    }
}

TEST(Cbor, DamagedDataIsRefused) {
    // 81 is an array of one item and c1 is a tag, so each repeat adds one level. Arrays and tags
    // count alike towards the depth: 65 levels of either are refused.
    std::string nested_64, nested_65, tagged_65;
    for (int i = 0; i < 64; ++i) nested_64 += "81";
    nested_65 = nested_64 + "81";
    for (int i = 0; i < 65; ++i) tagged_65 += "c1";
    // Counts are checked against the bytes left before items are read. In 830102 three items
    // cannot fit in two bytes, so the array itself is refused. In 828100 two items could fit in
    // two bytes, but the first one, [0], uses up both and the second finds the data at its end. A
    // map needs two bytes for each pair, so a101 is one short. 3b8000000000000000 would be -1 -
    // 2^63, just below the signed 64-bit range.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "CBOR data ends early"},
        {"18", "CBOR data ends early"},
        {"1901", "CBOR data ends early"},
        {"1b00000000", "CBOR data ends early"},
        {"d8", "CBOR data ends early"},
        {"c0", "CBOR data ends early"},
        {"f8", "CBOR data ends early"},
        {"f93c", "CBOR data ends early"},
        {"fa000000", "CBOR data ends early"},
        {"828100", "CBOR data ends early"},
        {"830102", "CBOR array longer than its data"},
        {"1c", "CBOR indefinite or reserved length not supported"},
        {"5f4100ff", "CBOR indefinite or reserved length not supported"},
        {"9fff", "CBOR indefinite or reserved length not supported"},
        {"bfff", "CBOR indefinite or reserved length not supported"},
        {"ff", "CBOR simple value not supported"},
        {"fc", "CBOR simple value not supported"},
        {"4401020304"
         "05",
         "CBOR data has trailing bytes"},
        {"440102", "CBOR string longer than its data"},
        {"5bffffffffffffffff00", "CBOR string longer than its data"},
        {"7a7fffffff61", "CBOR string longer than its data"},
        {"9bffffffffffffffff", "CBOR array longer than its data"},
        {"9a0001000000", "CBOR array longer than its data"},
        {"bbffffffffffffffff", "CBOR map longer than its data"},
        {"a101", "CBOR map longer than its data"},
        {"3bffffffffffffffff", "CBOR negative integer out of range"},
        {"3b8000000000000000", "CBOR negative integer out of range"},
        {nested_65 + "00", "CBOR nesting too deep"},
        {tagged_65 + "00", "CBOR nesting too deep"},
    };
    for (const auto& [encoded, error] : cases) EXPECT_EQ(decode_error(unhex(encoded)), error) << encoded;
    // With 64 levels the data is still accepted, which puts the limit exactly between 64 and 65.
    // `rfind` with position 0 matches at the very start or not at all, so the long tail need not
    // be spelled out.
    EXPECT_EQ(decode_error(unhex(nested_64 + "00")).rfind("(decoded: [[", 0), 0u);
}

TEST(Cbor, AccessorsAndLookups) {
    // Keys -1 and 1 must stay apart, and so must the integer 1 and the text "1": looking up "1"
    // below finds nothing although 1 is there.
    const CborValue m = cbor_decode(unhex("a3 20 61 6e 01 61 70 61 6b 61 76"));  // {-1: "n", 1: "p", "k": "v"}
    ASSERT_NE(m.get(-1), nullptr);
    EXPECT_EQ(m.get(-1)->as_text(), "n");
    ASSERT_NE(m.get(1), nullptr);
    EXPECT_EQ(m.get(1)->as_text(), "p");
    ASSERT_NE(m.get("k"), nullptr);
    EXPECT_EQ(m.get("k")->as_text(), "v");
    EXPECT_EQ(m.get(2), nullptr);
    EXPECT_EQ(m.get("1"), nullptr);
    // A lookup in something other than a map, here an array, gives null and does not throw.
    EXPECT_EQ(cbor_decode(unhex("8101")).get(0), nullptr);

    EXPECT_EQ(cbor_decode(unhex("20")).as_int(), -1);
    EXPECT_EQ(cbor_decode(unhex("1b7fffffffffffffff")).as_int(), std::numeric_limits<std::int64_t>::max());
    // 2^63 is one more than `as_int` can return, so it throws and does not wrap to a negative
    // number. In the same way `as_uint` refuses -1.
    EXPECT_THROW(cbor_decode(unhex("1b8000000000000000")).as_int(), CborError);
    EXPECT_THROW(cbor_decode(unhex("20")).as_uint(), CborError);
    // 6161 and 4161 hold the same letter "a", once as text and once as bytes; the accessors do not
    // convert one into the other.
    EXPECT_THROW(cbor_decode(unhex("6161")).as_bytes(), CborError);
    EXPECT_THROW(cbor_decode(unhex("4161")).as_text(), CborError);
    EXPECT_THROW(cbor_decode(unhex("a0")).as_array(), CborError);
    EXPECT_THROW(cbor_decode(unhex("80")).as_tagged(), CborError);
}

}  // namespace
}  // namespace kestrin::test
