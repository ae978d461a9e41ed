// file_preview: which paths may be previewed, what a preview holds, and its cache.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis/previews/preview_state.hpp"
#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/dispatch.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The application's state and dispatch in this process, with its own database.
class PreviewTest : public ::testing::Test {
protected:
    TempDir data;
    TempDir files;
    // Members are set up in the order they are declared: the database needs the folder above it,
    // and the dispatcher below needs this state.
    std::shared_ptr<AppState> state = make_app_state(open_audit_db_in(data.path()));
    Dispatcher dispatcher{CommandTable::with_handlers(), CommandContext{state, nullptr}};

    // Goes through the dispatcher, so the check that a path may be previewed is part of each such
    // call.
    Reply preview(const std::string& path) { return dispatcher.call("file_preview", {{"filePath", path}}); }
    Json preview_ok(const std::string& path) {
        auto r = preview(path);
        EXPECT_TRUE(r.ok) << r.value.dump();
        return r.value;
    }
    // The preview of a file that gives no picture: its size is still known, while width, height
    // and thumbnail are present as nulls.
    static Json nulls(std::uint64_t size) {
        return {{"sizeBytes", size}, {"width", nullptr}, {"height", nullptr}, {"thumbnail", nullptr}};
    }
};

// A path may be previewed after a scan or a grant in this run, or when the log holds it. Each way
// is tried, then a second state on the same database shows what outlives the run.
TEST_F(PreviewTest, OnlyPathsScannedOrGrantedInThisRunOrRecordedArePreviewed) {
    const auto file = files / "clip.mp3";
    test::write_file(file, "ID3 a few bytes");
    const std::string path = file.string();
    auto refused = preview(path);
    EXPECT_FALSE(refused.ok);
    // The file exists, but the refusal reads the same as for a missing one, so the reply does not
    // reveal which it is.
    EXPECT_EQ(refused.value, "file not found: " + path);

    auto scanned = dispatcher.call("scan_file", {{"filePath", path}});
    ASSERT_TRUE(scanned.ok) << scanned.value.dump();
    // The text written above is 15 bytes long. A sound file gets a preview as well, without
    // picture data.
    EXPECT_EQ(preview_ok(path), nulls(15));

    // A path granted without a log entry, as the guided flow does.
    test::write_file(files / "granted.wav", "RIFF");
    allow_preview_path(*state->previews, (files / "granted.wav").string());
    EXPECT_EQ(preview_ok((files / "granted.wav").string()), nulls(4));

    // In a later run only the log counts, and it compares the path text exactly.
    auto later = make_app_state(open_audit_db_in(data.path()));
    // The new state shares the database but starts without the first one's grants.
    Dispatcher next{CommandTable::with_handlers(), CommandContext{later, nullptr}};
    // The first two spellings lead the system to the very file that was recorded, and are refused
    // because their text differs. The third differs in case. The last was granted in the first run
    // but never recorded, so nothing of it remains.
    const std::string other_spellings[] = {files.path().string() + "//clip.mp3", files.path().string() + "/./clip.mp3",
                                           files.path().string() + "/CLIP.mp3", (files / "granted.wav").string()};
    for (const auto& p : other_spellings) {
        SCOPED_TRACE(p);
        auto r = next.call("file_preview", {{"filePath", p}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, "file not found: " + p);
    }
    auto r = next.call("file_preview", {{"filePath", path}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    EXPECT_EQ(r.value, nulls(15));
}

// Each path is granted first, so the refusal must come from what is found there and not from the
// permission check.
TEST_F(PreviewTest, AGrantedPathThatIsNotARegularFileIsNotFound) {
    fs::create_directories(files / "folder");
    ASSERT_EQ(::mkfifo((files / "pipe.png").c_str(), 0600), 0);  // would block a reader
    const std::string paths[] = {(files / "missing.png").string(), (files / "folder").string(),
                                 (files / "pipe.png").string()};
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        allow_preview_path(*state->previews, p);
        auto r = preview(p);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, "file not found: " + p);
    }
}

// Pictures made by Pillow; each thumbnail is checked by Pillow: its PNG's size, and for PNG
// sources its pixels against Pillow's own BICUBIC resize of the source.
TEST_F(PreviewTest, PicturesGiveTheirSizeAndAThumbnail) {
    // The sources include sizes on both sides of each limit: 16384 and 16385 pixels wide, and
    // files of 104857600 bytes and one byte more. The large files are the small PNG followed by
    // zeros, which decoders ignore after the end of the image. broken.png is the same PNG cut off
    // after 60 bytes.
    const std::string make = R"(
import sys
import numpy as np
from PIL import Image
out = sys.argv[1]
rng = np.random.default_rng(7)
Image.fromarray(rng.integers(0, 256, (3000, 4000, 3), dtype=np.uint8)).save(out + "/photo.jpg", quality=80)
Image.fromarray(rng.integers(0, 256, (20, 40, 3), dtype=np.uint8)).save(out + "/wide.png")
Image.fromarray(rng.integers(0, 256, (50, 30, 4), dtype=np.uint8), "RGBA").save(out + "/tall.png")
Image.new("RGB", (16385, 1)).save(out + "/too_wide.png")
Image.new("RGB", (16384, 2)).save(out + "/widest.png")
small = open(out + "/wide.png", "rb").read()
open(out + "/big.png", "wb").write(small + b"\0" * (104857601 - len(small)))
open(out + "/limit.png", "wb").write(small + b"\0" * (104857600 - len(small)))
open(out + "/broken.png", "wb").write(small[:60])
open(out + "/song.mp3", "wb").write(b"ID3\x03\x00" + bytes(200))
)";
    auto made = test::run_python(make, {files.path().string()});
    ASSERT_EQ(made.status, 0) << made.err;

    // A case without a width expects the preview of nulls. Pixels are compared for PNG sources
    // only.
    struct Case {
        const char* name;
        std::optional<std::uint32_t> width, height;
        std::uint32_t thumb_w = 0, thumb_h = 0;
        bool compare_pixels = false;
    };
    // The longer side becomes 96 and the other follows: 4000 by 3000 gives 96 by 72, and 30 by 50
    // gives 57.6, rounded to 58, by 96. Small pictures are enlarged, so 40 by 20 becomes 96 by 48.
    // For 16384 by 2 the height would round to 0 and is kept at 1.
    const Case cases[] = {
        {"photo.jpg", 4000, 3000, 96, 72},
        {"wide.png", 40, 20, 96, 48, true},
        {"tall.png", 30, 50, 58, 96, true},
        {"widest.png", 16384, 2, 96, 1},
        {"limit.png", 40, 20, 96, 48, true},  // exactly 100 MiB is still decoded
        {"too_wide.png", {}, {}},
        {"big.png", {}, {}},
        {"broken.png", {}, {}},
        {"song.mp3", {}, {}},
    };
    // The script prints the size only after its assertions hold. If one fails, the output stays
    // empty, the comparison below fails, and the Python error is shown with it.
    const std::string check = R"(
import base64, io, sys
from PIL import Image
url, source, compare = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
prefix = "data:image/png;base64,"
assert url.startswith(prefix)
thumb = Image.open(io.BytesIO(base64.b64decode(url[len(prefix):], validate=True)))
assert thumb.format == "PNG"
thumb = thumb.convert("RGB")
if compare:
    want = Image.open(source).convert("RGB").resize(thumb.size, Image.BICUBIC)
    assert want.tobytes() == thumb.tobytes(), "pixels differ from Pillow"
print("%dx%d" % thumb.size)
)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = (files / c.name).string();
        allow_preview_path(*state->previews, path);
        const Json p = preview_ok(path);
        EXPECT_EQ(p["sizeBytes"], fs::file_size(path));
        if (!c.width) {
            EXPECT_EQ(p, nulls(fs::file_size(path)));
            continue;
        }
        EXPECT_EQ(p["width"], *c.width);
        EXPECT_EQ(p["height"], *c.height);
        // The test stops here on a null, since the text of the thumbnail is needed next.
        ASSERT_TRUE(p["thumbnail"].is_string());
        auto r = test::run_python(check, {p["thumbnail"].get<std::string>(), path, c.compare_pixels ? "1" : "0"});
        EXPECT_EQ(r.out, std::to_string(c.thumb_w) + "x" + std::to_string(c.thumb_h) + "\n") << r.err;
    }
}

