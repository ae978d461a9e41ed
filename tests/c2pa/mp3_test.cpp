// MP3 files with damaged ID3 tags and with stores in and out of place.

#include <gtest/gtest.h>

#include "c2pa/format_fixture.hpp"

namespace kestrin::test {
namespace {

const std::string kMp3 = "audio/mpeg";
// The bytes ff fb open an MPEG audio frame, so these 44 bytes count as an MP3 file even with no
// tag in front, as the "no tag" case needs.
const Bytes kAudio = unhex("ff fb 90 00") + Bytes(40, '\x55');

// Spreads the value over four bytes of seven bits each, highest first, leaving the top bit of each
// byte clear: 0x80 becomes 00 00 01 00. Bits from 2^28 upwards are dropped.
Bytes synchsafe(std::uint64_t v) {
    Bytes out;
    for (int s = 21; s >= 0; s -= 7) out.push_back(static_cast<char>((v >> s) & 0x7f));
    return out;
}
// A frame header is ten bytes: a four-letter id, the size and two flag bytes. ID3v2.4 writes the
// size synchsafe and v2.3 as a plain big-endian number, so the two agree only below 128.
Bytes frame(int version, std::string_view id, std::string_view body) {
    return Bytes(id) + (version == 4 ? synchsafe(body.size()) : be(body.size(), 4)) + Bytes(2, '\0') + Bytes(body);
}
// The size in the tag header counts the frames and the padding but not the ten header bytes
// themselves.
Bytes tag(int version, const std::vector<Bytes>& frames, std::size_t padding = 0, unsigned char flags = 0) {
    Bytes body;
    for (const auto& f : frames) body += f;
    body += Bytes(padding, '\0');
    return "ID3" + Bytes{static_cast<char>(version), '\0', static_cast<char>(flags)} + synchsafe(body.size()) + body;
}
// Built by count, because a "\0" literal turned into a string would come out empty.
const Bytes kNul(1, '\0');
// A GEOB body: text encoding, MIME type, file name, description, then the object.
Bytes geob(std::string_view object, std::string_view mime = "application/c2pa") {
    return kNul + Bytes(mime) + kNul + "c2pa" + kNul + "c2pa manifest store" + kNul + Bytes(object);
}
// Six bytes: the text encoding 3, which is UTF-8, and five letters. The length is given by hand to
// match.
const Bytes kTitle = frame(4, "TIT2", Bytes("\x03title", 6));

class Mp3 : public FormatFixture {};

TEST_F(Mp3, DamagedFilesAreRefused) {
    const Bytes good = tag(4, {kTitle});
    Bytes not_synchsafe = good;
    // Byte 6 is the first of the four size bytes, after "ID3", two version bytes and the flags; a
    // synchsafe byte may not have its top bit set.
    not_synchsafe[6] = '\x80';
    Bytes past_end = good;
    // The tag is 26 bytes long with 16 after its header, and now claims 26 after it. Its case adds
    // no audio, since 44 more bytes would make the claim fit in the file.
    past_end.replace(6, 4, synchsafe(good.size()));
    // In the v2.4 size case 0x80 bytes really follow, so only the form of the number is wrong. The
    // short frame claims three bytes and has two. The last size would wrap if a ten-byte header
    // were added to it in 32 bits.
    const std::vector<Refused> cases{
        {"nine bytes", kAudio.substr(0, 9), "not an MP3 file"},
        {"neither a tag nor a frame", Bytes(20, 'x'), "not an MP3 file"},
        {"ID3v2.2", tag(2, {kTitle}) + kAudio, "ID3v2.2 tags are not supported"},
        {"unsynchronised tag", tag(4, {kTitle}, 0, 0x80) + kAudio, "unsynchronisation are not supported"},
        {"extended header", tag(4, {kTitle}, 0, 0x40) + kAudio, "extended header are not supported"},
        {"footer", tag(4, {kTitle}, 0, 0x10) + kAudio, "footer are not supported"},
        {"tag size not synchsafe", not_synchsafe + kAudio, "ID3 size is not synchsafe"},
        {"tag longer than the file", past_end, "ID3 tag runs past the end of the file"},
        {"frame longer than its tag", tag(4, {frame(4, "TIT2", "abc").substr(0, 10) + "ab"}) + kAudio,
         "ID3 frame runs past the end of its tag"},
        {"v2.4 frame size not synchsafe", tag(4, {"TIT2" + be(0x80, 4) + Bytes(2, '\0') + Bytes(0x80, 't')}) + kAudio,
         "ID3 size is not synchsafe"},
        {"v2.3 store frame of 2^32 - 1 bytes", tag(3, {"GEOB" + be(0xffffffff, 4) + Bytes(2, '\0') + geob("s")}) + kAudio,
         "ID3 frame runs past the end of its tag"},
    };
    expect_refused(kMp3, cases);
}

TEST_F(Mp3, StoresInAndOutOfPlace) {
    const Bytes one = fake_store("one"), two = fake_store("two");
    // Encoding 1 means UTF-16 with a byte order mark, but the MIME type stays in single bytes. The
    // file name is the mark, one letter and a two-byte terminator; the description is a terminator
    // alone. Ending the name at its first zero byte would cut the letter in half and misplace the
    // object.
    const Bytes utf16 = Bytes(1, '\x01') + "application/c2pa" + kNul + unhex("ff fe 63 00 00 00") + unhex("00 00") + one;
    const Bytes unterminated = kNul + "application/c2pa" + kNul + "c2pa" + kNul + "a description without its end";
    // Holds a whole store under another MIME type, so only the type can tell it apart.
    const Bytes other = geob(two, "image/png");
    // Where the new store lands: after the tag header, the GEOB frame header and fields like geob's.
    const std::size_t in_new_frame = 10 + 10 + geob("").size();
    // The offset is 10 + 10 + 43 = 63 in each case, whatever the old tag held: the new GEOB frame
    // comes first, ahead of kept frames such as the title.
    const std::vector<Tolerated> cases{
        {.label = "no tag", .file = kAudio, .new_store_at = in_new_frame},
        {.label = "a store after other frames", .file = tag(4, {kTitle, frame(4, "GEOB", geob(one))}, 16) + kAudio,
         .store = one, .new_store_at = in_new_frame, .gone = {geob(one)}, .kept = {kTitle}},
        {.label = "two stores: the first is read, both go",
         .file = tag(4, {frame(4, "GEOB", geob(one)), kTitle, frame(4, "GEOB", geob(two))}) + kAudio, .store = one,
         .new_store_at = in_new_frame, .gone = {geob(one), geob(two)}, .kept = {kTitle}},
        {.label = "a v2.3 tag", .file = tag(3, {frame(3, "GEOB", geob(one))}) + kAudio, .store = one,
         .new_store_at = in_new_frame, .gone = {geob(one)}},
        {.label = "the earlier MIME type",
         .file = tag(4, {frame(4, "GEOB", geob(one, "application/x-c2pa-manifest-store"))}) + kAudio, .store = one,
         .new_store_at = in_new_frame, .gone = {one}},
        {.label = "UTF-16 names", .file = tag(4, {frame(4, "GEOB", utf16)}) + kAudio, .store = one,
         .new_store_at = in_new_frame, .gone = {one}},
        {.label = "another object is not a store", .file = tag(4, {frame(4, "GEOB", other)}) + kAudio,
         .new_store_at = in_new_frame, .kept = {other}},
        {.label = "a description without its end is not a store", .file = tag(4, {frame(4, "GEOB", unterminated)}) + kAudio,
         .new_store_at = in_new_frame, .kept = {unterminated}},
        {.label = "a tag after the audio is not read", .file = kAudio + tag(4, {frame(4, "GEOB", geob(one))}),
         .new_store_at = in_new_frame, .kept = {geob(one)}},
    };
    expect_tolerated(kMp3, cases);
}

}  // namespace
}  // namespace kestrin::test
