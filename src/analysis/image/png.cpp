// PNG through libpng. libpng reports errors with longjmp to the frame of setjmp; the decode's
// state lives behind a pointer set before it.

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "analysis/image/decoders.hpp"

namespace kestrin::image_detail {

namespace {

// The state that must survive a longjmp, also reached by the callbacks through libpng's user
// pointers. rows points into out.pixels, so out must not be resized once rows is filled.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    char message[256] = {};
    RgbImage out;
    std::vector<png_bytep> rows;
    std::string refusal;
};

// libpng does not allow an error handler to return. The message is copied first, cut to 255
// characters if longer, and the jump ends in run_decode.
void on_error(png_structp png, png_const_charp msg) {
    auto* d = static_cast<PngDecode*>(png_get_error_ptr(png));
    std::snprintf(d->message, sizeof d->message, "%s", msg ? msg : "PNG error");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t n) {
    auto* d = static_cast<PngDecode*>(png_get_io_ptr(png));
    // pos never passes the size, so the subtraction cannot wrap. png_error goes through on_error
    // and does not come back.
    if (n > d->bytes.size() - d->pos) png_error(png, "PNG data ends early");
    std::memcpy(out, d->bytes.data() + d->pos, n);
    d->pos += n;
}

bool run_decode(PngDecode& d, Budget& budget) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &d, on_read);
    const DecodeLimits& limits = budget.limits();
    // A limit of 0 means none is set, and the largest side PNG allows is used instead.
    png_set_user_limits(d.png, limits.max_width ? limits.max_width : 0x7fffffffu,
                        limits.max_height ? limits.max_height : 0x7fffffffu);
    // Caps the memory for a single chunk, such as compressed text that expands far beyond its
    // stored size.
    png_set_chunk_malloc_max(d.png, 8000000);
    png_read_info(d.png, d.info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, color = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &w, &h, &depth, &color, &interlace, nullptr, nullptr);
    try {
        budget.reserve_pixels(w, h, 3);
        // The row pointers are paid for too: 4000 rows take 32000 bytes with 8-byte pointers.
        budget.reserve(static_cast<std::uint64_t>(h) * sizeof(png_bytep));
    } catch (const ImageDecodeError& e) {
        d.refusal = e.what();
        return false;
    }

    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
    // Low depths are stretched to the full range, not just padded: a 2-bit 2 becomes 170.
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(d.png);
    if (depth == 16) png_set_scale_16(d.png);
    // Alpha is dropped without blending, so transparent pixels show the colour stored beneath
    // them.
    if (color & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(d.png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(d.png);
    png_set_interlace_handling(d.png);
    // Has to come after the transformations are chosen, so that the row size checked next reflects
    // them.
    png_read_update_info(d.png, d.info);
    // The row pointers are w * 3 bytes apart; longer rows would overwrite their neighbours and run
    // past the end of the picture.
    if (png_get_rowbytes(d.png, d.info) != static_cast<png_size_t>(w) * 3) {
        d.refusal = "unexpected PNG row layout";
        return false;
    }
    d.out = make_rgb(w, h);
    d.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) d.rows[y] = d.out.pixels.data() + static_cast<std::size_t>(y) * w * 3;
    // Runs all the passes of an interlaced file over the same rows.
    png_read_image(d.png, d.rows.data());
    // Reads the chunks after the pixels up to the end chunk, so a file cut off there is an error.
    png_read_end(d.png, nullptr);
    return true;
}

}  // namespace

RgbImage decode_png(std::span<const std::uint8_t> bytes, Budget& budget) {
    auto d = std::make_unique<PngDecode>();
    d->bytes = bytes;
    d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d.get(), on_error, on_warning);
    if (!d->png) fail("PNG decoder could not be created");
    d->info = png_create_info_struct(d->png);
    if (!d->info) {
        png_destroy_read_struct(&d->png, nullptr, nullptr);
        fail("PNG decoder could not be created");
    }
    const bool ok = run_decode(*d, budget);
    // Frees libpng's state before fail() throws; the PngDecode itself is released by its
    // unique_ptr.
    png_destroy_read_struct(&d->png, &d->info, nullptr);
    if (!ok) fail(d->refusal.empty() ? std::string(d->message) : d->refusal);
    return std::move(d->out);
}

}  // namespace kestrin::image_detail
