// WebP through libwebp: still pictures straight into our buffer, animations by their first
// frame through the animation decoder (which allocates a width x height x 4 canvas).

#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

#include "analysis/image/decoders.hpp"

namespace kestrin::image_detail {

RgbImage decode_webp(std::span<const std::uint8_t> bytes, Budget& budget) {
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) fail("WebP header could not be read (status " + std::to_string(static_cast<int>(status)) + ")");
    const auto w = static_cast<std::uint32_t>(std::max(features.width, 0));
    const auto h = static_cast<std::uint32_t>(std::max(features.height, 0));
    budget.reserve_pixels(w, h, 3);
    // The library's own working memory (lossless pictures and animation canvases) is up to
    // four bytes a pixel.
    budget.reserve_pixels(w, h, 4);

    RgbImage out = make_rgb(w, h);
    if (!features.has_animation) {
        if (!WebPDecodeRGBInto(bytes.data(), bytes.size(), out.pixels.data(), out.pixels.size(), static_cast<int>(w) * 3))
            fail("WebP data could not be decoded");
        return out;
    }

    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions opts;
    if (!WebPAnimDecoderOptionsInit(&opts)) fail("WebP animation decoder could not be set up");
    opts.color_mode = MODE_RGBA;
    opts.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> dec(WebPAnimDecoderNew(&data, &opts), WebPAnimDecoderDelete);
    if (!dec) fail("WebP animation could not be read");
    WebPAnimInfo info{};
    if (!WebPAnimDecoderGetInfo(dec.get(), &info) || info.canvas_width != w || info.canvas_height != h)
        fail("WebP animation has an inconsistent canvas");
    std::uint8_t* rgba = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(dec.get(), &rgba, &timestamp) || !rgba) fail("WebP animation frame could not be decoded");
    const std::size_t n = static_cast<std::size_t>(w) * h;
    for (std::size_t i = 0; i < n; ++i) {
        out.pixels[3 * i] = rgba[4 * i];
        out.pixels[3 * i + 1] = rgba[4 * i + 1];
        out.pixels[3 * i + 2] = rgba[4 * i + 2];
    }
    return out;
}

}  // namespace kestrin::image_detail
