// SHA-256 against the FIPS 180-2 test vectors, whole and piece by piece.

#include <gtest/gtest.h>

#include <string>

#include "base/encoding.hpp"
#include "base/sha256.hpp"

namespace kestrin {
namespace {

// Checks SHA-256 against known digests, through the one-call functions and through the incremental
// hash object. `hex` brings raw digests into the form used in `kVectors`, so each path is compared
// with the same text. The second test picks vectors by index, entry 0 for the empty message and
// entry 1 for "abc", so these two must keep their places.
std::string hex(const Sha256Digest& d) { return hex_encode(d.data(), d.size()); }

struct Vector {
    std::string message;
    const char* digest;
};

// The 56-byte message leaves no room for the 9 bytes of least padding in a 64-byte block, so it
// takes a second block.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, OneCallAndPieceByPieceGiveTheStandardDigests) {
    for (const auto& v : kVectors) {
        const std::string label = v.message.substr(0, 8) + "... (" + std::to_string(v.message.size()) + " bytes)";
        EXPECT_EQ(sha256_hex(v.message), v.digest) << label;
        EXPECT_EQ(hex(sha256_digest(v.message)), v.digest) << label;

        // Uneven pieces, some empty, through both update overloads.
        Sha256 h;
        std::size_t at = 0;
        // Piece sizes run 0, 3, 24, 171, 1200, 205: even ones go in as text, odd ones as a span.
        // `substr` shortens the last piece, so `at` ends exactly at the message size.
        for (std::size_t piece = 0; at < v.message.size(); piece = (piece * 7 + 3) % 4099) {
            const std::string_view part = std::string_view(v.message).substr(at, piece);
            if (piece % 2 == 0) h.update(part);
            else h.update(std::span(reinterpret_cast<const unsigned char*>(part.data()), part.size()));
            at += part.size();
        }
        // `digest` comes first because it leaves the hash open for `finish`.
        EXPECT_EQ(hex(h.digest()), v.digest) << label;
        EXPECT_EQ(hex(h.finish()), v.digest) << label;
    }
}

TEST(Sha256, DigestLeavesTheHashOpenAndResetStartsAgain) {
    Sha256 h;
    h.update("ab");
    const Sha256Digest partial = h.digest();
    EXPECT_EQ(hex(partial), sha256_hex("ab"));
    h.update("c");
    EXPECT_EQ(hex(h.digest()), kVectors[1].digest);
    EXPECT_EQ(hex(h.finish()), kVectors[1].digest);

    // Finishing straight after the reset must give the empty message's digest, which proves that
    // nothing of "abc" is left.
    h.reset();
    EXPECT_EQ(hex(h.finish()), kVectors[0].digest);
    h.reset();
    h.update("abc");
    EXPECT_EQ(hex(h.finish()), kVectors[1].digest);
}

}  // namespace
}  // namespace kestrin
