/*
 * Loads a TrueType font through HarfBuzz, answers glyph and advance lookups, and cuts the font
 * down to the glyphs in use; two helpers convert between UTF-8 and code points. The constructor
 * checks the font and caches its metrics, and later calls read the same face and font objects.
 * Glyph ids survive subsetting, so ids obtained from glyph() before the subset is made still name
 * the same shapes in it.
 */
#include "reports/pdf/truetype_font.hpp"
#include "base/utf8.hpp"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <stdexcept>


namespace kestrin::pdf {

namespace {

// Font files are big-endian: bytes 03 E8 give 1000. Without the unsigned char casts, E8 could
// sign-extend where char is signed and corrupt the high byte.
std::uint16_t be16(const char* p) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]));
}

// A table's bytes, or an empty view when the face has no such table (or it is too short).
class Table {
public:
    // The face hands out a counted reference to the table, which the destructor gives back;
    // copying is disabled so that it is released once.
    Table(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
        data_ = hb_blob_get_data(blob_, &length_);
    }
    ~Table() { hb_blob_destroy(blob_); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    // u16 and s16 do no bounds check, so call this first with the end of the last field to be
    // read.
    bool has(unsigned bytes) const { return data_ != nullptr && length_ >= bytes; }
    std::uint16_t u16(unsigned offset) const { return be16(data_ + offset); }
    // Reinterprets the same 16 bits as two's complement: FF38 gives -200.
    std::int16_t s16(unsigned offset) const { return static_cast<std::int16_t>(u16(offset)); }

private:
    hb_blob_t* blob_;
    const char* data_ = nullptr;
    unsigned length_ = 0;
};

}  // namespace

TrueTypeFont::TrueTypeFont(std::span<const unsigned char> bytes) {
    // Read-only mode makes the blob refer to the caller's bytes rather than copy them, hence the
    // lifetime rule on the constructor.
    blob_ = hb_blob_create_or_fail(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    if (blob_ == nullptr) throw std::runtime_error("font bytes cannot be read");
    face_ = hb_face_create(blob_, 0);
    const unsigned glyph_count = hb_face_get_glyph_count(face_);
    Table glyf(face_, HB_TAG('g', 'l', 'y', 'f'));
    Table head(face_, HB_TAG('h', 'e', 'a', 'd'));
    // Requiring glyf turns away OpenType fonts whose outlines are in another format; 54 bytes is
    // the full head table, which covers the bounding box read below.
    if (glyph_count == 0 || !glyf.has(1) || !head.has(54)) {
        // A throwing constructor does not run the destructor, so both handles are released by
        // hand.
        hb_face_destroy(face_);
        hb_blob_destroy(blob_);
        throw std::runtime_error("not a TrueType font with glyph outlines");
    }
    font_ = hb_font_create(face_);
    metrics_.units_per_em = hb_face_get_upem(face_);
    // With the scale equal to the units per em, HarfBuzz positions and advances come out in font
    // units.
    hb_font_set_scale(font_, static_cast<int>(metrics_.units_per_em), static_cast<int>(metrics_.units_per_em));

    hb_position_t v = 0;
    if (hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v)) metrics_.ascent = v;
    if (hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v)) metrics_.descent = v;
    if (hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &v))
        metrics_.cap_height = v;
    else
        metrics_.cap_height = metrics_.ascent;
    // Four signed values at offsets 36, 38, 40 and 42, in the order xMin, yMin, xMax, yMax.
    for (int i = 0; i < 4; ++i) metrics_.bbox[i] = head.s16(36 + 2 * static_cast<unsigned>(i));
    Table os2(face_, HB_TAG('O', 'S', '/', '2'));
    if (os2.has(6)) metrics_.weight_class = os2.u16(4);
    Table post(face_, HB_TAG('p', 'o', 's', 't'));
    // The fixed-pitch field is 32 bits wide at offset 12, so either non-zero half means
    // monospaced.
    if (post.has(16)) metrics_.fixed_pitch = post.u16(12) != 0 || post.u16(14) != 0;
}

TrueTypeFont::~TrueTypeFont() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

std::uint32_t TrueTypeFont::glyph(char32_t cp) const {
    hb_codepoint_t gid = 0;
    if (!hb_font_get_nominal_glyph(font_, static_cast<hb_codepoint_t>(cp), &gid)) return 0;
    return gid;
}

int TrueTypeFont::advance(std::uint32_t gid) const { return hb_font_get_glyph_h_advance(font_, gid); }

std::string TrueTypeFont::subset(const std::set<std::uint32_t>& glyphs, const std::set<char32_t>& code_points) const {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) throw std::runtime_error("font subset input cannot be created");
    hb_set_t* gids = hb_subset_input_glyph_set(input);
    // Glyph 0 stays in every subset because it is what characters without a glyph are drawn with.
    hb_set_add(gids, 0);
    for (auto g : glyphs) hb_set_add(gids, g);
    // Code points are passed besides the glyph ids so that the subset keeps their character
    // mappings.
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    for (auto cp : code_points) hb_set_add(unicodes, static_cast<hb_codepoint_t>(cp));
    // Layout tables are of no use to a PDF viewer, which places glyphs by the /W widths.
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                         HB_TAG('S', 'T', 'A', 'T'), HB_TAG('k', 'e', 'r', 'n')})
        hb_set_add(drop, tag);
    // Retaining ids keeps glyph 500 at 500 even when few others remain; the second flag keeps the
    // drawn shape of glyph 0, which would otherwise be blanked.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_face_t* result = hb_subset_or_fail(face_, input);
    hb_subset_input_destroy(input);
    if (result == nullptr) throw std::runtime_error("font subsetting failed");
    hb_blob_t* out = hb_face_reference_blob(result);
    unsigned length = 0;
    const char* data = hb_blob_get_data(out, &length);
    // The bytes are copied out here because data belongs to the blob destroyed next.
    std::string bytes(data == nullptr ? "" : std::string(data, length));
    hb_blob_destroy(out);
    hb_face_destroy(result);
    if (bytes.empty()) throw std::runtime_error("font subsetting gave no bytes");
    return bytes;
}

std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    // Each pass consumes at least one byte and adds one code point, so the byte count is enough
    // room.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        if (const auto cp = utf8_scalar_at(s, i, len)) {
            out.push_back(*cp);
            i += len;
            continue;
        }
        // E2 82 41 gives U+FFFD for E2, skips 82, then decodes 41 as "A". The unconditional step
        // past the first bad byte guarantees progress.
        out.push_back(0xFFFD);
        ++i;
        // Skip the continuation bytes of the broken sequence.
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

// Picks the shortest form by range: U+20AC falls in the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace kestrin::pdf
