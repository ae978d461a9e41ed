// Naming of the stamped copy, the pipeline's refusals, and that a refused stamp leaves no file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "stamping/stamp_fixture.hpp"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StampFormat, ExtensionsInAnyCase) {
    struct Case {
        std::string ext;
        std::optional<StampFormat> format;
    };
    for (const Case& c : std::vector<Case>{{"jpg", StampFormat::Jpeg}, {"JPG", StampFormat::Jpeg}, {"Jpeg", StampFormat::Jpeg},
                                           {"mp3", StampFormat::Mp3}, {"M4A", StampFormat::Mp4}, {"mp4", StampFormat::Mp4},
                                           {"PNG", StampFormat::Png}, {"wav", StampFormat::Wav}, {"gif", std::nullopt},
                                           {"", std::nullopt}, {"jpg ", std::nullopt}}) {
        EXPECT_EQ(stamp_format_from_extension(c.ext), c.format) << c.ext;
    }
    EXPECT_STREQ(stamp_format_media_type(StampFormat::Mp4), "video/mp4");
}

TEST(StampedOutputPath, FirstFreeNameAmongTheNumberedOnes) {
    TempDir dir;
    write_file(dir / "IMG_1.JPG", "x");
    EXPECT_EQ(stamped_output_path(dir / "IMG_1.JPG"), dir / "IMG_1.stamped.JPG");
    write_file(dir / "IMG_1.stamped.JPG", "x");
    EXPECT_EQ(stamped_output_path(dir / "IMG_1.JPG"), dir / "IMG_1.stamped.1.JPG");
    // A folder takes a name as well; gaps are filled first.
    fs::create_directory(dir / "IMG_1.stamped.1.JPG");
    write_file(dir / "IMG_1.stamped.3.JPG", "x");
    EXPECT_EQ(stamped_output_path(dir / "IMG_1.JPG"), dir / "IMG_1.stamped.2.JPG");

    EXPECT_EQ(stamped_output_path(dir / "photo.stamped.jpg"), dir / "photo.stamped.stamped.jpg");
    EXPECT_EQ(stamped_output_path(dir / "README"), dir / "README.stamped");
    EXPECT_EQ(stamped_output_path(dir / ".hidden"), dir / ".hidden.stamped");
    EXPECT_EQ(stamped_output_path(dir / "archive.tar.gz"), dir / "archive.tar.stamped.gz");
}

TEST(StampedOutputPath, AllThousandNamesTaken) {
    TempDir dir;
    write_file(dir / "clip.stamped.mp4", "");
    for (int n = 1; n <= 999; ++n) write_file(dir / ("clip.stamped." + std::to_string(n) + ".mp4"), "");
    try {
        stamped_output_path(dir / "clip.mp4");
        FAIL() << "a name was found";
    } catch (const StampError& e) {
        EXPECT_EQ(e.kind(), StampError::Kind::Io);
        EXPECT_EQ(e.display(), "io error: too many stamped copies of this file already exist");
    }
}

class StampPipeline : public StampFixture {
protected:
    // The display text of the pipeline's error for a request, and that no file was added.
    std::string refusal(StampRequest& req) {
        const auto before = listing(dir.path());
        std::string text;
        try {
            run_stamp_pipeline(req);
            ADD_FAILURE() << "stamping succeeded";
        } catch (const StampError& e) {
            text = e.display();
        }
        EXPECT_EQ(listing(dir.path()), before) << "a refused stamp leaves no file behind";
        return text;
    }
};

TEST_F(StampPipeline, SecondStampTakesTheNextNameAndLeavesTheFirstAlone) {
    const auto src = make_jpeg("IMG_1.JPG");
    const AuditEntry e = record(src, Verdict::LikelyAuthentic);
    const StampOutcome first = stamp(e);
    EXPECT_EQ(first.output_path, dir / "IMG_1.stamped.JPG");
    const std::string first_bytes = read_file(first.output_path);
    const StampOutcome second = stamp(e);
    EXPECT_EQ(second.output_path, dir / "IMG_1.stamped.1.JPG");
    EXPECT_EQ(read_file(first.output_path), first_bytes);
    EXPECT_NE(first.summary.manifest_id, second.summary.manifest_id);
    EXPECT_TRUE(first.summary.manifest_id.starts_with("urn:kestrin:"));
    EXPECT_EQ(first.summary.signature_algorithm, "Ed25519");
    expect_valid_copy(first.output_path);
    expect_valid_copy(second.output_path);
}

