// JPEG files with damaged segments and with stores in and out of place.

#include <gtest/gtest.h>

#include "c2pa/format_fixture.hpp"

namespace kestrin::test {
namespace {

const std::string kJpeg = "image/jpeg";

// The length field counts its own two bytes and the body, but not the marker: the 65-byte body of
// kDqt gives 67. A body may hold at most 65533 bytes, since be() would drop the higher bits of a
// larger length.
Bytes segment(unsigned char marker, std::string_view body) {
    return Bytes{'\xFF', static_cast<char>(marker)} + be(body.size() + 2, 2) + Bytes(body);
}
const Bytes kSoi = "\xFF\xD8";
// The explicit length of 14 is needed because the body holds NUL bytes, at which a plain literal
// would end. The whole segment takes 18 bytes.
const Bytes kApp0 = segment(0xE0, Bytes("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
const Bytes kDqt = segment(0xDB, Bytes(65, '\x01'));
// Start of scan, entropy-coded data (a stuffed FF included) and the end of the image.
const Bytes kScan = segment(0xDA, unhex("01 01 00 00 3f 00")) + unhex("12 34 ff 00 56") + "\xFF\xD9";

// An APP11 segment of box instance `en`, sequence number `z`.
Bytes app11(std::uint16_t en, std::uint32_t z, std::string_view data) {
    // Puts 12 bytes before the data: marker 2, length 2, "JP" 2, instance 2, sequence number 4.
    // The expected store offsets below count on this.
    return segment(0xEB, "JP" + be(en, 2) + be(z, 4) + Bytes(data));
}
Bytes jpeg(const std::vector<Bytes>& segments, const Bytes& tail = kScan) {
    Bytes out = kSoi;
    for (const auto& s : segments) out += s;
    return out + tail;
}

class Jpeg : public FormatFixture {};

TEST_F(Jpeg, DamagedFilesAreRefused) {
    const Bytes store = fake_store("store");
    Bytes lying_store = store;
    // The store is 51 bytes long and now claims 52, while the segment around it stays correct, so
    // the fault lies in the box size alone.
    lying_store.replace(0, 4, be(store.size() + 1, 4));
    Bytes overflowing_store = store;
    overflowing_store.replace(0, 4, be(0xffffffff, 4));
    // A segment length of 0 or 1 is out of range because the length includes its own two bytes. In
    // the last case the box claims 51 bytes and its one segment carries 40.
    const std::vector<Refused> cases{
        {"no start of image", "\xFF\xD9\xFF\xD9", "not a JPEG file"},
        {"three bytes", "\xFF\xD8\xFF", "not a JPEG file"},
        {"ends after its first segment", kSoi + kApp0, "JPEG ends before its image data"},
        {"ends in fill bytes", kSoi + "\xFF\xFF\xFF", "JPEG ends before its image data"},
        {"no marker where one must be", kSoi + unhex("00 10") + kScan, "JPEG marker expected at offset 2"},
        {"segment length cut short", kSoi + Bytes("\xFF\xE0\x00", 3), "JPEG segment cut short"},
        {"segment longer than the file", kSoi + "\xFF\xE0\xFF\xFF" + Bytes(10, 'x'), "JPEG segment length out of range"},
        {"segment length zero", jpeg({"\xFF\xE0" + be(0, 2)}), "JPEG segment length out of range"},
        {"segment length one", jpeg({"\xFF\xE0" + be(1, 2)}), "JPEG segment length out of range"},
        {"store segment longer than the file", kSoi + app11(1, 1, store).substr(0, 30), "JPEG segment length out of range"},
        {"store longer than its segments", jpeg({kApp0, app11(1, 1, lying_store)}), "manifest store in the JPEG is cut short"},
        {"store claiming 4 GiB", jpeg({kApp0, app11(1, 1, overflowing_store)}), "manifest store in the JPEG is cut short"},
        {"store whose second segment is missing", jpeg({kApp0, app11(1, 1, store.substr(0, 40))}),
         "manifest store in the JPEG is cut short"},
    };
    expect_refused(kJpeg, cases);
}

TEST_F(Jpeg, StoresInAndOutOfPlace) {
    const Bytes one = fake_store("one"), two = fake_store("two");
    // Built like a store and with a type of the same 16 bytes in length, so the type's value is
    // what tells it apart.
    const Bytes other = fake_store("not a store", "abcd" + Bytes(12, '\x01'));
    // A store split over three segments that the file holds out of sequence order.
    const Bytes split = fake_store(Bytes(100, 's'));
    // Continuation segments repeat the 8-byte box header, which the reader must drop when joining.
    // The 146 bytes are split as 50, 40 and 56, and the vector holds them in sequence order 1, 3,
    // 2.
    const Bytes head = split.substr(0, 8);
    const std::vector<Bytes> parts{app11(5, 1, split.substr(0, 50)), app11(5, 3, head + split.substr(90)),
                                   app11(5, 2, head + split.substr(50, 40))};
    Bytes open = fake_store("open");
    // A size of 0 means the box runs to the end of its data. The scan is expected to return it
    // with the zero still in place.
    open.replace(0, 4, be(0, 4));
    // 2 + 18 + 12 = 32: the new store's bytes follow the start of image, APP0 and the new
    // segment's own 12 bytes.
    const std::size_t after_app0 = kSoi.size() + kApp0.size() + 12;
    // A case without .store expects the scan to find none. When the old store comes before APP0,
    // the new one still lands at 32, because the old segment is left out and APP0 moves up. With
    // no leading APP0 the offset is 2 + 12 = 14, ahead of the DQT segment.
    const std::vector<Tolerated> cases{
        {.label = "a store after the leading segments", .file = jpeg({kApp0, kDqt, app11(1, 1, one)}), .store = one,
         .new_store_at = after_app0, .gone = {one}},
        {.label = "a store before the first segment", .file = jpeg({app11(1, 1, one), kApp0}), .store = one,
         .new_store_at = after_app0, .gone = {one}},
        {.label = "two stores: the first is read, both go", .file = jpeg({kApp0, app11(1, 1, one), app11(2, 1, two)}),
         .store = one, .new_store_at = after_app0, .gone = {one, two}},
        {.label = "split over segments out of order", .file = jpeg({kApp0, parts[0], parts[1], parts[2]}),
         .store = split, .new_store_at = after_app0, .gone = parts},
        {.label = "a store of size 0, running to its end", .file = jpeg({kApp0, app11(1, 1, open)}), .store = open,
         .new_store_at = after_app0, .gone = {open}},
        {.label = "other JUMBF data is not a store", .file = jpeg({kApp0, app11(1, 1, other)}),
         .new_store_at = after_app0, .kept = {other}},
        {.label = "a store after the start of scan is image data",
         .file = kSoi + kApp0 + segment(0xDA, unhex("01 01 00 00 3f 00")) + app11(1, 1, one) + "\xFF\xD9",
         .new_store_at = after_app0, .kept = {one}},
        {.label = "no leading APP0 or APP1", .file = jpeg({kDqt}), .new_store_at = kSoi.size() + 12},
    };
    expect_tolerated(kJpeg, cases);
}

}  // namespace
}  // namespace kestrin::test
