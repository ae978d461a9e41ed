#pragma once
// A TrueType font read with HarfBuzz: character to glyph mapping, advances, the metrics a PDF
// font descriptor needs, and subsetting with glyph ids kept (so CID = glyph id).

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace kestrin::pdf {

struct FontMetrics {
    unsigned units_per_em = 1000;
    int ascent = 0;       // font units
    int descent = 0;      // negative below the baseline
    int cap_height = 0;
    int bbox[4] = {0, 0, 0, 0};  // xMin, yMin, xMax, yMax
    unsigned weight_class = 400;
    bool fixed_pitch = false;
};

class TrueTypeFont {
public:
    // The bytes must outlive the font (built-in resources are static). Throws
    // std::runtime_error when they are not a usable TrueType font.
    explicit TrueTypeFont(std::span<const unsigned char> bytes);
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    // Glyph id of a code point; 0 (.notdef) when the font has none.
    std::uint32_t glyph(char32_t cp) const;
    // Advance width in font units.
    int advance(std::uint32_t gid) const;
    const FontMetrics& metrics() const { return metrics_; }

    // TrueType bytes holding the given glyphs (and .notdef) under their original ids.
    std::string subset(const std::set<std::uint32_t>& glyphs, const std::set<char32_t>& code_points) const;

private:
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    FontMetrics metrics_;
};

// Decodes UTF-8; an invalid sequence gives one U+FFFD.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t cp);

}  // namespace kestrin::pdf
