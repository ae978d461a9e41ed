// WAV, MP3, MP4 and M4A copies made with ffmpeg, stamped and checked with the independent reader;
// and sources that already carry a manifest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "stamping/stamp_fixture.hpp"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
const Strings kUntrustedOnly{"signingCredential.untrusted"};

class MediaStamp : public StampFixture {
protected:
    fs::path ffmpeg(const std::string& name, const std::vector<std::string>& args) {
        const fs::path out = dir / name;
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(out.string());
        const ProcessResult r = run_process(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        return out;
    }
    // MD5 of every decoded stream.
    std::string decoded_md5(const fs::path& file) {
        const ProcessResult r = run_process({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0",
                                             "-f", "md5", "-"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    fs::path tone(const std::string& name, const std::vector<std::string>& codec) {
        std::vector<std::string> args{"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "1", "-ar", "22050"};
        args.insert(args.end(), codec.begin(), codec.end());
        return ffmpeg(name, args);
    }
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
        for (std::size_t pos = 0; pos + 8 <= b.size();) {
            std::uint64_t size = 0;
            for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(b[pos + static_cast<std::size_t>(i)]);
            out.push_back(b.substr(pos + 4, 4));
            if (size < 8) break;
            pos += size;
        }
        return out;
    }
};

TEST_F(MediaStamp, AudioAndVideoCopiesValidateAndDecodeAsTheSource) {
    struct Case {
        std::string label;
        fs::path file;
        std::string hash_code;
    };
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
        EXPECT_NE(std::find(r.success.begin(), r.success.end(), c.hash_code), r.success.end());
        EXPECT_EQ(decoded_md5(out.output_path), decoded_md5(c.file));
        const std::string ext = c.file.extension().string();
        EXPECT_EQ(r.assertion("c2pa.ingredient.v3")["dc:format"],
                  ext == ".wav" ? "audio/wav" : ext == ".mp3" ? "audio/mpeg" : "video/mp4");
        if (ext == ".mp4" || ext == ".m4a") {
            const Strings boxes = top_boxes(out.output_path);
            ASSERT_GE(boxes.size(), 2u);
            EXPECT_EQ(boxes[0], "ftyp");
            EXPECT_EQ(boxes[1], "uuid");
        }
        if (c.label == "mp3 with an ID3v2.3 tag" || c.label == "mp3 with an ID3v2.4 tag") {
            // Merged into the one tag, whose other frames stay.
            const std::string copy = read_file(out.output_path);
            EXPECT_EQ(copy.compare(0, 3, "ID3"), 0);
            EXPECT_EQ(copy.find("ID3", 3), std::string::npos);
            EXPECT_EQ(copy.compare(10, 4, "GEOB"), 0);
            EXPECT_NE(copy.find("TSSE"), std::string::npos);
            EXPECT_EQ(copy[3], c.label.find("2.3") != std::string::npos ? 3 : 4);
        }
    }
}

TEST_F(MediaStamp, WavStoresOfBothParities) {
    // An odd store is followed by a pad byte that stays in the hash.
    const fs::path src = tone("pad.wav", {"-c:a", "pcm_s16le"});
    std::set<std::uint64_t> parities;
    for (const std::string reason : {"a", "ab", "abc", "abcd"}) {
        const AuditEntry e = record(src, Verdict::LikelyAuthentic);
        attest(e.id, "confirm", reason, 1700000000);
        const StampOutcome out = stamp(e);
        const std::string copy = read_file(out.output_path);
        const auto at = copy.rfind("C2PA");
        ASSERT_NE(at, std::string::npos);
        std::uint64_t len = 0;
        for (int i = 3; i >= 0; --i) len = len << 8 | static_cast<unsigned char>(copy[at + 4 + static_cast<std::size_t>(i)]);
        parities.insert(len & 1);
        EXPECT_EQ(at + 8 + len + (len & 1), copy.size());
        std::uint64_t riff = 0;
        for (int i = 3; i >= 0; --i) riff = riff << 8 | static_cast<unsigned char>(copy[4 + static_cast<std::size_t>(i)]);
        EXPECT_EQ(riff + 8, copy.size());
        const C2paRead r = read_c2pa(out.output_path);
        EXPECT_EQ(r.state, "Valid") << reason;
        EXPECT_EQ(r.failure, kUntrustedOnly);
    }
    EXPECT_EQ(parities.size(), 2u);
}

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

TEST_F(MediaStamp, ASourceWithAManifestKeepsItInTheCopy) {
    const std::vector<fs::path> sources{make_jpeg("again.jpg"), make_png("again.png"), tone("again.wav", {"-c:a", "pcm_s16le"}),
                                        tone("again.mp3", {"-c:a", "libmp3lame"}), movie("again.mp4", {}),
                                        tone("again.m4a", {"-c:a", "aac"})};
    for (const fs::path& src : sources) {
        SCOPED_TRACE(src.filename().string());
        const StampOutcome first = stamp(record(src, Verdict::LikelyAi));
        const C2paRead r1 = expect_valid_copy(first.output_path);
        const std::string earlier = r1.full["active"];

        const AuditEntry again = record(first.output_path, Verdict::LikelyAi);
        attest(again.id, "correct_to_authentic", "my own recording", 1700000000);
        const StampOutcome second = stamp(again);
        const C2paRead r2 = read_c2pa(second.output_path);
        EXPECT_EQ(r2.state, "Valid");
        EXPECT_EQ(r2.failure, kUntrustedOnly);
        const std::string active = r2.full["active"];
        EXPECT_NE(active, earlier);
        // Both manifests are in the store; the ingredient points at the earlier one.
        const Json& manifests = r2.full["store"]["manifests"];
        EXPECT_EQ(manifests.size(), 2u);
        EXPECT_TRUE(manifests.contains(earlier));
        const Json ingredient = r2.assertion("c2pa.ingredient.v3");
        EXPECT_EQ(ingredient["relationship"], "parentOf");
        ASSERT_TRUE(ingredient.contains("activeManifest")) << json::dump(ingredient);
        EXPECT_EQ(ingredient["activeManifest"]["url"], "self#jumbf=/c2pa/" + earlier);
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

TEST_F(MediaStamp, AnEarlierStampOfAlteredMediaIsRecordedAsBroken) {
    // The copy validates; its ingredient says that the earlier manifest no longer matches.
    for (const fs::path& src : {make_jpeg("edited.jpg"), movie("edited.mp4", {})}) {
        SCOPED_TRACE(src.filename().string());
        const StampOutcome first = stamp(record(src, Verdict::LikelyAi));
        expect_valid_copy(first.output_path);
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
        EXPECT_EQ(codes, Strings{src.extension() == ".mp4" ? "assertion.bmffHash.mismatch" : "assertion.dataHash.mismatch"});
    }
}

// The certificate the product makes for itself, not the test one: every format validates.
class ProductCertificateStamp : public MediaStamp {
protected:
    ProductCertificateStamp() { product_certificate = true; }
};

TEST_F(ProductCertificateStamp, EveryFormatValidates) {
    // The product's certificate as openssl reads it: its serial number and common name.
    const std::string pem = ok("get_certificate_pem");
    const ProcessResult x509 =
        run_process({"openssl", "x509", "-noout", "-serial", "-subject", "-nameopt", "sep_multiline,sname"}, {}, pem);
    ASSERT_EQ(x509.status, 0) << x509.err;
    const auto field = [&](const std::string& key) {
        const auto at = x509.out.find(key);
        if (at == std::string::npos) return std::string();
        return x509.out.substr(at + key.size(), x509.out.find('\n', at) - at - key.size());
    };
    std::string serial = field("serial=");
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
        for (const std::string& code : {c.hash_code, std::string("claimSignature.validated")})
            EXPECT_NE(std::find(r.success.begin(), r.success.end(), code), r.success.end()) << code;
        const Json cert = r.active_manifest()["signature"]["certificateInfo"];
        std::string read_serial = cert.value("serialNumber", "");
        read_serial.erase(0, read_serial.find_first_not_of('0'));
        EXPECT_EQ(read_serial, serial) << json::dump(cert);
        EXPECT_EQ(cert["subject"]["CN"], common_name);
        EXPECT_EQ(decoded_md5(out.output_path), decoded_md5(c.file));
    }
}

TEST_F(MediaStamp, FragmentedMp4IsRefused) {
    const fs::path src = movie("frag.mp4", {"-movflags", "frag_keyframe+empty_moov"});
    StampRequest req;
    req.identity = with_db([](AuditDb& d) { return load_stamping_identity(d); });
    req.entry = record(src, Verdict::LikelyAi);
    req.source_path = src;
    try {
        run_stamp_pipeline(req);
        FAIL() << "a fragmented file was stamped";
    } catch (const StampError& e) {
        EXPECT_EQ(e.display(), "c2pa error: fragmented MP4 files are not supported");
    }
    EXPECT_FALSE(fs::exists(dir / "frag.stamped.mp4"));
}

}  // namespace
}  // namespace kestrin::test
