// GIF through giflib, record by record, for the first image only (DGifSlurp would decode every
// frame). The first image is drawn on the logical screen filled with the background colour;
// its transparent pixels keep the background.

#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "analysis/image/decoders.hpp"

namespace kestrin::image_detail {

namespace {

// giflib reaches this through UserData for as long as the file is open, so it has to outlive the
// GifFileType.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

// At the end of the data it hands over fewer bytes than asked, and giflib reports the short count
// as a read error. Since take is bounded by what is left, pos never passes the size.
int on_read(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<Source*>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), src->bytes.size() - src->pos);
    std::memcpy(out, src->bytes.data() + src->pos, take);
    src->pos += take;
    return static_cast<int>(take);
}

// Closes the file on return and when fail() throws. In decode_gif it is declared after the Source,
// so it is destroyed first, while UserData still points to a live object.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int err = 0;
        if (gif) DGifCloseFile(gif, &err);
    }
};

[[noreturn]] void gif_fail(int code) {
    // GifErrorString returns null for codes it does not know, so there is a fallback text.
    const char* text = GifErrorString(code);
    fail(std::string("GIF: ") + (text ? text : "decoding failed"));
}

}  // namespace

RgbImage decode_gif(std::span<const std::uint8_t> bytes, Budget& budget) {
    Source src{bytes, 0};
    int err = 0;
    // Opening already reads the signature and the screen descriptor, which is why SWidth and
    // SHeight can be used right after.
    GifFileType* gif = DGifOpen(&src, on_read, &err);
    if (!gif) gif_fail(err);
    GifCloser closer{gif};

    const std::uint32_t sw = static_cast<std::uint32_t>(std::max(gif->SWidth, 0));
    const std::uint32_t sh = static_cast<std::uint32_t>(std::max(gif->SHeight, 0));
    // The output has the size of the logical screen, not of the first image, so the screen is what
    // gets reserved.
    budget.reserve_pixels(sw, sh, 3);

    // Colour indices are 0 to 255, so -1 matches none and no pixel is skipped unless an extension
    // names a transparent index.
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) gif_fail(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) fail("GIF holds no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) gif_fail(gif->Error);
            // ext[0] is the length of the data block and the data starts at ext + 1; a graphics
            // control block needs four bytes. When several precede the image, the last one parsed
            // sets the index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            // An extension is a chain of blocks ending in null. All of them must be consumed
            // before giflib can find the next record.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) gif_fail(gif->Error);
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR) gif_fail(gif->Error);
        const GifImageDesc& desc = gif->Image;
        // The image's own colour table takes precedence over the global one.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors) fail("GIF has no colour table");
        if (desc.Width <= 0 || desc.Height <= 0) fail("GIF image has a zero width or height");
        // Pays for the line buffer below, one byte per index. The image may be wider than the
        // screen, so the screen's reservation does not cover it.
        budget.reserve(static_cast<std::uint64_t>(desc.Width));

        RgbImage out = make_rgb(sw, sh);
        // The background index refers to the global table. It is painted only when it lies inside
        // that table and is not the transparent index.
        if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount &&
            gif->SBackGroundColor != transparent) {
            const GifColorType bg = gif->SColorMap->Colors[gif->SBackGroundColor];
            for (std::size_t i = 0; i < out.pixels.size(); i += 3) {
                out.pixels[i] = bg.Red;
                out.pixels[i + 1] = bg.Green;
                out.pixels[i + 2] = bg.Blue;
            }
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        // Draws the decoded line at the image's offset and clips it to the screen. With a screen
        // 100 wide, Left 90 and Width 20, x 0 to 9 land on columns 90 to 99 and the rest is
        // dropped.
        auto draw = [&](int row) {
            const long y = static_cast<long>(desc.Top) + row;
            if (y < 0 || y >= static_cast<long>(sh)) return;
            for (int x = 0; x < desc.Width; ++x) {
                const long ox = static_cast<long>(desc.Left) + x;
                if (ox < 0 || ox >= static_cast<long>(sw)) continue;
                const int idx = line[static_cast<std::size_t>(x)];
                if (idx == transparent) continue;
                GifColorType c{0, 0, 0};
                // An index beyond the colour table is drawn black rather than read past the
                // table's end.
                if (idx < map->ColorCount) c = map->Colors[idx];
                std::uint8_t* p = out.pixels.data() + (static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(ox)) * 3;
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
            }
        };
        if (desc.Interlace) {
            // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4,
            // then 2, 6, then 1, 3, 5, 7, 9.
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < desc.Height; row += step[pass]) {
                    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) gif_fail(gif->Error);
                    draw(row);
                }
        } else {
            for (int row = 0; row < desc.Height; ++row) {
                // Lines that draw will clip away are read as well, because the pixels form one
                // compressed stream and must be taken in sequence.
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) gif_fail(gif->Error);
                draw(row);
            }
        }
        // Returning inside the record loop leaves later frames undecoded.
        return out;
    }
}

}  // namespace kestrin::image_detail
