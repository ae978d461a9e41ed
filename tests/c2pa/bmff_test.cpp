// MP4 files with damaged boxes and with stores in and out of place.

#include <gtest/gtest.h>

#include "c2pa/format_fixture.hpp"

namespace kestrin::test {
namespace {

// Builds small MP4 files box by box and checks how they are read and copied: damaged ones are
// refused with a given message, stores are found, replaced or left alone, and chunk offsets move
// with their media. The helpers make boxes from the inside out, and the tests join them behind
// `kFtyp`. Expected positions are worked out from the same helpers and from `kStoreBoxHead`, so a
// change to the layout of the store box has to be made in both places.
const std::string kMp4 = "video/mp4";
const Bytes kFtyp = box("ftyp", "isom" + be(0x200, 4) + "isomiso2mp41");
const Bytes kMedia = "media samples of the only chunk";
const Bytes kMdat = box("mdat", kMedia);

// Wraps from the last name to the first, so the first name ends up outermost: {"moov", "trak"}
// gives a moov holding a trak holding `inner`. With no names, `inner` comes back unchanged.
Bytes nest(const std::vector<std::string>& types, const Bytes& inner) {
    Bytes b = inner;
    for (auto it = types.rbegin(); it != types.rend(); ++it) b = box(*it, b);
    return b;
}
// A 32-bit chunk offset table, the way moov holds it.
Bytes moov(const std::vector<std::uint32_t>& offsets) {
    // Four zero bytes of version and flags, then the count, then four bytes for each offset. The
    // size depends on the number of offsets and not on their values.
    Bytes stco = be(0, 4) + be(offsets.size(), 4);
    for (auto o : offsets) stco += be(o, 4);
    return nest({"moov", "trak", "mdia", "minf", "stbl"}, box("stco", stco));
}
// The box of a manifest store: the store's UUID, version and flags, purpose, offset, the store.
Bytes store_box_body(std::string_view store, std::string_view purpose) {
    return unhex("d8fec3d6 1b0e 483c 9297 5828877ec481") + be(0, 4) + Bytes(purpose) + be(0, 8) + Bytes(store);
}
// The explicit length 9 keeps the null that ends the purpose; built from the literal alone, the
// view would stop after the 8 letters.
Bytes store_box(std::string_view store, std::string_view purpose = std::string_view("manifest\0", 9)) {
    return box("uuid", store_box_body(store, purpose));
}
// Bytes ahead of the store: box header, UUID, version and flags, purpose with its null, and
// offset, 45 in total. It holds for a box with a 32-bit size.
constexpr std::size_t kStoreBoxHead = 8 + 16 + 4 + 9 + 8;
// The box with its size field at `at` replaced.
Bytes resized(Bytes b, std::size_t at, const Bytes& size) { return b.replace(at, size.size(), size); }

class Bmff : public FormatFixture {};

TEST_F(Bmff, DamagedFilesAreRefused) {
    const Bytes mdat_64 = large_box("mdat", kMedia);
    // The count says two offsets, but the table has the four bytes of one.
    const Bytes stbl = nest({"trak", "mdia", "minf", "stbl"}, box("stco", be(0, 4) + be(2, 4) + be(1, 4)));
    std::vector<std::string> deep(11, "trak");
    deep[0] = "moov";
    // The wrong sizes sit right beside the limits: 7 is one less than the plain 8-byte header, 15
    // one less than the 16-byte header with a 64-bit size, and `kMdat.size() + 1` runs one byte
    // past the file. In a 64-bit box the real size starts at byte 8, which is why `resized` writes
    // there.
    const std::vector<Refused> cases{
        {"empty", "", "not an MP4 file"},
        {"not starting with ftyp", kMdat + kFtyp, "does not start with ftyp"},
        {"header cut short", kFtyp + kMdat.substr(0, 7), "MP4 box header cut short"},
        {"64-bit header cut short", kFtyp + mdat_64.substr(0, 12), "MP4 box header cut short"},
        {"box longer than the file", kFtyp + resized(kMdat, 0, be(kMdat.size() + 1, 4)), "MP4 box size out of range"},
        {"box size below its header", kFtyp + resized(kMdat, 0, be(7, 4)), "MP4 box size out of range"},
        {"64-bit size zero", kFtyp + resized(mdat_64, 8, be(0, 8)), "MP4 box size out of range"},
        {"64-bit size below its header", kFtyp + resized(mdat_64, 8, be(15, 8)), "MP4 box size out of range"},
        {"64-bit size of 2^64 - 1", kFtyp + resized(mdat_64, 8, be(~0ULL, 8)), "MP4 box size out of range"},
        {"store box longer than the file", kFtyp + resized(store_box(fake_store("s")), 0, be(0xffffffff, 4)),
         "MP4 box size out of range"},
        {"box longer than its parent", kFtyp + box("moov", resized(nest({"trak"}, kMdat), 0, be(100, 4))),
         "MP4 box size out of range"},
        {"chunk offsets past their table", kFtyp + box("moov", stbl) + kMdat, "chunk offset table size out of range"},
        {"2^32 - 1 64-bit chunk offsets", kFtyp + nest({"moov", "trak"}, box("co64", be(0, 4) + be(0xffffffff, 4))) + kMdat,
         "chunk offset table size out of range"},
        {"chunk offset table without its count", kFtyp + nest({"moov", "trak"}, box("stco", be(0, 4))) + kMdat,
         "chunk offset table cut short"},
        {"boxes nested too deeply", kFtyp + nest(deep, box("free", "")), "MP4 boxes nested too deeply"},
    };
    expect_refused(kMp4, cases);
}

TEST_F(Bmff, StoresInAndOutOfPlace) {
    const Bytes one = fake_store("one"), two = fake_store("two");
    const std::size_t after_ftyp = kFtyp.size() + kStoreBoxHead;
    // Padded with nulls to the same 9 bytes as "manifest", so the purpose alone sets this box
    // apart from a real store box.
    const Bytes update = store_box(two, std::string_view("update\0\0\0", 9));
    const Bytes large = large_box("uuid", store_box_body(one, std::string_view("manifest\0", 9)));
    // The new store is expected right behind ftyp in each case, wherever an earlier one stood. A
    // size of 0 in the last case means that the box runs to the end of the file.
    const std::vector<Tolerated> cases{
        {.label = "no store", .file = kFtyp + moov({0}) + kMdat, .new_store_at = after_ftyp},
        {.label = "a store at the end", .file = kFtyp + moov({0}) + kMdat + store_box(one), .store = one,
         .new_store_at = after_ftyp, .gone = {store_box(one)}},
        {.label = "two stores: the first is read, both go",
         .file = kFtyp + store_box(one) + moov({0}) + store_box(two) + kMdat, .store = one, .new_store_at = after_ftyp,
         .gone = {store_box(one), store_box(two)}},
        {.label = "a store box with a 64-bit size", .file = kFtyp + moov({0}) + large + kMdat, .store = one,
         .new_store_at = after_ftyp, .gone = {large}},
        {.label = "a store box with another purpose is not a store", .file = kFtyp + update + kMdat,
         .new_store_at = after_ftyp, .kept = {update}},
        {.label = "a store inside moov is not read", .file = kFtyp + box("moov", store_box(one)) + kMdat,
         .new_store_at = after_ftyp, .kept = {store_box(one)}},
        {.label = "media data running to the end", .file = kFtyp + moov({0}) + resized(kMdat, 0, be(0, 4)),
         .new_store_at = after_ftyp},
    };
    expect_tolerated(kMp4, cases);
}

// The chunk offsets of the copy still point at the media they pointed at in the source.
TEST_F(Bmff, ChunkOffsetsFollowTheirMedia) {
    for (const bool store_before : {false, true}) {
        SCOPED_TRACE(store_before ? "an earlier store before the media" : "no earlier store");
        const Bytes head = kFtyp + (store_before ? store_box(fake_store("an earlier store, somewhat longer")) : "");
        // The table takes the same room whatever offset it holds, so a moov with a dummy 0 gives
        // the final size before the offset is known. The 8 is the mdat header.
        const std::size_t media_at = head.size() + moov({0}).size() + 8;
        const Bytes source = head + moov({static_cast<std::uint32_t>(media_at)}) + kMdat;
        ASSERT_EQ(source.find(kMedia), media_at);
        const Bytes copy = copy_with(kMp4, source, fake_store("new"));
        // `find` lands on the type letters: 4 bytes for them, then 4 of version and flags and 4 of
        // count, lead to the first offset.
        const std::size_t table = copy.find("stco") + 4 + 8;
        ASSERT_LT(table + 4, copy.size());
        std::uint64_t offset = 0;
        // Big-endian, highest byte first. Without the cast, a byte of 0x80 or more could be
        // sign-extended and spoil the higher bits.
        for (std::size_t i = 0; i < 4; ++i) offset = offset << 8 | static_cast<unsigned char>(copy[table + i]);
        EXPECT_EQ(offset, copy.find(kMedia));
    }
}

}  // namespace
}  // namespace kestrin::test
