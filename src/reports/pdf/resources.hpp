/*
 * Exposes the fonts and the logo as read-only byte spans, pairing each embedded array with its
 * size constant. The arrays have static storage, so the spans stay valid for the whole run, which
 * meets Document's demand that font bytes outlive it.
 */
#pragma once
// Fonts and logo built into the program (generated at build time by cmake/report_resources.cmake).

#include <cstddef>
#include <span>

namespace kestrin::reports::resources {

// The bounds are unknown here, so sizeof cannot be used and each length needs its own constant.
extern const unsigned char inter_regular_ttf[];
extern const std::size_t inter_regular_ttf_size;
extern const unsigned char inter_semibold_ttf[];
extern const std::size_t inter_semibold_ttf_size;
extern const unsigned char mono_ttf[];
extern const std::size_t mono_ttf_size;
extern const unsigned char sans_fallback_ttf[];
extern const std::size_t sans_fallback_ttf_size;
extern const unsigned char cjk_fallback_ttf[];
extern const std::size_t cjk_fallback_ttf_size;
extern const unsigned char logo_png[];
extern const std::size_t logo_png_size;

// Builds just a pointer and a length; the bytes are not copied.
inline std::span<const unsigned char> inter_regular() { return {inter_regular_ttf, inter_regular_ttf_size}; }
inline std::span<const unsigned char> inter_semibold() { return {inter_semibold_ttf, inter_semibold_ttf_size}; }
inline std::span<const unsigned char> mono() { return {mono_ttf, mono_ttf_size}; }
inline std::span<const unsigned char> sans_fallback() { return {sans_fallback_ttf, sans_fallback_ttf_size}; }
inline std::span<const unsigned char> cjk_fallback() { return {cjk_fallback_ttf, cjk_fallback_ttf_size}; }
inline std::span<const unsigned char> logo() { return {logo_png, logo_png_size}; }

}  // namespace kestrin::reports::resources
