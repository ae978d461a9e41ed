// BMP, our own reader: Windows and OS/2 headers, 1/2/4/8-bit palettes, 16/24/32-bit pixels
// with or without bit fields, RLE8 and RLE4. Bottom-up and top-down row orders.

#include <bit>
#include <cstring>
#include <vector>

#include "analysis/image/decoders.hpp"
#include "analysis/little_endian.hpp"

namespace kestrin::image_detail {

namespace {

// Neither reader checks bounds: the caller must know that the two or four bytes from `at` on are
// in the file.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) { return load_le16(b.data() + at); }
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) { return load_le32(b.data() + at); }

// One colour channel inside a packed pixel. The mask's lowest set bit gives the shift and its
// number of set bits the largest value: 0x03E0 has shift 5 and five bits, so max is 31.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    explicit Field(std::uint32_t m = 0) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        const int bits = std::popcount(m >> shift) > 31 ? 31 : std::popcount(m >> shift);
        max = (bits >= 32) ? 0xffffffffu : ((1u << bits) - 1u);
    }
    std::uint8_t get(std::uint32_t px) const {
        if (!mask || !max) return 0;
        const std::uint64_t v = (px & mask) >> shift;
        // Adding half of max rounds to the nearest: with max 31, v 16 gives (4080 + 15) / 31 =
        // 132. The product needs the 64 bits of v, since a wide mask's value times 255 overflows
        // 32.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

struct Header {
    std::uint32_t data_offset = 0, header_size = 0;
    std::uint64_t width = 0, height = 0;
    std::uint32_t bpp = 0, compression = kRgb, colours_used = 0;
    std::size_t palette_entry = 4;  // bytes of a palette entry
    bool top_down = false;
};

// The file header and the OS/2 core or Windows info header; the sides are positive.
Header read_header(std::span<const std::uint8_t> b) {
    if (b.size() < 26) fail("BMP header is truncated");
    Header hd;
    hd.data_offset = u32(b, 10);
    hd.header_size = u32(b, 14);
    // The sum is made in 64 bits because a header_size near 2^32 would wrap in 32 and pass.
    if (hd.header_size < 12 || 14 + static_cast<std::uint64_t>(hd.header_size) > b.size())
        fail("BMP header is truncated");

    std::int64_t width = 0, height = 0;
    if (hd.header_size == 12) {  // OS/2 core header
        width = static_cast<std::int16_t>(u16(b, 18));
        height = static_cast<std::int16_t>(u16(b, 20));
        hd.bpp = u16(b, 24);
        hd.palette_entry = 3;
    } else {
        // From here the header has at least 40 bytes, and the check above showed that all of it is
        // in the file, so the reads up to offset 49 are in range.
        if (hd.header_size < 40) fail("BMP header of unsupported size " + std::to_string(hd.header_size));
        width = static_cast<std::int32_t>(u32(b, 18));
        height = static_cast<std::int32_t>(u32(b, 22));
        hd.bpp = u16(b, 28);
        hd.compression = u32(b, 30);
        hd.colours_used = u32(b, 46);
    }
    // The sign is flipped in 64 bits, so the lowest 32-bit height, -2147483648, becomes 2147483648
    // instead of overflowing.
    hd.top_down = height < 0;
    if (hd.top_down) height = -height;
    if (width <= 0 || height <= 0) fail("BMP has a zero or negative width or height");
    hd.width = static_cast<std::uint64_t>(width);
    hd.height = static_cast<std::uint64_t>(height);
    return hd;
}

struct Fields {
    Field r, g, b;
};

// The bit fields of 16- and 32-bit pixels; refuses compressions and depths not read here.
Fields read_fields(std::span<const std::uint8_t> b, const Header& hd) {
    Fields f;
    const std::uint32_t compression = hd.compression, bpp = hd.bpp;
    if (compression == kBitFields || compression == kAlphaBitFields) {
        if (bpp != 16 && bpp != 32) fail("BMP bit fields need 16 or 32 bits a pixel");
        // Offset 54 is right after a 40-byte header; in a longer header the same place lies inside
        // it. An alpha mask is not read.
        const std::size_t at = 14 + 40;
        if (at + 12 > b.size()) fail("BMP bit fields are truncated");
        f.r = Field(u32(b, at));
        f.g = Field(u32(b, at + 4));
        f.b = Field(u32(b, at + 8));
    } else if (compression == kRgb && bpp == 16) {
        f.r = Field(0x7C00), f.g = Field(0x03E0), f.b = Field(0x001F);
    } else if (compression == kRgb && bpp == 32) {
        f.r = Field(0xFF0000), f.g = Field(0xFF00), f.b = Field(0xFF);
    } else if (compression == kRle8 && bpp != 8) {
        fail("BMP RLE8 needs 8 bits a pixel");
    } else if (compression == kRle4 && bpp != 4) {
        fail("BMP RLE4 needs 4 bits a pixel");
    } else if (compression != kRgb && compression != kRle8 && compression != kRle4) {
        fail("BMP compression " + std::to_string(compression) + " is not supported");
    }
    // read_palette shifts by bpp and the switch in decode_rows has no default case, so both rely
    // on no other depth getting past this.
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        fail("BMP of " + std::to_string(bpp) + " bits a pixel is not supported");
    return f;
}

// Palette, right after the header (and bit fields of a 40-byte header), as RGB triplets.
std::vector<std::uint8_t> read_palette(std::span<const std::uint8_t> b, const Header& hd) {
    std::vector<std::uint8_t> palette;
    if (hd.bpp <= 8) {
        std::size_t count = hd.colours_used ? hd.colours_used : (1u << hd.bpp);
        count = std::min<std::size_t>(count, 256);
        const std::size_t at = 14 + hd.header_size;
        // Counts the entries that are wholly in the file: 10 bytes left hold two of 4 bytes. A
        // short palette is no error, since put_index draws a missing entry black.
        const std::size_t avail = at < b.size() ? (b.size() - at) / hd.palette_entry : 0;
        count = std::min(count, avail);
        palette.resize(count * 3);
        for (std::size_t i = 0; i < count; ++i) {
            palette[3 * i] = b[at + i * hd.palette_entry + 2];
            palette[3 * i + 1] = b[at + i * hd.palette_entry + 1];
            palette[3 * i + 2] = b[at + i * hd.palette_entry];
        }
    }
    return palette;
}

// The picture being filled, addressed by rows in file order.
struct Canvas {
    RgbImage& out;
    const Header& hd;
    const std::vector<std::uint8_t>& palette;

    std::uint8_t* row(std::uint64_t file_row) const {
        // With height 3, row 0 of a bottom-up file lands on y 2. file_row must be below height, or
        // the subtraction wraps to a huge offset.
        const std::uint64_t y = hd.top_down ? file_row : hd.height - 1 - file_row;
        return out.pixels.data() + y * hd.width * 3;
    }
    // A palette index past the palette is black.
    void put_index(std::uint8_t* p, std::uint32_t idx) const {
        if (idx * 3 + 2 < palette.size()) {
            p[0] = palette[idx * 3], p[1] = palette[idx * 3 + 1], p[2] = palette[idx * 3 + 2];
        } else {
            p[0] = p[1] = p[2] = 0;
        }
    }
};

// RLE8 and RLE4: runs, absolute runs, end of line, end of picture and deltas; pixels outside
// the picture are dropped.
void decode_rle(std::span<const std::uint8_t> data, const Canvas& c) {
    if (c.hd.top_down) fail("BMP with RLE cannot be top-down");
    const bool rle8 = c.hd.compression == kRle8;
    const std::uint64_t w = c.hd.width, h = c.hd.height;
    std::size_t i = 0;
    std::uint64_t x = 0, row = 0;
    auto put = [&](std::uint32_t idx) {
        // x moves on even when the pixel is dropped, and the test comes before row() because that
        // needs a row inside the picture.
        if (x < w && row < h) c.put_index(c.row(row) + x * 3, idx);
        ++x;
    };
    // Data that fills the last row and ends it stops the loop without an end-of-picture code.
    while (row < h) {
        if (i + 2 > data.size()) fail("BMP RLE data ends early");
        const std::uint32_t n = data[i], v = data[i + 1];
        i += 2;
        if (n > 0) {
            // An RLE4 run alternates the two halves of v, high half first: n 3 and v 0x12 give 1,
            // 2, 1.
            for (std::uint32_t k = 0; k < n; ++k) put(rle8 ? v : ((k & 1) ? (v & 0xF) : (v >> 4)));
        } else if (v == 0) {
            x = 0, ++row;
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            if (i + 2 > data.size()) fail("BMP RLE data ends early");
            // A delta moves right and up without writing; the pixels passed over keep the zeros
            // make_rgb gave them, so they are black whatever palette entry 0 is.
            x += data[i], row += data[i + 1];
            i += 2;
        } else {
            const std::size_t bytes = rle8 ? v : (v + 1) / 2;
            if (i + bytes > data.size()) fail("BMP RLE data ends early");
            for (std::uint32_t k = 0; k < v; ++k)
                put(rle8 ? data[i + k] : ((k & 1) ? (data[i + k / 2] & 0xF) : (data[i + k / 2] >> 4)));
            // Absolute runs are padded to an even length, 3 bytes to 4. If the pad byte is
            // missing, i passes the end and the check at the top of the loop fails.
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
}

// Uncompressed rows, each padded to four bytes.
void decode_rows(std::span<const std::uint8_t> data, const Fields& f, const Canvas& c) {
    const std::uint64_t w = c.hd.width, h = c.hd.height;
    const std::uint32_t bpp = c.hd.bpp;
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 12 bytes
    // with 3 of padding.
    const std::uint64_t stride = (w * bpp + 31) / 32 * 4;
    if (stride * h > data.size()) fail("BMP pixel data is truncated");
    for (std::uint64_t r = 0; r < h; ++r) {
        const std::uint8_t* src = data.data() + r * stride;
        std::uint8_t* dst = c.row(r);
        for (std::uint64_t x = 0; x < w; ++x, dst += 3) {
            switch (bpp) {
                case 1: case 2: case 4: case 8: {
                    const std::uint64_t bit = x * bpp;
                    const std::uint32_t byte = src[bit / 8];
                    // The leftmost pixel is in the highest bits: with 4 bits a pixel, x 1 starts
                    // at bit 4 and shifts by 0, taking the low half.
                    const std::uint32_t idx = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                    c.put_index(dst, idx);
                    break;
                }
                case 24:
                    dst[0] = src[3 * x + 2], dst[1] = src[3 * x + 1], dst[2] = src[3 * x];
                    break;
                case 16: {
                    const std::uint32_t px = load_le16(src + 2 * x);
                    dst[0] = f.r.get(px), dst[1] = f.g.get(px), dst[2] = f.b.get(px);
                    break;
                }
                case 32: {
                    const std::uint32_t px = load_le32(src + 4 * x);
                    dst[0] = f.r.get(px), dst[1] = f.g.get(px), dst[2] = f.b.get(px);
                    break;
                }
            }
        }
    }
}

}  // namespace

RgbImage decode_bmp(std::span<const std::uint8_t> b, Budget& budget) {
    const Header hd = read_header(b);
    // Checks the sides and books the bytes that make_rgb allocates below, three a pixel.
    budget.reserve_pixels(hd.width, hd.height, 3);
    const Fields fields = read_fields(b, hd);
    const std::vector<std::uint8_t> palette = read_palette(b, hd);
    // An offset past the end would make subspan undefined; one exactly at the end leaves no
    // pixels.
    if (hd.data_offset >= b.size()) fail("BMP pixel data is missing");
    const auto data = b.subspan(hd.data_offset);

    RgbImage out = make_rgb(static_cast<std::uint32_t>(hd.width), static_cast<std::uint32_t>(hd.height));
    const Canvas canvas{out, hd, palette};
    if (hd.compression == kRle8 || hd.compression == kRle4)
        decode_rle(data, canvas);
    else
        decode_rows(data, fields, canvas);
    return out;
}

}  // namespace kestrin::image_detail
