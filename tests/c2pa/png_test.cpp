// PNG files with damaged chunks and with stores in and out of place.

#include <gtest/gtest.h>
#include <zlib.h>

#include "c2pa/format_fixture.hpp"

namespace kestrin::test {
namespace {

const std::string kPng = "image/png";
const Bytes kSignature("\x89PNG\r\n\x1a\n", 8);

// The length counts the data alone, while the CRC covers type and data but not the length. An
// empty chunk therefore takes 12 bytes.
Bytes chunk(std::string_view type, std::string_view data) {
    const Bytes typed = Bytes(type) + Bytes(data);
    const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.data()), typed.size());
    return be(data.size(), 4) + typed + be(crc, 4);
}
// A chunk whose length field says `length`, followed by `data`.
Bytes chunk_claiming(std::uint64_t length, std::string_view type, std::string_view data) {
    // The CRC is written as zero whatever the data, so cases built on this expect the length to be
    // refused, not the checksum.
    return be(length, 4) + Bytes(type) + Bytes(data) + be(0, 4);
}
// One pixel by one, eight bits deep, greyscale. The last five bytes need an explicit count because
// they contain zeros. The whole chunk is 25 bytes.
const Bytes kIhdr = chunk("IHDR", be(1, 4) + be(1, 4) + Bytes("\x08\0\0\0\0", 5));
const Bytes kIdat = chunk("IDAT", unhex("78 9c 63 60 00 00 00 02 00 01"));
const Bytes kIend = chunk("IEND", "");

Bytes png(const std::vector<Bytes>& chunks) {
    Bytes out = kSignature;
    for (const auto& c : chunks) out += c;
    return out;
}

class Png : public FormatFixture {};

TEST_F(Png, DamagedFilesAreRefused) {
    const Bytes store = fake_store("store");
    // Several cases sit right at a limit. Signature and IHDR make 33 bytes, and the short file has
    // 32. The cut IDAT keeps 11 bytes, one fewer than the smallest chunk, so it is reported as cut
    // short before its length matters. Behind the oversized store lie 16 bytes, its CRC and IEND,
    // so claiming 20 more runs past the end. PNG lengths stop at 2^31 - 1, hence the refusal of
    // 2^31.
    const std::vector<Refused> cases{
        {"not the signature", "\x89PNG\r\n\x1a\r" + png({kIhdr, kIend}).substr(8), "not a PNG file"},
        {"shorter than a signature and IHDR", png({kIhdr}).substr(0, 32), "not a PNG file"},
        {"first chunk not IHDR", png({kIdat, kIhdr, kIend}), "PNG does not start with IHDR"},
        {"store before IHDR", png({chunk("caBX", store), kIhdr, kIend}), "PNG does not start with IHDR"},
        {"chunk header cut short", png({kIhdr, kIdat.substr(0, 11)}), "PNG chunk cut short"},
        {"chunk longer than the file", png({kIhdr, chunk_claiming(1000, "IDAT", "abc"), kIend}),
         "PNG chunk length out of range"},
        {"store longer than the file", png({kIhdr, chunk_claiming(store.size() + 20, "caBX", store), kIend}),
         "PNG chunk length out of range"},
        {"length of 2^31", png({kIhdr, chunk_claiming(0x80000000, "IDAT", ""), kIend}), "PNG chunk length out of range"},
        {"length of 2^32 - 1", png({kIhdr, chunk_claiming(0xffffffff, "caBX", ""), kIend}),
         "PNG chunk length out of range"},
        {"no IEND", png({kIhdr, kIdat}), "PNG ends without IEND"},
    };
    expect_refused(kPng, cases);
}

TEST_F(Png, StoresInAndOutOfPlace) {
    const Bytes one = fake_store("one"), two = fake_store("two");
    // The new store's data begins at 8 + 25 + 8 = 41, past the length and type of its own chunk.
    // It goes straight after IHDR wherever the old store was.
    const std::size_t after_ihdr = kSignature.size() + kIhdr.size() + 8;
    // Whole chunks are listed as gone, so a header or CRC left behind would show. An empty caBX
    // chunk still counts as a store with no bytes, unlike the case after IEND, which names no
    // store.
    const std::vector<Tolerated> cases{
        {.label = "a store after the image data", .file = png({kIhdr, kIdat, chunk("caBX", one), kIend}),
         .store = one, .new_store_at = after_ihdr, .gone = {chunk("caBX", one)}},
        {.label = "two stores: the first is read, both go",
         .file = png({kIhdr, chunk("caBX", one), kIdat, chunk("caBX", two), kIend}), .store = one,
         .new_store_at = after_ihdr, .gone = {chunk("caBX", one), chunk("caBX", two)}},
        {.label = "an empty store", .file = png({kIhdr, chunk("caBX", ""), kIdat, kIend}), .store = Bytes(),
         .new_store_at = after_ihdr, .gone = {chunk("caBX", "")}},
        {.label = "a store after IEND is not read", .file = png({kIhdr, kIdat, kIend, chunk("caBX", one)}),
         .new_store_at = after_ihdr, .kept = {chunk("caBX", one)}},
    };
    expect_tolerated(kPng, cases);
}

}  // namespace
}  // namespace kestrin::test
