/*
 * Produces the thumbnail's dimensions and turns raw RGB pixels into a PNG held in memory, then
 * into text for a data URL. encode_png_rgb checks the buffer size before encode_into hands row
 * pointers to libpng, which writes through a callback into a string.
 */
#include "analysis/previews/thumbnail.hpp"

#include <png.h>

#include <csetjmp>

#include "base/encoding.hpp"

namespace kestrin {

namespace {

// libpng calls this many times with pieces of the file; the io pointer is the string given to
// png_set_write_fn.
void append_to_string(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// A null flush callback would make libpng fall back to its stdio version, which treats the io
// pointer as a FILE.
void no_flush(png_structp) {}

// libpng reports errors by longjmp to the setjmp point below; nothing with a destructor may
// live between the two.
bool encode_into(std::string& out, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns 0 at first and non-zero after a libpng error. `out` may then hold part of a
    // PNG, which encode_png_rgb discards.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_to_string, no_flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rgb + y * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t side) {
    auto scaled = [side](std::uint64_t shorter, std::uint64_t longer) {
        // Adding half the divisor rounds to nearest: 4000 x 3000 with side 96 gives (3000 * 96 * 2
        // + 4000) / 8000 = 72. A 10000 x 10 strip would give 0 and is raised to 1.
        const std::uint64_t v = (shorter * side * 2 + longer) / (longer * 2);  // rounded
        return static_cast<std::uint32_t>(v < 1 ? 1 : v);
    };
    if (width >= height) return {side, scaled(height, width)};
    return {scaled(width, height), side};
}

std::optional<std::string> encode_png_rgb(const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                          std::uint32_t height) {
    // The length must match exactly, for example 96 * 72 * 3 = 20736 bytes, because encode_into
    // reads every row without a bounds check.
    if (width == 0 || height == 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) return std::nullopt;
    std::string out;
    if (!encode_into(out, rgb.data(), width, height)) return std::nullopt;
    return out;
}

std::string png_data_url(const std::string& png) {
    return "data:image/png;base64," + base64_encode(reinterpret_cast<const unsigned char*>(png.data()), png.size());
}

}  // namespace kestrin
