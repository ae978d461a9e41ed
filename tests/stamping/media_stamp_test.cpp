// WAV, MP3, MP4 and M4A copies made with ffmpeg, stamped and checked with the independent reader;
// and sources that already carry a manifest.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "stamping/stamp_fixture.hpp"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
// Compared as a complete list where nothing else may fail. Tests that provoke a failure list both
// codes themselves and sort them.
const Strings kUntrustedOnly{"signingCredential.untrusted"};

// Builds small media files with ffmpeg in the test's directory and measures what must survive a
// stamp. tone() and movie() put their options together and hand them to ffmpeg(). decoded_md5()
// compares content independent of the container, and top_boxes() looks at the layout of an MP4.
class MediaStamp : public StampFixture {
protected:
    // The output path goes last, so the options given just before it apply to the output. -nostdin
    // keeps ffmpeg from reading the terminal, and -y lets it overwrite a file without asking.
    fs::path ffmpeg(const std::string& name, const std::vector<std::string>& args) {
        const fs::path out = dir / name;
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(out.string());
        const ProcessResult r = run_process(argv);
        // An EXPECT, because the fatal ASSERT macros return without a value and do not compile in
        // a function that returns a path.
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }
    // MD5 of every decoded stream.
    std::string decoded_md5(const fs::path& file) {
        // "-map 0" takes all streams of the input. Without it ffmpeg would pick one per type. The
        // hash covers decoded samples and frames, so added metadata does not change it, but
        // damaged or lost media does.
        const ProcessResult r = run_process({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0",
                                             "-f", "md5", "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // One second of a mono sine at 22,050 samples a second. The codec options come after the input
    // and thus set the output format.
    fs::path tone(const std::string& name, const std::vector<std::string>& codec) {
        std::vector<std::string> args{"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "1", "-ar", "22050"};
        args.insert(args.end(), codec.begin(), codec.end());
        return ffmpeg(name, args);
    }
    // One second of a 64 by 48 test picture, 10 frames, with an AAC sine as sound. `extra` carries
    // the layout options, such as those that put moov in front or split the file into fragments.
    fs::path movie(const std::string& name, const std::vector<std::string>& extra) {
        std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f", "lavfi",
                                      "-i", "sine=duration=1", "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                      "-c:a", "aac"};
        args.insert(args.end(), extra.begin(), extra.end());
        return ffmpeg(name, args);
    }
    // The top-level box types of an MP4 file.
    static Strings top_boxes(const fs::path& file) {
        const std::string b = read_file(file);
        Strings out;
        // A box starts with a 32-bit big-endian size, which includes these 8 header bytes, and a
        // 4-letter type. The loop jumps from one header to the next by that size and does not look
        // inside.
        for (std::size_t pos = 0; pos + 8 <= b.size();) {
            std::uint64_t size = 0;
            for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(b[pos + static_cast<std::size_t>(i)]);
            out.push_back(b.substr(pos + 4, 4));
            // A size of 0 means "to the end of the file" and 1 announces a 64-bit size. Neither
            // can be added to the position, and 0 would keep the loop on the same box for ever, so
            // the walk ends after noting the type.
            if (size < 8) break;
            pos += size;
        }
        return out;
    }
};

// Runs one stamp per container layout and checks the binding the reader confirmed, the decoded
// media and the place where the store was put.
TEST_F(MediaStamp, AudioAndVideoCopiesValidateAndDecodeAsTheSource) {
    struct Case {
        std::string label;
        fs::path file;
        std::string hash_code;
    };
    // MP4 and M4A are bound by a hash that knows about boxes, the other formats by a plain hash
    // over the file with the store left out. The two MP4 layouts matter because a store inserted
    // ahead of the media moves the data that moov points to, whichever side of mdat it is on.
    const std::vector<Case> cases{
        {"wav", tone("tone.wav", {"-c:a", "pcm_s16le"}), "assertion.dataHash.match"},
        {"mp3 with an ID3v2.4 tag", tone("tagged.mp3", {"-c:a", "libmp3lame"}), "assertion.dataHash.match"},
        {"mp3 with an ID3v2.3 tag", tone("old.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}), "assertion.dataHash.match"},
        {"mp3 without a tag", tone("bare.mp3", {"-c:a", "libmp3lame", "-write_id3v2", "0"}), "assertion.dataHash.match"},
        {"mp4, moov after mdat", movie("late.mp4", {}), "assertion.bmffHash.match"},
        {"mp4, moov before mdat", movie("early.mp4", {"-movflags", "+faststart"}), "assertion.bmffHash.match"},
        {"m4a", tone("talk.m4a", {"-c:a", "aac"}), "assertion.bmffHash.match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const AuditEntry e = record(c.file, Verdict::LeansAi, 0.6f);
        const StampOutcome out = stamp(e);
        const C2paRead r = read_c2pa(out.output_path);
        EXPECT_EQ(r.state, "Valid") << json::dump(r.full["store"]);
        EXPECT_EQ(r.failure, kUntrustedOnly);
        // Asks for the expected kind of binding by name, so that a copy bound in the wrong way
        // does not pass on its state alone.
        EXPECT_NE(std::find(r.success.begin(), r.success.end(), c.hash_code), r.success.end());
        EXPECT_EQ(decoded_md5(out.output_path), decoded_md5(c.file));
        const std::string ext = c.file.extension().string();
        // An M4A is reported as video/mp4 too, as the sound-only file shares the MP4 container.
        EXPECT_EQ(r.assertion("c2pa.ingredient.v3")["dc:format"],
                  ext == ".wav" ? "audio/wav" : ext == ".mp3" ? "audio/mpeg" : "video/mp4");
        if (ext == ".mp4" || ext == ".m4a") {
            const Strings boxes = top_boxes(out.output_path);
            // Guards the two lookups below. The store's uuid box must directly follow ftyp, which
            // has to stay first.
            ASSERT_GE(boxes.size(), 2u);
            EXPECT_EQ(boxes[0], "ftyp");
            EXPECT_EQ(boxes[1], "uuid");
        }
        if (c.label == "mp3 with an ID3v2.3 tag" || c.label == "mp3 with an ID3v2.4 tag") {
            // Merged into the one tag, whose other frames stay.
            const std::string copy = read_file(out.output_path);
            EXPECT_EQ(copy.compare(0, 3, "ID3"), 0);
            // Searching from offset 3 skips the tag at the start, so a hit would mean a second tag
            // had been added in place of merging.
            EXPECT_EQ(copy.find("ID3", 3), std::string::npos);
            // The tag header is 10 bytes long, so the first frame's name stands at offset 10. GEOB
            // is the frame that holds the store.
            EXPECT_EQ(copy.compare(10, 4, "GEOB"), 0);
            // The frame in which ffmpeg names the encoder, taken here as proof that the source's
            // own frames were kept.
            EXPECT_NE(copy.find("TSSE"), std::string::npos);
            // Byte 3 of the header is the major version. It must stay as in the source, because
            // ID3v2.3 and ID3v2.4 write frame sizes differently.
            EXPECT_EQ(copy[3], c.label.find("2.3") != std::string::npos ? 3 : 4);
        }
    }
}

TEST_F(MediaStamp, WavStoresOfBothParities) {
    // An odd store is followed by a pad byte that stays in the hash.
    const fs::path src = tone("pad.wav", {"-c:a", "pcm_s16le"});
    std::set<std::uint64_t> parities;
    // Reasons that grow by one byte are meant to shift the store's length between odd and even.
    // The check after the loop proves that both occurred, or the test would say nothing about the
    // pad byte.
    for (const std::string reason : {"a", "ab", "abc", "abcd"}) {
        const AuditEntry e = record(src, Verdict::LikelyAuthentic);
        attest(e.id, "confirm", reason, 1700000000);
        const StampOutcome out = stamp(e);
        const std::string copy = read_file(out.output_path);
        // The last occurrence is taken as the chunk's name. The size check below confirms it,
        // since name, size, store and pad must end exactly at the end of the file.
        const auto at = copy.rfind("C2PA");
        ASSERT_NE(at, std::string::npos);
        std::uint64_t len = 0;
        // RIFF numbers are little-endian, so the loop starts with the highest byte, at index 3,
        // and shifts down to index 0.
        for (int i = 3; i >= 0; --i) len = len << 8 | static_cast<unsigned char>(copy[at + 4 + static_cast<std::size_t>(i)]);
        parities.insert(len & 1);
        // 8 bytes of chunk header, the store, and one more byte if its length is odd. The pad byte
        // is not counted in the chunk's own size.
        EXPECT_EQ(at + 8 + len + (len & 1), copy.size());
        std::uint64_t riff = 0;
        for (int i = 3; i >= 0; --i) riff = riff << 8 | static_cast<unsigned char>(copy[4 + static_cast<std::size_t>(i)]);
        // The RIFF size leaves out the first 8 bytes of the file but includes the pad byte.
        EXPECT_EQ(riff + 8, copy.size());
        const C2paRead r = read_c2pa(out.output_path);
        EXPECT_EQ(r.state, "Valid") << reason;
        EXPECT_EQ(r.failure, kUntrustedOnly);
    }
    EXPECT_EQ(parities.size(), 2u);
}

// WAVs as other programs write them: Python's wave module leaves out the pad byte after odd
// data, and ffmpeg writing to a pipe cannot fill in the RIFF and data sizes. The copies validate,
// carry the store at an even offset with the right sizes, and hold the same samples.
TEST_F(MediaStamp, WavsWithoutPadByteOrSizesAreStamped) {
    // The script writes 256 * 31 + 1 = 7937 one-byte mono samples, so the data chunk has an odd
    // length.
    const fs::path odd = dir / "odd.wav";
    ASSERT_EQ(run_python("import sys, wave\nw = wave.open(sys.argv[1], 'wb')\nw.setnchannels(1)\nw.setsampwidth(1)\n"
                         "w.setframerate(8000)\nw.writeframes(bytes(range(256)) * 31 + b'\\x80')\nw.close()\n",
                         {odd.string()})
                  .status,
              0);
    // Has ffmpeg write to its standard output and stores the captured bytes. On a pipe it cannot
    // go back to the header, so the sizes keep their placeholder of four \xff bytes.
    auto piped = [&](const std::string& name, const std::vector<std::string>& codec) {
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                      "-ac", "1", "-ar", "22050"};
        argv.insert(argv.end(), codec.begin(), codec.end());
        for (const char* a : {"-f", "wav", "-"}) argv.emplace_back(a);
        const ProcessResult r = run_process(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        // Checks the premise: if ffmpeg had filled in the size, the case would be an ordinary WAV
        // and prove nothing.
        EXPECT_EQ(r.out.compare(4, 4, "\xff\xff\xff\xff"), 0) << "the RIFF size is not left open";
        write_file(dir / name, r.out);
        return dir / name;
    };
    struct Case {
        std::string label;
        fs::path file;
    };
    // In the last case 0.99995 seconds at 22,050 samples a second is 22,048.9, so about 22,049
    // one-byte samples, an odd number. It joins both difficulties, open sizes and a missing pad
    // byte.
    const std::vector<Case> cases{
        {"odd data without its pad byte", odd},
        {"written to a pipe", piped("piped.wav", {"-c:a", "pcm_s16le"})},
        {"written to a pipe, odd data", piped("piped-odd.wav", {"-c:a", "pcm_u8", "-t", "0.99995"})},
    };
    // The source's samples (to the end of the file when the data size is left open) against
    // what Python's wave reads from the copy, whose frame count must match its data.
    const std::string same_samples =
        "import struct, sys, wave\n"
        "src = open(sys.argv[1], 'rb').read()\n"
        "at = src.index(b'data', 12)\n"
        "(n,) = struct.unpack('<I', src[at + 4:at + 8])\n"
        "data = src[at + 8:] if n == 0xFFFFFFFF else src[at + 8:at + 8 + n]\n"
        "with wave.open(sys.argv[2], 'rb') as w:\n"
        "    frames = w.readframes(w.getnframes())\n"
        "    assert w.getnframes() * w.getsampwidth() * w.getnchannels() == len(frames), 'frame count'\n"
        "assert frames == data, 'samples differ'\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const StampOutcome out = stamp(record(c.file, Verdict::LikelyAi));
        const C2paRead r = read_c2pa(out.output_path);
        EXPECT_EQ(r.state, "Valid");
        EXPECT_EQ(r.failure, kUntrustedOnly);
        // The chunks of the copy: each at an even offset, the last ending at the end of the file.
        const std::string copy = read_file(out.output_path);
        // Reads a 32-bit little-endian number from the copy, for the RIFF size and the chunk sizes
        // alike.
        auto le = [&](std::size_t at) {
            std::uint64_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(copy[at + static_cast<std::size_t>(i)]);
            return v;
        };
        EXPECT_EQ(le(4) + 8, copy.size());
        Strings chunks;
        // The first chunk follows "RIFF", the 4-byte size and "WAVE", 12 bytes in all.
        std::size_t pos = 12;
        while (pos + 8 <= copy.size()) {
            EXPECT_EQ(pos % 2, 0u) << copy.substr(pos, 4);
            chunks.push_back(copy.substr(pos, 4));
            // Steps over the header, the data and the pad byte of an odd chunk: 7937 bytes of data
            // advance the position by 8 + 7937 + 1 = 7946, which is even again.
            pos += 8 + le(pos + 4) + (le(pos + 4) & 1);
        }
        // A size still left open, or one too large, would carry the position past the end, so
        // landing exactly there shows that the sizes were filled in correctly.
        EXPECT_EQ(pos, copy.size());
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks.back(), "C2PA");
        // A failed assert in the script ends Python with a non-zero status, and its message
        // arrives in the error output printed here.
        const ProcessResult py = run_python(same_samples, {c.file.string(), out.output_path.string()});
        EXPECT_EQ(py.status, 0) << py.err;
        EXPECT_EQ(decoded_md5(out.output_path), decoded_md5(c.file));
        const ProcessResult probe = run_process({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0",
                                                 out.output_path.string()});
        EXPECT_EQ(probe.out, "wav\n") << probe.err;
    }
}

// Changes a byte of the sound or picture data in a finished copy and expects the media hash to be
// the one check that fails besides the signer's.
TEST_F(MediaStamp, ChangedMediaBytesAreCaught) {
    struct Case {
        fs::path file;
        std::string failure;
    };
    const std::vector<Case> cases{
        {tone("t.wav", {"-c:a", "pcm_s16le"}), "assertion.dataHash.mismatch"},
        {tone("t.mp3", {"-c:a", "libmp3lame"}), "assertion.dataHash.mismatch"},
        {movie("t.mp4", {}), "assertion.bmffHash.mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const StampOutcome out = stamp(record(c.file, Verdict::LikelyAi));
        expect_valid_copy(out.output_path);
        // WAV: PCM inside the data chunk; MP3: a frame near the end; MP4: inside mdat.
        const std::string ext = c.file.extension().string();
        // Offsets that land well inside the media. In the WAV, 500 from the name "data" is 492
        // bytes into the samples, after 4 bytes of name and 4 of size, and the chunk holds about
        // 44,100 bytes.
        std::uint64_t at = 0;
        if (ext == ".wav") at = find_in_file(out.output_path, "data") + 500;
        else if (ext == ".mp3") at = std::filesystem::file_size(out.output_path) - 300;
        else at = find_in_file(out.output_path, "mdat") + 200;
        flip_byte(out.output_path, at);
        const C2paRead r = read_c2pa(out.output_path);
        EXPECT_EQ(r.state, "Invalid");
        EXPECT_EQ(sorted(r.failure), sorted({c.failure, "signingCredential.untrusted"}));
    }
}

// Stamps a file, takes the copy as the source of a second stamp and checks that the second store
// holds both manifests, with the ingredient linking the new one to the old.
TEST_F(MediaStamp, ASourceWithAManifestKeepsItInTheCopy) {
    const std::vector<fs::path> sources{make_jpeg("again.jpg"), make_png("again.png"), tone("again.wav", {"-c:a", "pcm_s16le"}),
                                        tone("again.mp3", {"-c:a", "libmp3lame"}), movie("again.mp4", {}),
                                        tone("again.m4a", {"-c:a", "aac"})};
    for (const fs::path& src : sources) {
        SCOPED_TRACE(src.filename().string());
        const StampOutcome first = stamp(record(src, Verdict::LikelyAi));
        const C2paRead r1 = expect_valid_copy(first.output_path);
        // The label of the first manifest, the key by which it is looked up in the second store.
        const std::string earlier = r1.full["active"];

        // The finished copy becomes an entry of its own, so the second stamp meets a source that
        // already carries a store.
        const AuditEntry again = record(first.output_path, Verdict::LikelyAi);
        attest(again.id, "correct_to_authentic", "my own recording", 1700000000);
        const StampOutcome second = stamp(again);
        const C2paRead r2 = read_c2pa(second.output_path);
        EXPECT_EQ(r2.state, "Valid");
        EXPECT_EQ(r2.failure, kUntrustedOnly);
        const std::string active = r2.full["active"];
        // The second stamp must make a new manifest active and not reuse or rewrite the first one.
        EXPECT_NE(active, earlier);
        // Both manifests are in the store; the ingredient points at the earlier one.
        const Json& manifests = r2.full["store"]["manifests"];
        EXPECT_EQ(manifests.size(), 2u);
        EXPECT_TRUE(manifests.contains(earlier));
        const Json ingredient = r2.assertion("c2pa.ingredient.v3");
        EXPECT_EQ(ingredient["relationship"], "parentOf");
        ASSERT_TRUE(ingredient.contains("activeManifest")) << json::dump(ingredient);
        // Starts at the root of the store, with the manifest's label in the path, because it
        // points out of the active manifest. A reference inside one manifest, as in the actions,
        // does without that label.
        EXPECT_EQ(ingredient["activeManifest"]["url"], "self#jumbf=/c2pa/" + earlier);
        // The result of checking the earlier manifest, written into the ingredient during the
        // second stamp. The file's media was not touched in between, so no failures are expected.
        const Json& carried = ingredient["validationResults"]["activeManifest"];
        EXPECT_TRUE(carried["failure"].empty()) << json::dump(carried);
        const bool bmff = src.extension() == ".mp4" || src.extension() == ".m4a";
        EXPECT_NE(json::dump(carried["success"]).find(bmff ? "assertion.bmffHash.match" : "assertion.dataHash.match"),
                  std::string::npos);
        // The earlier manifest's own assertions are intact.
        bool found = false;
        for (const auto& m : r2.full["crjson"]["manifests"])
            if (m["label"] == earlier) {
                found = true;
                // Still the model's verdict of the first stamp, although the second one carries a
                // correction to authentic.
                EXPECT_EQ(m["assertions"]["eu.kestrin.audit"]["verdict"], "LikelyAi");
            }
        EXPECT_TRUE(found);
        // And the decoded media are still the source's.
        if (src.extension() == ".jpg" || src.extension() == ".png")
            EXPECT_EQ(pixel_digest(second.output_path), pixel_digest(src));
        else
            EXPECT_EQ(decoded_md5(second.output_path), decoded_md5(src));
    }
}

// Stamps, damages the media, then stamps the damaged copy. The new binding covers the bytes as
// they are now, so it holds, while the old one was made for different bytes.
TEST_F(MediaStamp, AnEarlierStampOfAlteredMediaIsRecordedAsBroken) {
    // The copy validates; its ingredient says that the earlier manifest no longer matches.
    for (const fs::path& src : {make_jpeg("edited.jpg"), movie("edited.mp4", {})}) {
        SCOPED_TRACE(src.filename().string());
        const StampOutcome first = stamp(record(src, Verdict::LikelyAi));
        expect_valid_copy(first.output_path);
        // Hits coded picture or sound data, 100 bytes on from the name "mdat" or 10 before the end
        // of the JPEG, and leaves the earlier store itself readable.
        flip_byte(first.output_path, src.extension() == ".mp4" ? find_in_file(first.output_path, "mdat") + 100
                                                               : fs::file_size(first.output_path) - 10);
        const StampOutcome second = stamp(record(first.output_path, Verdict::LikelyAi));
        const C2paRead r = read_c2pa(second.output_path);
        EXPECT_EQ(r.state, "Valid");
        EXPECT_EQ(r.failure, kUntrustedOnly);
        const Json ingredient = r.assertion("c2pa.ingredient.v3");
        ASSERT_TRUE(ingredient.is_object()) << json::dump(r.full);
        const Json& carried = ingredient["validationResults"]["activeManifest"];
        Strings codes;
        for (const auto& f : carried["failure"]) codes.push_back(f["code"]);
        // Exactly one code is expected: the signer's "untrusted" entry, which the reader reports
        // for the copy as a whole, does not appear among the carried failures.
        EXPECT_EQ(codes, Strings{src.extension() == ".mp4" ? "assertion.bmffHash.mismatch" : "assertion.dataHash.mismatch"});
    }
}

// The certificate the product makes for itself, not the test one: every format validates.
class ProductCertificateStamp : public MediaStamp {
protected:
    // Runs after the base class's constructor and before gtest calls SetUp, so the choice is made
    // before the test body asks for a certificate.
    ProductCertificateStamp() { product_certificate = true; }
};

// Reads the certificate once with openssl and then compares serial number and name with what the
// reader reports for a stamped file of each kind.
TEST_F(ProductCertificateStamp, EveryFormatValidates) {
    // The product's certificate as openssl reads it: its serial number and common name.
    const std::string pem = ok("get_certificate_pem");
    // sep_multiline puts the parts of the subject on separate lines and sname uses short names
    // such as "CN=", which lets field() cut a value at the end of its line. The certificate goes
    // in through standard input.
    const ProcessResult x509 =
        run_process({"openssl", "x509", "-noout", "-serial", "-subject", "-nameopt", "sep_multiline,sname"}, {}, pem);
    ASSERT_EQ(x509.status, 0) << x509.err;
    // Returns what stands between the key and the end of the line, or an empty text if the key is
    // missing. With no line break after it, the count wraps to a very large number and substr
    // stops at the end of the text.
    const auto field = [&](const std::string& key) {
        const auto at = x509.out.find(key);
        if (at == std::string::npos) return std::string();
        return x509.out.substr(at + key.size(), x509.out.find('\n', at) - at - key.size());
    };
    std::string serial = field("serial=");
    // openssl prints the hex digits in capitals, so they are lowered before the comparison. The
    // parameter is an unsigned char because tolower is undefined for negative values.
    std::transform(serial.begin(), serial.end(), serial.begin(), [](unsigned char ch) { return std::tolower(ch); });
    serial.erase(0, serial.find_first_not_of('0'));  // the reader prints the number without leading zeros
    const std::string common_name = field("CN=");
    ASSERT_TRUE(common_name.starts_with("Kestrin Signing Key ")) << x509.out;
    struct Case {
        fs::path file;
        std::string hash_code;
    };
    const std::vector<Case> cases{
        {make_jpeg("own.jpg"), "assertion.dataHash.match"},
        {make_png("own.png"), "assertion.dataHash.match"},
        {tone("own.wav", {"-c:a", "pcm_s16le"}), "assertion.dataHash.match"},
        {tone("own.mp3", {"-c:a", "libmp3lame"}), "assertion.dataHash.match"},
        {movie("own.mp4", {}), "assertion.bmffHash.match"},
        {tone("own.m4a", {"-c:a", "aac"}), "assertion.bmffHash.match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const StampOutcome out = stamp(record(c.file, Verdict::LeansAuthentic, 0.3f));
        const C2paRead r = expect_valid_copy(out.output_path);
        // The second code shows that the signature was verified with the certificate in the file,
        // not just that the media hash fits.
        for (const std::string& code : {c.hash_code, std::string("claimSignature.validated")})
            EXPECT_NE(std::find(r.success.begin(), r.success.end(), code), r.success.end()) << code;
        const Json cert = r.active_manifest()["signature"]["certificateInfo"];
        std::string read_serial = cert.value("serialNumber", "");
        // Zeros are cut on this side as well, so the comparison does not depend on how either tool
        // pads the number.
        read_serial.erase(0, read_serial.find_first_not_of('0'));
        EXPECT_EQ(read_serial, serial) << json::dump(cert);
        EXPECT_EQ(cert["subject"]["CN"], common_name);
        // Works for the two pictures too, since ffmpeg decodes them as a video stream.
        EXPECT_EQ(decoded_md5(out.output_path), decoded_md5(c.file));
    }
}

TEST_F(MediaStamp, AnEarlierExclusionPastTheEndOfAnyFileIsRecordedAsBroken) {
    // An earlier data hash whose exclusion starts at or past 2^63: the copy is made and its
    // ingredient records the earlier binding as broken, as for altered media.
    struct Case {
        fs::path file;
        std::string start;
    };
    // 9223372036854775808 is 2^63, the first value that no longer fits a signed 64-bit offset.
    // 18446744073709551615 is 2^64 - 1, where adding a length of 1 already wraps to 0. They are
    // texts because they go to the helper script as arguments.
    const std::vector<Case> cases{
        {tone("far.wav", {"-c:a", "pcm_s16le"}), "9223372036854775808"},
        {make_png("far.png"), "18446744073709551615"},
        {make_jpeg("far.jpg"), "9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + " " + c.start);
        const StampOutcome first = stamp(record(c.file, Verdict::LikelyAi));
        // Changes the first copy in place, so the record made from the same path below sees the
        // altered exclusion.
        python_out({"exclusion", first.output_path.string(), c.start});
        // Declared outside the try block because the checks after it need the result.
        StampOutcome second;
        try {
            second = stamp(record(first.output_path, Verdict::LikelyAi));
        } catch (const StampError& e) {
            ADD_FAILURE() << e.display();
            // Goes on with the next file, as there is no second copy to examine here.
            continue;
        }
        // The reader's own manifest checks pass. It reads exclusion numbers into 32 bits, so it
        // reports the carried hash assertion (named without its manifest) as unreadable.
        const C2paRead r = read_c2pa(second.output_path);
        EXPECT_EQ(sorted(r.failure), sorted({"assertion.cbor.invalid", "signingCredential.untrusted"}));
        // Two hash assertions are in the store, the copy's own and the carried one. The full
        // address with the active manifest's label makes sure that the match belongs to the new
        // one.
        bool own_hash_matches = false;
        for (const auto& st : r.full["store"]["validation_results"]["activeManifest"]["success"])
            if (st["code"] == "assertion.dataHash.match" &&
                st["url"] == "self#jumbf=/c2pa/" + r.full["active"].get<std::string>() + "/c2pa.assertions/c2pa.hash.data")
                own_hash_matches = true;
        EXPECT_TRUE(own_hash_matches) << json::dump(r.full["store"]["validation_results"]);
        for (const auto& st : r.full["store"]["validation_results"]["activeManifest"]["failure"])
            if (st["code"] == "assertion.cbor.invalid") {
                EXPECT_EQ(st["url"], "c2pa.hash.data");
            }
        const Json ingredient = r.assertion("c2pa.ingredient.v3");
        ASSERT_TRUE(ingredient.is_object()) << json::dump(r.full);
        Strings codes;
        for (const auto& f : ingredient["validationResults"]["activeManifest"]["failure"]) codes.push_back(f["code"]);
        // The hash assertion no longer has the bytes the claim names, and its exclusion is broken.
        EXPECT_EQ(sorted(codes), sorted({"assertion.dataHash.mismatch", "assertion.hashedURI.mismatch"}));
    }
}

// Big-endian and little-endian 32-bit fields.
std::string be32(std::uint64_t v) {
    // The casts keep the low 8 bits of the shifted value, so anything above 32 bits is dropped.
    // 256 MiB is 0x10000000 and gives the bytes 10 00 00 00, or 00 00 00 10 from le32.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le32(std::uint64_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// `head`, then `hole` bytes that are never written (they read as zeros and take no disk), then
// `tail`.
void sparse_file(const fs::path& path, const std::string& head, std::uint64_t hole, const std::string& tail) {
    write_file(path, head);
    // Opened without O_TRUNC, so the head written just before stays in place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // Ends this helper but not the test that called it, as a fatal gtest check returns from its
    // own function alone.
    ASSERT_GE(fd, 0);
    const auto end = static_cast<off_t>(head.size() + hole);
    // A write of zero bytes would not make the file longer, so without a tail the length is set
    // directly. Otherwise writing the tail past the end creates the hole before it.
    if (tail.empty()) {
        EXPECT_EQ(::ftruncate(fd, end), 0);
    } else {
        EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), end), static_cast<ssize_t>(tail.size()));
    }
    ::close(fd);
}

// A 256 MiB earlier store is refused without being read: the stamp, run in a child process,
// fails with a clear text, writes nothing and stays far below the store's size in memory.
TEST_F(MediaStamp, AHugeEarlierStoreIsRefusedUnread) {
    // 268,435,456 bytes, four times the limit named in the error, and still small enough for the
    // 32-bit size fields of the three formats.
    constexpr std::uint64_t kHuge = 256ULL << 20;
    const std::string wav = read_file(tone("small.wav", {"-c:a", "pcm_s16le"}));
    const std::string png = read_file(make_png("small.png"));
    const std::string mp4 = read_file(movie("small.mp4", {"-movflags", "+faststart"}));
    std::uint64_t ftyp = 0;  // the ftyp box's size
    // Big-endian, like all box sizes. The forged store is inserted at this offset, between ftyp
    // and the rest.
    for (int i = 0; i < 4; ++i) ftyp = ftyp << 8 | static_cast<unsigned char>(mp4[static_cast<std::size_t>(i)]);
    ASSERT_EQ(mp4.compare(4, 4, "ftyp"), 0);
    const std::string c2pa_uuid("\xd8\xfe\xc3\xd6\x1b\x0e\x48\x3c\x92\x97\x58\x28\x87\x7e\xc4\x81", 16);
    // The length is given because the text contains a zero byte: without it the string would end
    // after 8 characters and the box would lack its terminator.
    const std::string purpose("manifest\0", 9);

    struct Case {
        std::string name, head, tail;
    };
    // The sizes must be right, or the files would be refused for another reason. The RIFF size is
    // the final length less 8. In the PNG, 33 bytes are the 8-byte signature and the 25-byte IHDR
    // chunk, and the four zeros after the hole fill the checksum field. The uuid box counts its
    // header, 16 bytes of id, 4 of version and flags, the purpose with its zero byte, an 8-byte
    // offset and the store: 45 bytes plus the store.
    const std::vector<Case> cases{
        // A last "C2PA" chunk, counted in the RIFF size.
        {"huge.wav", "RIFF" + le32(wav.size() + 8 + kHuge - 8) + wav.substr(8) + "C2PA" + le32(kHuge), ""},
        // A "caBX" chunk right after IHDR.
        {"huge.png", png.substr(0, 33) + be32(kHuge) + "caBX", std::string(4, '\0') + png.substr(33)},
        // The store's uuid box right after ftyp.
        {"huge.mp4",
         mp4.substr(0, ftyp) + be32(8 + 16 + 4 + purpose.size() + 8 + kHuge) + "uuid" + c2pa_uuid + std::string(4, '\0') +
             purpose + std::string(8, '\0'),
         mp4.substr(ftyp)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path src = dir / c.name;
        sparse_file(src, c.head, kHuge, c.tail);
        StampRequest req = request(record(src, Verdict::LikelyAi));
        // The child starts as a copy of this process, so its peak has to be judged against what
        // the parent already holds.
        const std::uint64_t before = resident_bytes();
        // The fork gives the stamp a peak memory figure of its own. The exception is turned into
        // text inside the child, because it cannot cross to the parent.
        const ProcessResult child = run_forked([&] {
            try {
                run_stamp_pipeline(req);
                return std::string("stamped");
            } catch (const StampError& e) {
                return e.display();
            }
        });
        EXPECT_EQ(child.status, 0) << child.out;
        EXPECT_EQ(child.out, "c2pa error: the file already carries a manifest store of 268435456 bytes, more than the "
                             "64 MiB that can be carried over");
        // The allowance is half the size of the store, so reading the store into memory would
        // exceed it.
        EXPECT_LT(child.peak_rss_bytes, before + (128ULL << 20)) << "peak " << (child.peak_rss_bytes >> 20) << " MiB";
        // The refusal must leave no output behind: for huge.wav that would be huge.stamped.wav
        // beside the source.
        EXPECT_FALSE(fs::exists(dir / (src.stem().string() + ".stamped" + src.extension().string())));
        fs::remove(src);
    }
}

// The options make ffmpeg start a fragment at key frames and write a moov without samples. The
// refusal must come as a clear text, and no output file may remain.
TEST_F(MediaStamp, FragmentedMp4IsRefused) {
    const fs::path src = movie("frag.mp4", {"-movflags", "frag_keyframe+empty_moov"});
    StampRequest req;
    req.identity = with_db([](AuditDb& d) { return load_stamping_identity(d); });
    req.entry = record(src, Verdict::LikelyAi);
    req.source_path = src;
    try {
        run_stamp_pipeline(req);
        // Reached only if no exception came. FAIL ends the test here, so the check for a left-over
        // file is skipped in that case.
        FAIL() << "a fragmented file was stamped";
    } catch (const StampError& e) {
        EXPECT_EQ(e.display(), "c2pa error: fragmented MP4 files are not supported");
    }
    EXPECT_FALSE(fs::exists(dir / "frag.stamped.mp4"));
}

}  // namespace
}  // namespace kestrin::test
