// TIFF through libtiff, first directory only, pixels in their stored order (the Orientation
// tag is not applied). Reading goes through the RGBA interface, which converts every
// photometric layout the library knows to 8-bit RGBA.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "analysis/image/decoders.hpp"

namespace kestrin::image_detail {

namespace {

// State the callbacks below share through libtiff's client handle: a view of the caller's bytes,
// the read position and the first error text. It doesn't own the bytes, so they have to outlive
// the open TIFF.
struct MemFile {
    std::span<const std::uint8_t> bytes;
    toff_t pos = 0;
    std::string error;
};

// Copies at most what is left, so a read across the end comes back short and one at or past the
// end returns 0. With 10 bytes and pos 8, a request for 4 copies 2 and leaves pos at 10.
tmsize_t on_read(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    if (n <= 0 || f->pos >= f->bytes.size()) return 0;
    const auto take = std::min<toff_t>(static_cast<toff_t>(n), f->bytes.size() - f->pos);
    std::memcpy(buf, f->bytes.data() + f->pos, take);
    f->pos += take;
    return static_cast<tmsize_t>(take);
}
tmsize_t on_write(thandle_t, void*, tmsize_t) { return -1; }
toff_t on_seek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemFile*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = f->pos;
    else if (whence == SEEK_END) base = f->bytes.size();
    else if (whence != SEEK_SET) return static_cast<toff_t>(-1);
    // toff_t is unsigned, so a negative offset arrives wrapped and the addition wraps back: pos 8
    // with an offset of -3 gives 5. A position past the end is accepted here, and on_read then
    // returns 0.
    f->pos = base + off;
    return f->pos;
}
int on_close(thandle_t) { return 0; }
toff_t on_size(thandle_t h) { return static_cast<MemFile*>(h)->bytes.size(); }
// Returning 0 reports that there is no mapping, so libtiff fetches its data through on_read and
// on_seek.
int on_map(thandle_t, void**, toff_t*) { return 0; }
void on_unmap(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* f = static_cast<MemFile*>(user);
    // Only the first message is kept, for decode_tiff to put in its exception. Returning 1 tells
    // libtiff the error is handled, so its global handler is not called as well.
    if (f->error.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        f->error = module ? std::string(module) + ": " + buf : std::string(buf);
    }
    return 1;
}
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

RgbImage decode_tiff(std::span<const std::uint8_t> bytes, Budget& budget) {
    // Declared before tif, so it is still alive when TIFFClose runs with its address as the
    // handle.
    MemFile file{bytes, 0, {}};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> opts(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!opts) fail("TIFF decoder could not be created");
    // Limits each single libtiff allocation to what the budget has left; the constant bound keeps
    // the value positive in a signed 64-bit tmsize_t.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), static_cast<tmsize_t>(std::min<std::uint64_t>(budget.remaining(), 0x7fffffffffffull)));
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), on_error, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), on_warning, &file);
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
        TIFFClientOpenExt("memory", "rm", &file, on_read, on_write, on_seek, on_close, on_size, on_map, on_unmap, opts.get()),
        TIFFClose);
    auto error_text = [&](const char* fallback) { return file.error.empty() ? std::string(fallback) : file.error; };
    if (!tif) fail(error_text("TIFF could not be opened"));

    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    budget.reserve_pixels(w, h, 3);

    // Plain 8-bit RGB(A) and grey strips are read as stored, so alpha is dropped unblended.
    std::uint16_t bits = 0, spp = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // Other layouts, such as 16-bit, tiled, palette or separate-plane data, take the RGBA route
    // further down.
    const bool plain = bits == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif.get()) &&
                       ((photometric == PHOTOMETRIC_RGB && spp >= 3) || (photometric == PHOTOMETRIC_MINISBLACK && spp >= 1));
    if (plain) {
        const tmsize_t line = TIFFScanlineSize(tif.get());
        // The copy loop reads within the first w * spp bytes of the line, so a shorter buffer
        // would be overrun: 10 pixels of 4 samples need 40 bytes.
        if (line < static_cast<tmsize_t>(w) * spp) fail("TIFF scanline size is inconsistent");
        budget.reserve(static_cast<std::uint64_t>(line));
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(line));
        RgbImage out = make_rgb(w, h);
        for (std::uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif.get(), buf.data(), y, 0) < 0) fail(error_text("TIFF pixel data could not be read"));
            std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * w * 3;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* s = buf.data() + static_cast<std::size_t>(x) * spp;
                if (photometric == PHOTOMETRIC_RGB) dst[3 * x] = s[0], dst[3 * x + 1] = s[1], dst[3 * x + 2] = s[2];
                else dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = s[0];
            }
        }
        return out;
    }

    char emsg[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), emsg)) fail(std::string("TIFF: ") + emsg);
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, tif.get(), 0, emsg)) fail(std::string("TIFF: ") + emsg);
    // By default libtiff delivers the raster with a bottom-left origin; requesting the file's own
    // orientation leaves rows and columns unflipped.
    img.req_orientation = img.orientation;
    try {
        budget.reserve_pixels(w, h, 4);
    } catch (...) {
        // img has no owning wrapper, so it is released by hand before the budget's exception
        // travels on.
        TIFFRGBAImageEnd(&img);
        throw;
    }
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
    const int ok = TIFFRGBAImageGet(&img, raster.data(), w, h);
    TIFFRGBAImageEnd(&img);
    if (!ok) fail(error_text("TIFF pixel data could not be read"));

    RgbImage out = make_rgb(w, h);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        // Red sits in the lowest byte of the packed pixel: 0xFF332211 yields 0x11, 0x22, 0x33, and
        // the alpha 0xFF is dropped.
        const std::uint32_t p = raster[i];
        out.pixels[3 * i] = static_cast<std::uint8_t>(TIFFGetR(p));
        out.pixels[3 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
        out.pixels[3 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(p));
    }
    return out;
}

}  // namespace kestrin::image_detail
