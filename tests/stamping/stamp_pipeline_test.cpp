// Naming of the stamped copy, the pipeline's refusals, that a refused stamp leaves no file, and
// that the copy gets its name only once it is complete.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/files.hpp"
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

TEST_F(StampPipeline, LinksAtTheCopysNameAreNeitherFollowedNorReplaced) {
    struct Case {
        std::string label;
        std::vector<std::pair<std::string, std::string>> links;  // name in the folder -> target
        std::string expected;
    };
    TempDir elsewhere;
    write_file(elsewhere / "target", "linked file");
    const std::string missing = (elsewhere / "missing").string(), target = (elsewhere / "target").string();
    const Case cases[] = {
        {"dangling link", {{"p.stamped.png", missing}}, "p.stamped.1.png"},
        {"two dangling links", {{"p.stamped.png", missing}, {"p.stamped.1.png", "missing-here"}}, "p.stamped.2.png"},
        {"link to a file", {{"p.stamped.png", target}}, "p.stamped.1.png"},
    };
    const auto src = make_png("p.png");
    const AuditEntry e = record(src, Verdict::LikelyAi);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [name, to] : c.links) fs::create_symlink(to, dir / name);
        EXPECT_EQ(stamped_output_path(src), dir / c.expected);
        StampOutcome out;
        ASSERT_NO_THROW(out = stamp(e));
        EXPECT_EQ(out.output_path, dir / c.expected);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out.output_path)));
        for (const auto& [name, to] : c.links) EXPECT_EQ(fs::read_symlink(dir / name), to) << name;
        EXPECT_FALSE(fs::exists(elsewhere / "missing"));
        EXPECT_FALSE(fs::exists(dir / "missing-here"));
        EXPECT_EQ(read_file(elsewhere / "target"), "linked file");
        fs::remove(out.output_path);
        for (const auto& link : c.links) fs::remove(dir / link.first);
    }
}

// What happened to each name in a folder while `f` ran: the inotify masks, or-ed.
std::map<std::string, std::uint32_t> events_in(const fs::path& folder, const std::function<void()>& f) {
    const platform::UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    EXPECT_TRUE(fd);
    EXPECT_GE(::inotify_add_watch(fd.get(), folder.c_str(), IN_ALL_EVENTS), 0);
    f();
    std::map<std::string, std::uint32_t> seen;
    std::vector<char> buf(1 << 20);
    for (ssize_t n; (n = ::read(fd.get(), buf.data(), buf.size())) > 0;)
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf.data() + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->len > 0) seen[ev->name] |= ev->mask;
        }
    return seen;
}

TEST_F(StampPipeline, TheCopyIsWrittenUnderAHiddenNameAndNamedOnlyWhenComplete) {
    fs::create_directory(dir / "media");  // away from the database's files
    const auto src = make_png("media/whole.png", 640, 480);
    const AuditEntry e = record(src, Verdict::LikelyAi);
    StampOutcome out;
    const auto seen = events_in(dir / "media", [&] { out = stamp(e); });
    const std::string copy = out.output_path.filename().string();
    ASSERT_TRUE(seen.contains(copy));
    // The copy's name only ever appeared by a rename, never as a file being written (it may be
    // closed once it has its name).
    EXPECT_EQ(seen.at(copy) & (IN_CREATE | IN_MODIFY), 0u) << std::hex << seen.at(copy);
    EXPECT_NE(seen.at(copy) & IN_MOVED_TO, 0u);
    int written = 0;
    for (const auto& [name, mask] : seen) {
        if (name == copy || name == "whole.png") continue;
        EXPECT_TRUE(name.starts_with(".kestrin-") && name.ends_with(".tmp")) << name;
        if ((mask & IN_MODIFY) != 0 && (mask & IN_MOVED_FROM) != 0) ++written;
    }
    EXPECT_EQ(written, 1);
    EXPECT_EQ(listing(dir / "media"), (std::vector<std::string>{"whole.png", copy}));
    EXPECT_EQ(read_c2pa(out.output_path).state, "Valid");
}

TEST_F(StampPipeline, ACopyLeftUnnamedByAKilledStampIsRemovedAtTheNextStampIntoItsFolder) {
    const auto src = make_png("again.png");
    const AuditEntry e = record(src, Verdict::LikelyAi);
    const std::string leftover = ".kestrin-00000000deadbeef.tmp";
    write_file(dir / leftover, read_file(src).substr(0, 100));
    fs::create_directory(dir / "sub");
    write_file(dir / "sub" / leftover, "another folder");
    platform::StagedFile live;  // a stamp into the same folder still at work
    ASSERT_EQ(live.create(dir.path(), 0644), 0);

    EXPECT_EQ(stamp(e).output_path, dir / "again.stamped.png");
    EXPECT_FALSE(fs::exists(dir / leftover));
    EXPECT_TRUE(fs::exists(live.temp_path()));
    EXPECT_EQ(read_file(dir / "sub" / leftover), "another folder");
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
