#pragma once
// The small picture of a preview: its size, PNG encoding and data URL.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {

// The size that fits `width` × `height` into `side` × `side` with the aspect ratio kept: the
// longer side becomes `side`, the other is rounded and at least 1.
std::pair<std::uint32_t, std::uint32_t> thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t side);

// PNG of tightly packed 8-bit RGB rows; nullopt when the encoder fails.
std::optional<std::string> encode_png_rgb(const std::vector<std::uint8_t>& rgb, std::uint32_t width,
                                          std::uint32_t height);

// "data:image/png;base64," and the Base64 of the PNG.
std::string png_data_url(const std::string& png);

}  // namespace kestrin