TEST_F(StampPipeline, RefusalsAndTheirTexts) {
    const auto jpg = make_jpeg("photo.jpg");
    const auto gif = dir / "anim.gif";
    write_file(gif, "GIF89a");
    const auto bare = dir / "noextension";
    write_file(bare, "x");

    {
        StampRequest req = request(record(gif, Verdict::LikelyAi));
        EXPECT_EQ(refusal(req), "unsupported file format: gif");
    }
    {
        StampRequest req = request(record(bare, Verdict::LikelyAi));
        EXPECT_EQ(refusal(req), "unsupported file format: ");
    }
    {
        StampRequest req = request(record(jpg, Verdict::LikelyAi));
        req.source_path = dir / "gone.jpg";
        EXPECT_EQ(refusal(req), "input file not found: " + (dir / "gone.jpg").string());
    }
    {
        StampRequest req = request(record(jpg));
        EXPECT_EQ(refusal(req), "entry has no analysis result; cannot build manifest");
    }
    {
        StampRequest req = request(record(jpg, Verdict::LikelyAi));
        req.identity.secret_key.pop_back();
        EXPECT_EQ(refusal(req), "key error: Ed25519 secret key must be 32 bytes");
    }
    {
        // A certificate of another key.
        StampRequest req = request(record(jpg, Verdict::LikelyAi));
        req.identity.certificate_pem = python_out({"cert", std::string(64, '1')});
        EXPECT_EQ(refusal(req), "key error: the certificate's public key does not match the signing key");
    }
    {
        StampRequest req = request(record(jpg, Verdict::LikelyAi));
        req.identity.certificate_pem = "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
        EXPECT_EQ(refusal(req), "key error: certificate chain holds no certificate");
    }
    {
        // A file that is not what its name says is refused before anything is written.
        const auto fake = dir / "fake.png";
        write_file(fake, "not a png at all, only text of some length to read");
        StampRequest req = request(record(fake, Verdict::LikelyAi));
        EXPECT_EQ(refusal(req), "c2pa error: not a PNG file");
    }
}

TEST_F(StampPipeline, ASourceChangedSinceItWasLoggedIsRefused) {
    const auto src = make_png("changed.png");
    const AuditEntry e = record(src, Verdict::LikelyAi);
    std::string bytes = read_file(src);
    bytes[bytes.size() - 20] ^= 0x40;
    write_file(src, bytes);
    StampRequest req = request(e);
    EXPECT_EQ(refusal(req), "io error: the source file no longer has the fingerprint it was recorded with");
}

TEST_F(StampPipeline, AFifoInTheSourcesPlaceIsRefusedAtOnce) {
    const auto src = make_png("piped.png");
    const AuditEntry e = record(src, Verdict::LikelyAi);
    fs::remove(src);
    ASSERT_EQ(::mkfifo(src.c_str(), 0600), 0);  // an open without O_NONBLOCK would wait for a writer
    const auto before = listing(dir.path());
    StampRequest req = request(e);
    EXPECT_EQ(refusal(req), "io error: the source is not a regular file");
    EXPECT_EQ(listing(dir.path()), before);
}

TEST_F(StampPipeline, TheKeyIsWipedWhenTheIdentityIsReleased) {
    StampingIdentity id = with_db([](AuditDb& d) { return load_stamping_identity(d); });
    ASSERT_EQ(id.secret_key.size(), 32u);
    EXPECT_NE(id.certificate_pem.find("BEGIN CERTIFICATE"), std::string::npos);
    StampingIdentity moved = std::move(id);
    EXPECT_TRUE(id.secret_key.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.secret_key.size(), 32u);
}

}  // namespace
}  // namespace kestrin::test