// JPEGs are decoded small for their thumbnails: each layout keeps its stored size and thumbnail
// size, and the thumbnail stays close to Pillow's BICUBIC resize of the whole picture.
TEST_F(PreviewTest, JpegThumbnailsOfEveryLayoutKeepTheirSizesAndLook) {
    // The pictures are smooth scenes with one sharp-edged disc, not the noise used above: in noise
    // each pixel is unrelated to its neighbours, so decoding at a reduced size would give quite
    // different values. The layouts are baseline, progressive, grey and CMYK, with one too small
    // to need much reduction and one a pixel too wide.
    const std::string make = R"(
import sys
import numpy as np
from PIL import Image
out = sys.argv[1]
def scene(w, h):
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    r = 128 + 100 * np.sin(x / w * 9.0) * np.cos(y / h * 5.0)
    g = 255 * x / w
    b = np.where((x - w / 3) ** 2 + (y - h / 2) ** 2 < (h / 4) ** 2, 230, 30)
    return np.clip(np.dstack([r, g, b]), 0, 255).astype(np.uint8)
Image.fromarray(scene(2400, 1800)).save(out + "/wide.jpg", quality=90)
Image.fromarray(scene(1000, 3001)).save(out + "/tall.jpg", quality=90, progressive=True)
Image.fromarray(scene(2100, 1400)).convert("L").save(out + "/grey.jpg", quality=90)
Image.fromarray(scene(1600, 1200)).convert("CMYK").save(out + "/cmyk.jpg", quality=90)
Image.fromarray(scene(150, 100)).save(out + "/small.jpg", quality=90)
Image.fromarray(scene(16385, 8)).save(out + "/too_wide.jpg", quality=90)
)";
    auto made = test::run_python(make, {files.path().string()});
    ASSERT_EQ(made.status, 0) << made.err;
    // Decoding small cannot match Pillow bit for bit, so a tolerance applies: on a scale of 0 to
    // 255, the mean difference must be below 1.5 and the largest below 64. Otherwise both figures
    // are printed to show how far off the thumbnail is.
    const std::string check = R"(
