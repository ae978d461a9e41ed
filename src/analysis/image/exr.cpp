// OpenEXR through the library's RGBA interface, read in bands of rows. The header is scanned
// by our own code first, so the picture's size is checked before the library sees the file
// and allocates anything sized by it. Half-float values are clamped to 0..1, multiplied by 255
// and rounded; there is no tone mapping.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <ImfArray.h>
#include <ImfHeader.h>
#include <ImathBox.h>

#include "analysis/image/decoders.hpp"
#include "analysis/little_endian.hpp"

namespace kestrin::image_detail {

namespace {

// A read cursor over the caller's bytes. It owns nothing, so the span must outlive both this
// stream and the Imf::RgbaInputFile built on it.
class MemoryStream : public Imf::IStream {
public:
    explicit MemoryStream(std::span<const std::uint8_t> bytes) : Imf::IStream("memory"), bytes_(bytes) {}
    bool read(char c[], int n) override {
        // seekg accepts any position, so pos_ may lie past the end. The inner min turns what is
        // left into zero there instead of letting the subtraction wrap: with 100 bytes and pos_ at
        // 120, 100 - 100 = 0 remain and a read of one byte throws.
        if (n < 0 || static_cast<std::uint64_t>(n) > bytes_.size() - std::min<std::uint64_t>(pos_, bytes_.size()))
            throw std::runtime_error("OpenEXR data ends early");
        std::memcpy(c, bytes_.data() + pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::uint64_t>(n);
        // The read itself has succeeded at this point; false tells the library that it took the
        // last byte.
        return pos_ < bytes_.size();
    }
    std::uint64_t tellg() override { return pos_; }
    void seekg(std::uint64_t pos) override { pos_ = pos; }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t pos_ = 0;
};

// The sides are 64-bit because a window between two 32-bit corners can be 2^32 wide. The tile
// sides stay 0 when the header has no tiles attribute.
struct HeaderFacts {
    std::int64_t width = 0, height = 0;
    std::uint64_t channels = 0;
    std::uint64_t tile_w = 0, tile_h = 0;
};

// Does no bounds check, so callers first make sure that four bytes exist at the offset.
std::int32_t i32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(load_le32(b.data() + at));
}

// Reads the first header's attributes up to its terminating null byte.
HeaderFacts scan_header(std::span<const std::uint8_t> b) {
    if (b.size() < 8) fail("OpenEXR header is truncated");
    // The low byte of this field is the format version and the bits above it are feature flags:
    // 0x802 is version 2 with the deep-data bit set, and is refused two lines below.
    const auto flags = static_cast<std::uint32_t>(i32(b, 4));
    if ((flags & 0xff) != 2) fail("OpenEXR version " + std::to_string(flags & 0xff) + " is not supported");
    if (flags & 0x800) fail("deep OpenEXR files are not supported");
    HeaderFacts f;
    bool have_window = false;
    std::size_t pos = 8;
    // Reads a null-terminated string at pos and leaves pos after the null. It shares pos with the
    // loop below, so the calls must follow the order of the file.
    auto read_text = [&]() {
        const auto start = pos;
        while (pos < b.size() && b[pos] != 0) ++pos;
        if (pos >= b.size()) fail("OpenEXR header is truncated");
        std::string s(reinterpret_cast<const char*>(b.data() + start), pos - start);
        ++pos;
        return s;
    };
    // One turn per attribute: name, type, 32-bit value size, then the value. A null byte where a
    // name would start ends the header.
    for (;;) {
        if (pos >= b.size()) fail("OpenEXR header is truncated");
        if (b[pos] == 0) break;
        const std::string name = read_text();
        const std::string type = read_text();
        if (pos + 4 > b.size()) fail("OpenEXR header is truncated");
        const std::int32_t size = i32(b, pos);
        pos += 4;
        // The check before the size was read keeps pos within the data, so the subtraction cannot
        // wrap. A negative size is refused before the cast would make it huge.
        if (size < 0 || static_cast<std::uint64_t>(size) > b.size() - pos) fail("OpenEXR header is truncated");
        const std::size_t at = pos;
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            // The box holds min x, min y, max x, max y with inclusive corners, hence the + 1: 0 to
            // 1919 is 1920 wide. Widening to 64 bits first keeps extreme corners from overflowing.
            f.width = static_cast<std::int64_t>(i32(b, at + 8)) - i32(b, at) + 1;
            f.height = static_cast<std::int64_t>(i32(b, at + 12)) - i32(b, at + 4) + 1;
            have_window = true;
        } else if (name == "tiles" && type == "tiledesc" && size >= 8) {
            // Going through unsigned makes a negative tile side a very large one, which then
            // counts in full against the budget.
            f.tile_w = static_cast<std::uint32_t>(i32(b, at));
            f.tile_h = static_cast<std::uint32_t>(i32(b, at + 4));
        } else if (name == "channels" && type == "chlist") {
            std::size_t p = at;
            const std::size_t end = at + static_cast<std::size_t>(size);
            while (p < end && b[p] != 0) {
                while (p < end && b[p] != 0) ++p;
                // Skips the name's null byte and the 16 bytes of fixed fields that follow it. This
                // may step past end, where the outer condition stops the loop.
                p += 1 + 16;
                ++f.channels;
            }
        }
        // Moves by the declared size whatever the attribute was, so unknown ones are skipped and
        // the channel count above cannot shift the scan.
        pos += static_cast<std::size_t>(size);
    }
    if (!have_window) fail("OpenEXR header has no data window");
    if (f.width <= 0 || f.height <= 0) fail("image has a zero width or height");
    return f;
}

}  // namespace

