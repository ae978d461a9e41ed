// JPEG through the libjpeg API. Errors leave the library with longjmp back to the frame that
// called setjmp; no C++ object is created between the two, and everything the decode owns
// lives behind a pointer set before setjmp.

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "analysis/image/decoders.hpp"

namespace kestrin::image_detail {

namespace {

// A progressive file can carry a great many small scans, each costing a pass over the picture;
// on_progress stops at this count.
constexpr int kMaxScans = 500;

// pub has to stay the first member: the library knows only a pointer to it, and the callbacks cast
// that pointer back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library requires that error_exit never returns. The text is formatted into the ErrorManager
// first, where it survives the jump to run_decode.
void on_error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces the library's default, which prints to stderr.
void on_output_message(j_common_ptr) {}

// Warnings are passed over, except data that ends early: a cut-off file is an error.
void on_emit_message(j_common_ptr cinfo, int level) {
    // Level -1 marks a warning, and zero or more are trace messages. At the end of its input the
    // library warns and supplies a made-up end marker, so without this a cut-off file would decode
    // with its missing part filled in.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) on_error_exit(cinfo);
}

// The library calls this while it works through the data, so the scan limit also applies inside a
// single long library call.
void on_progress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "JPEG has more than %d scans", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

// Lives on the heap because local variables changed between setjmp and longjmp have indeterminate
// values afterwards. The zeroed cinfo lets jpeg_destroy_decompress run even if creation failed.
struct JpegDecode {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    RgbImage out;
    std::vector<std::uint8_t> row;  // grey and CMYK rows before conversion
    std::string refusal;            // set when we refuse the picture ourselves
};

// Everything that may longjmp happens here. Returns false with d.err.message or d.refusal set.
bool run_decode(JpegDecode& d, std::span<const std::uint8_t> bytes, Budget& budget, bool rgb_and_grey_only,
                JpegReduction* reduction) {
    // setjmp returns 0 when first called and 1 when a callback jumps back, so library errors come
    // out of this line.
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    // Has to follow the create call, which clears the struct apart from a few fields such as err.
    d.cinfo.progress = &d.progress;
    jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.cinfo, TRUE);

    const int comps = d.cinfo.num_components;
    if (comps == 3) {
        // The library converts from the file's colour space, usually YCbCr, while it writes the
        // rows.
        d.cinfo.out_color_space = JCS_RGB;
    } else if (comps == 1) {
        if (d.cinfo.data_precision < 2 || d.cinfo.data_precision > 8) {
            d.refusal = "unsupported JPEG sample precision";
            return false;
        }
        d.cinfo.out_color_space = JCS_GRAYSCALE;
    } else if (comps == 4 && !rgb_and_grey_only) {
        d.cinfo.out_color_space = JCS_CMYK;
    } else {
        d.refusal = "unsupported JPEG colour layout of " + std::to_string(comps) + " components";
        return false;
    }

    // Checked before the library allocates anything sized by the picture.
    try {
        // Reserves the full stored size even when a reduction will give a smaller output. A
        // refusal is caught and returned as text, so that decode_jpeg can destroy the library's
        // state before it throws.
        budget.reserve_pixels(d.cinfo.image_width, d.cinfo.image_height, 3);
        // Four bytes per pixel cover the one-row buffer for CMYK as well as for grey, which needs
        // one.
        if (comps != 3) budget.reserve(static_cast<std::uint64_t>(d.cinfo.image_width) * 4);
    } catch (const ImageDecodeError& e) {
        d.refusal = e.what();
        return false;
    }
    // Passes what is left after the reservations above to the library's own memory manager, capped
    // to fit a 32-bit long.
    d.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(budget.remaining(), 0x7fffffff));