import base64, io, sys
import numpy as np
from PIL import Image
url, source, compare = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
thumb = Image.open(io.BytesIO(base64.b64decode(url[len("data:image/png;base64,"):], validate=True))).convert("RGB")
line = "%dx%d" % thumb.size
if compare:
    want = Image.open(source).convert("RGB").resize(thumb.size, Image.BICUBIC)
    diff = np.abs(np.asarray(want, np.int16) - np.asarray(thumb, np.int16))
    line += " close" if diff.mean() < 1.5 and diff.max() < 64 else " far %.2f %d" % (diff.mean(), diff.max())
print(line)
)";
    struct Case {
        const char* name;
        std::optional<std::uint32_t> width, height;
        const char* thumbnail;
    };
    // Again the longer side becomes 96: for 1000 by 3001 the width is 31.99, rounded to 32. The
    // stored size is reported and not the reduced one used for decoding. For the CMYK picture only
    // the size is compared.
    const Case cases[] = {
        {"wide.jpg", 2400, 1800, "96x72 close"},
        {"tall.jpg", 1000, 3001, "32x96 close"},
        {"grey.jpg", 2100, 1400, "96x64 close"},
        {"cmyk.jpg", 1600, 1200, "96x72"},
        {"small.jpg", 150, 100, "96x64 close"},
        {"too_wide.jpg", {}, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = (files / c.name).string();
        allow_preview_path(*state->previews, path);
        const Json p = preview_ok(path);
        if (!c.width) {
            EXPECT_EQ(p, nulls(fs::file_size(path)));
            continue;
        }
        EXPECT_EQ(p["width"], *c.width);
        EXPECT_EQ(p["height"], *c.height);
        ASSERT_TRUE(p["thumbnail"].is_string());
        // The expected text itself decides whether the script compares pixels, so the two cannot
        // disagree.
        const bool compare = std::string_view(c.thumbnail).find("close") != std::string_view::npos;
        auto r = test::run_python(check, {p["thumbnail"].get<std::string>(), path, compare ? "1" : "0"});
        EXPECT_EQ(r.out, std::string(c.thumbnail) + "\n") << r.err;
    }
}

// A file whose bytes change while its time and size stay the same is served from the cache,
// which shows that the second reply did not decode; a new time makes it decode afresh.
TEST_F(PreviewTest, ACacheHitDoesNotDecodeAgainAndARewriteDoes) {
    const auto path = files / "pic.png";
    auto made = test::run_python("import sys\nfrom PIL import Image\nImage.new('RGB', (8, 4), (9, 9, 9)).save(sys.argv[1])",
                                 {path.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    allow_preview_path(*state->previews, path.string());
    const Json first = preview_ok(path.string());
    EXPECT_EQ(first["width"], 8);

    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Had the second call decoded the file, these bytes would have given nulls instead of the
    // first reply.
    test::write_file(path, std::string(static_cast<std::size_t>(before.st_size), 'x'));  // same size, not an image
    // Writing the file changed its times, so both are put back to the nanosecond; otherwise the
    // cached preview would not be used.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(preview_ok(path.string()), first);

    // The modification time moves on by five seconds while the size stays, so the time alone must
    // make the cached preview stale. The new decoding fails, and the reply holds nulls.
    const struct timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_EQ(preview_ok(path.string()), nulls(static_cast<std::uint64_t>(before.st_size)));
}

TEST_F(PreviewTest, TheCacheIsEmptiedWhenItHoldsFourHundredPreviews) {
    // The size is read under the cache's own mutex, the same rule that other users of the map have
    // to follow.
    auto cached = [&] {
        std::lock_guard<std::mutex> lock(state->previews->cache_mutex);
        return state->previews->thumbnail_cache.size();
    };
    // build_preview is called directly, without the permission check, so none of these paths needs
    // a grant. Text files give no picture, but their previews are cached all the same.
    for (int i = 0; i < 400; ++i) {
        const auto p = (files / ("f" + std::to_string(i) + ".txt")).string();
        test::write_file(p, "x");
        build_preview(*state->previews, p);
    }
    EXPECT_EQ(cached(), 400u);
    build_preview(*state->previews, (files / "f0.txt").string());  // a hit adds nothing
    EXPECT_EQ(cached(), 400u);
    test::write_file(files / "one more.txt", "y");
    build_preview(*state->previews, (files / "one more.txt").string());
    // The preview that came to a full cache emptied it and was then stored, which leaves 1.
    // Dropping just one old preview would have left 400.
    EXPECT_EQ(cached(), 1u);
}

}  // namespace
}  // namespace kestrin
