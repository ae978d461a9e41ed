// WAV files with damaged chunks and with stores in and out of place.

#include <gtest/gtest.h>

#include "c2pa/format_fixture.hpp"

namespace kestrin::test {
namespace {

const std::string kWav = "audio/wav";

// A chunk with its pad byte when its length is odd.
Bytes chunk(std::string_view id, std::string_view data) {
    // The length leaves out the pad byte: three data bytes give a length of 3 and a chunk of 12
    // bytes.
    return Bytes(id) + le(data.size(), 4) + Bytes(data) + Bytes(data.size() & 1, '\0');
}
// Adds no pad byte, so the chunk holds exactly the bytes given, whatever length it claims.
Bytes chunk_claiming(std::uint64_t length, std::string_view id, std::string_view data) {
    return Bytes(id) + le(length, 4) + Bytes(data);
}
// Plain PCM, one channel, 8000 samples a second of 16 bits, hence 16000 bytes a second and two
// bytes per sample. The chunk is 24 bytes long.
const Bytes kFmt = chunk("fmt ", le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2));
const Bytes kData = chunk("data", unhex("01 00 02 00 03 00 04 00"));

// Writes the size as given, so a case can state a wrong one. A correct size counts the form and
// the body, but not "RIFF" or the size field.
Bytes riff(std::string_view form, std::uint64_t size, std::string_view body) {
    return "RIFF" + le(size, 4) + Bytes(form) + Bytes(body);
}
Bytes wav(const std::vector<Bytes>& chunks) {
    Bytes body;
    for (const auto& c : chunks) body += c;
    return riff("WAVE", 4 + body.size(), body);
}

class Wav : public FormatFixture {};

TEST_F(Wav, DamagedFilesAreRefused) {
    const Bytes body = kFmt + kData;
    // The body is 40 bytes, so the right RIFF size is 44. Size five leaves one byte for a chunk
    // header; 4 + 24 + 10 stops two bytes into the samples. In both the file itself goes on, so
    // the RIFF size must bound the chunks, not the end of the file. A length of 2^32 - 1 is odd,
    // and adding its pad byte in 32 bits would give zero.
    const std::vector<Refused> cases{
        {"eleven bytes", wav({}).substr(0, 11), "not a WAV file"},
        {"not a WAVE form", riff("AVI ", 4 + body.size(), body), "not a WAV file"},
        {"RF64", "RF64" + wav({kFmt, kData}).substr(4), "RF64 WAV files are not supported"},
        {"RIFF size longer than the file", riff("WAVE", 4 + body.size() + 1, body), "WAV file is shorter than its RIFF size"},
        {"RIFF size zero", riff("WAVE", 0, body), "WAV RIFF size out of range"},
        {"RIFF size three", riff("WAVE", 3, body), "WAV RIFF size out of range"},
        {"RIFF ending inside a chunk header", riff("WAVE", 5, body), "WAV chunk header cut short"},
        {"RIFF ending inside a chunk", riff("WAVE", 4 + kFmt.size() + 10, body), "WAV chunk runs past the end"},
        {"chunk longer than the RIFF", wav({kFmt, chunk_claiming(9, "data", "12345678")}), "WAV chunk runs past the end"},
        {"store of 2^32 - 1 bytes", wav({kFmt, kData, chunk_claiming(0xffffffff, "C2PA", fake_store("s"))}),
         "WAV chunk runs past the end"},
        {"a byte after the last chunk", wav({kFmt, kData, "x"}), "WAV chunk header cut short"},
        {"seven bytes after the last chunk", wav({kFmt, kData, Bytes("data\x01\0\0", 7)}), "WAV chunk header cut short"},
    };
    expect_refused(kWav, cases);
}

TEST_F(Wav, StoresInAndOutOfPlace) {
    const Bytes one = fake_store("one!"), two = fake_store("two!"), odd = fake_store("odd");
    // Without these parities the pad byte case would pass without a pad byte in it.
    ASSERT_EQ(one.size() % 2, 0u);
    ASSERT_EQ(odd.size() % 2, 1u);
    // The walk over top-level chunks sees only LIST, which must be kept whole with the store
    // inside it.
    const Bytes list = chunk("LIST", "INFO" + chunk("C2PA", one));
    const Bytes tail = "ID3" + Bytes(20, '\x07');
    // New stores go last in the RIFF: 12 + 24 + 16 + 8 = 60, past the header of their own chunk. A
    // kept LIST moves that on by its size, while the tail outside the RIFF does not.
    const std::size_t at_end = 12 + kFmt.size() + kData.size() + 8;
    const std::vector<Tolerated> cases{
        {.label = "a store before the data", .file = wav({kFmt, chunk("C2PA", one), kData}), .store = one,
         .new_store_at = at_end, .gone = {chunk("C2PA", one)}},
        {.label = "two stores: the first is read, both go",
         .file = wav({kFmt, chunk("C2PA", one), kData, chunk("C2PA", two)}), .store = one, .new_store_at = at_end,
         .gone = {chunk("C2PA", one), chunk("C2PA", two)}},
        {.label = "an odd store with its pad byte", .file = wav({kFmt, chunk("C2PA", odd), kData}), .store = odd,
         .new_store_at = at_end, .gone = {chunk("C2PA", odd)}},
        {.label = "a store inside LIST is not read", .file = wav({kFmt, list, kData}),
         .new_store_at = at_end + list.size(), .kept = {list}},
        {.label = "bytes after the RIFF stay after it", .file = wav({kFmt, kData}) + tail, .new_store_at = at_end,
         .kept = {tail}},
    };
    expect_tolerated(kWav, cases);
}

}  // namespace
}  // namespace kestrin::test