    // The smallest n/8 scale at which both sides are at least twice the target's.
    std::uint32_t want_w = d.cinfo.image_width, want_h = d.cinfo.image_height;
    if (reduction) {
        reduction->stored_width = d.cinfo.image_width;
        reduction->stored_height = d.cinfo.image_height;
        const auto [tw, th] = (*reduction->target)(d.cinfo.image_width, d.cinfo.image_height);
        // For a stored 4000 x 3000 and a target of 500 x 375, 1/8 gives 500 x 375, which is too
        // small, and 2/8 gives 1000 x 750, exactly twice the target, so the loop stops there. If
        // no scale is large enough, it ends with 8/8, the stored size.
        for (unsigned num = 1; num <= 8; ++num) {
            d.cinfo.scale_num = num;
            d.cinfo.scale_denom = 8;
            jpeg_calc_output_dimensions(&d.cinfo);
            if (static_cast<std::uint64_t>(d.cinfo.output_width) >= 2ull * tw &&
                static_cast<std::uint64_t>(d.cinfo.output_height) >= 2ull * th)
                break;
        }
        want_w = d.cinfo.output_width;
        want_h = d.cinfo.output_height;
    }

    jpeg_start_decompress(&d.cinfo);
    const std::uint32_t w = d.cinfo.output_width, h = d.cinfo.output_height;
    // The row stride and buffer sizes below depend on these values; a different layout would make
    // the library write outside a row.
    if (w != want_w || h != want_h || d.cinfo.output_components != (comps == 3 ? 3 : comps)) {
        d.refusal = "unexpected JPEG output layout";
        return false;
    }
    d.out = make_rgb(w, h);
    if (comps != 3) d.row.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(comps));
    // Adobe files store CMYK already inverted, as 255 - ink; the others are inverted in the loop
    // to match.
    const bool inverted = comps == 4 && d.cinfo.saw_Adobe_marker;
    while (d.cinfo.output_scanline < h) {
        // jpeg_read_scanlines advances output_scanline, so the destination has to be worked out
        // before the call.
        std::uint8_t* dst = d.out.pixels.data() + static_cast<std::size_t>(d.cinfo.output_scanline) * w * 3;
        if (comps == 3) {
            JSAMPROW rows[1] = {dst};
            jpeg_read_scanlines(&d.cinfo, rows, 1);
            continue;
        }
        JSAMPROW rows[1] = {d.row.data()};
        jpeg_read_scanlines(&d.cinfo, rows, 1);
        if (comps == 1) {
            for (std::uint32_t x = 0; x < w; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = d.row[x];
        } else {
            for (std::uint32_t x = 0; x < w; ++x) {
                unsigned c = d.row[4 * x], m = d.row[4 * x + 1], y = d.row[4 * x + 2], k = d.row[4 * x + 3];
                if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
                // Stored as (255 - ink): channel = (255 - ink) * (255 - black) / 255.
                dst[3 * x] = static_cast<std::uint8_t>((c * k + 127) / 255);
                dst[3 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
                dst[3 * x + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
            }
        }
    }
    // Reads on to the end marker, so data cut off after the last row still counts as an error.
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

}  // namespace

RgbImage decode_jpeg(std::span<const std::uint8_t> bytes, Budget& budget, bool rgb_and_grey_only,
                     JpegReduction* reduction) {
    auto d = std::make_unique<JpegDecode>();
    // The error manager goes in before run_decode creates the decompressor, because creation can
    // already report errors through it.
    d->cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = on_error_exit;
    d->err.pub.output_message = on_output_message;
    d->err.pub.emit_message = on_emit_message;
    d->progress.progress_monitor = on_progress;
    const bool ok = run_decode(*d, bytes, budget, rgb_and_grey_only, reduction);
    // Runs after success and failure alike, and before fail() throws, so the library's memory is
    // released on both paths.
    jpeg_destroy_decompress(&d->cinfo);
    // refusal is empty when the library itself jumped out; its message is then in err.
    if (!ok) fail(d->refusal.empty() ? std::string(d->err.message) : d->refusal);
    return std::move(d->out);
}

}  // namespace kestrin::image_detail