// Order matters here: scan the header, reserve every buffer from its facts, and only then let the
// library open the data.
RgbImage decode_exr(std::span<const std::uint8_t> bytes, Budget& budget) {
    // The library's set-up runs once per process; concurrent first decodes wait for it to finish.
    static std::once_flag once;
    std::call_once(once, [] { Imf::staticInitialize(); });

    const HeaderFacts facts = scan_header(bytes);
    const auto w = static_cast<std::uint64_t>(facts.width), h = static_cast<std::uint64_t>(facts.height);
    constexpr std::uint64_t kBand = 16;
    // scan_header has refused sides of zero or less, so the casts to unsigned above keep their
    // values.
    budget.reserve_pixels(w, h, 3);
    // The band buffer holds at most 16 rows of four half-floats each: 1920 pixels across take 1920
    // * 16 * 8 = 245760 bytes.
    budget.reserve_pixels(w, std::min(h, kBand), sizeof(Imf::Rgba));
    // The library's line or tile buffers: up to 256 lines (or one tile) of every channel.
    budget.reserve_pixels(w, std::min<std::uint64_t>(h, 256), std::max<std::uint64_t>(facts.channels, 1) * 4);
    // Tiled files add one whole tile, which may be larger than the picture. Four bytes per channel
    // cover the widest sample types, 32-bit float and integer.
    if (facts.tile_w || facts.tile_h)
        budget.reserve_pixels(std::max<std::uint64_t>(facts.tile_w, 1), std::max<std::uint64_t>(facts.tile_h, 1),
                              std::max<std::uint64_t>(facts.channels, 1) * 4);

    try {
        MemoryStream stream(bytes);
        Imf::RgbaInputFile file(stream, 1);
        const Imath::Box2i dw = file.dataWindow();
        // The buffers are sized from our scan but filled by the library's window. If the two
        // differed, readPixels and the loops below could run past them.
        if (static_cast<std::int64_t>(dw.max.x) - dw.min.x + 1 != facts.width ||
            static_cast<std::int64_t>(dw.max.y) - dw.min.y + 1 != facts.height)
            fail("OpenEXR data window is inconsistent");
        RgbImage out = make_rgb(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        std::vector<Imf::Rgba> band(static_cast<std::size_t>(w * std::min(h, kBand)));
        for (std::int64_t y0 = dw.min.y; y0 <= dw.max.y; y0 += static_cast<std::int64_t>(kBand)) {
            // The last band may be short: rows 0 to 19 are read as 0 to 15 and 16 to 19.
            const std::int64_t y1 = std::min<std::int64_t>(y0 + static_cast<std::int64_t>(kBand) - 1, dw.max.y);
            // The frame buffer is addressed by absolute coordinates.
            Imf::Rgba* base = band.data() - dw.min.x - static_cast<std::ptrdiff_t>(y0) * static_cast<std::ptrdiff_t>(w);
            // The library stores pixel (x, y) at base + x + y * w, so base changes with each band.
            // With min x 10, y0 32 and w 100, base is band - 10 - 3200 and pixel (10, 32) lands on
            // band[0].
            file.setFrameBuffer(base, 1, static_cast<std::size_t>(w));
            file.readPixels(static_cast<int>(y0), static_cast<int>(y1));
            for (std::int64_t y = y0; y <= y1; ++y) {
                const Imf::Rgba* src = band.data() + static_cast<std::size_t>(y - y0) * w;
                // Output rows count from the top of the data window, which need not start at 0.
                std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y - dw.min.y) * w * 3;
                for (std::uint64_t x = 0; x < w; ++x) {
                    dst[3 * x] = scale_float(static_cast<float>(src[x].r));
                    dst[3 * x + 1] = scale_float(static_cast<float>(src[x].g));
                    dst[3 * x + 2] = scale_float(static_cast<float>(src[x].b));
                }
            }
        }
        return out;
    } catch (const ImageDecodeError&) {
        throw;
    } catch (const std::exception& e) {
        // Exceptions from the library and from MemoryStream::read end up here and leave as the
        // same kind of failure as in the other decoders, with a prefix naming the format.
        fail(std::string("OpenEXR: ") + e.what());
    }
}

}  // namespace kestrin::image_detail
