#pragma once
// A small PDF writer: pages of drawing operations, TrueType fonts embedded as CID fonts and
// subset on saving, PNG images with their alpha as a soft mask, Flate-compressed streams,
// a classic cross-reference table, and incremental updates appended to a saved file. The file
// is written as it is made: each page as soon as it is added, the fonts and the page tree last.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "reports/pdf/truetype_font.hpp"

namespace kestrin::pdf {

// A4 portrait in points.
inline constexpr float kA4Width = 595.2756f;
inline constexpr float kA4Height = 841.8898f;

struct Rgb {
    float r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct Point {
    float x = 0, y = 0;  // points from the lower-left corner
};

using FontId = std::size_t;
using ImageId = std::size_t;

struct SetFill {
    Rgb colour;
};
struct SetStroke {
    Rgb colour;
};
struct SetLineWidth {
    float width = 1;
};
struct Polyline {
    std::vector<Point> points;
};
struct FilledPolygon {
    std::vector<Point> points;
};
// A text section: the baseline of the first glyph starts at `at`.
struct TextRun {
    FontId font = 0;
    float size = 10;
    Point at;
    std::string text;  // UTF-8
};
// An image whose lower-left corner is at `at`, sized by its pixels at `dpi`.
struct PlaceImage {
    ImageId image = 0;
    Point at;
    float dpi = 72;
};

using Op = std::variant<SetFill, SetStroke, SetLineWidth, Polyline, FilledPolygon, TextRun, PlaceImage>;
using PageOps = std::vector<Op>;

// Where the objects of a saved file are, for an incremental update to find them.
struct SavedLayout {
    std::size_t size = 0;  // bytes of the file, which end in a line break
    std::size_t xref_offset = 0;
    int object_count = 0;  // the trailer's /Size
    int catalog = 0;
    int info = 0;
    int resources = 0;
    std::vector<int> page_objects;
    std::vector<int> content_objects;
};

// Receives the bytes of a file in order.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Keeps what it receives.
class StringSink : public ByteSink {
public:
    void write(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string& bytes() const { return bytes_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

class Document {
public:
    explicit Document(std::string title);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Registers a TrueType font under the PostScript name the file gives it. The bytes must
    // outlive the document. Throws std::runtime_error for bytes that are no usable font.
    FontId add_truetype_font(std::span<const unsigned char> bytes, std::string name);
    // The same for a font that draws only what other fonts lack (set_fallbacks): it is embedded
    // only when it draws some glyph.
    FontId add_fallback_font(std::span<const unsigned char> bytes, std::string name);
    // A character that `font` has no glyph for is drawn with the first of `fallbacks` that has
    // one; a character that none of them has is drawn as the .notdef glyph of `font`.
    void set_fallbacks(FontId font, std::vector<FontId> fallbacks);
    // Decodes a PNG (any colour type; 16-bit reduced to 8). Throws std::runtime_error.
    ImageId add_png_image(std::span<const unsigned char> png);

    // Glyphs that a later incremental update will draw with this font, so that the subset
    // embedded on saving already holds them.
    void reserve_text(FontId font, std::string_view text);

    void set_creation_time(std::int64_t unix_seconds) { creation_time_ = unix_seconds; }

    // Starts the file in `out`, which must outlive finish(). Fonts, fallbacks, images and
    // reserved texts are all registered before; the creation time is set before.
    void begin(ByteSink& out);
    // Writes the page at once (and forgets it); only between begin and finish. The page goes
    // last in the page order, or at position `at` of the pages added so far.
    void add_page(const PageOps& ops);
    void add_page(const PageOps& ops, std::size_t at);
    std::size_t page_count() const { return page_objects_.size(); }
    // Ends the file: every font subset to the glyphs of all pages and the reserved texts, the
    // page tree, the cross-reference table and the trailer.
    SavedLayout finish();
    // Writes, after a file that finish() ended with `saved`, an incremental update that draws
    // `ops` on top of page `page`. Every glyph of the new text must be in the subsets of the
    // saved file (else std::logic_error).
    void append_to_page(const SavedLayout& saved, std::size_t page, const PageOps& ops, ByteSink& out) const;

private:
    struct FontEntry;
    struct ImageEntry;
    struct Output;

    // The font and glyph that draw `cp` in text set in `font`.
    std::pair<FontId, std::uint32_t> resolve(FontId font, char32_t cp) const;
    std::string content_stream(const PageOps& ops, bool check_subset) const;
    std::string page_dict(const SavedLayout& layout, const std::string& contents) const;

    // The parts of finish().
    struct ObjectNumbers;
    ObjectNumbers number_objects() const;
    // The catalog, the page tree, the document information and the shared resources.
    void write_document_objects(const SavedLayout& layout, const ObjectNumbers& numbers);
    void write_font(FontEntry& font, int first_object);
    void write_images(const ObjectNumbers& numbers);

    std::string title_;
    std::optional<std::int64_t> creation_time_;
    std::vector<std::unique_ptr<FontEntry>> fonts_;
    std::vector<std::unique_ptr<ImageEntry>> images_;
    std::unique_ptr<Output> output_;  // between begin and finish
    std::vector<int> page_objects_;   // of the pages written
};

// zlib (RFC 1950) stream of the bytes, as /FlateDecode expects, at a zlib level 1 to 9.
std::string flate_compress(std::string_view bytes, int level = 6);

}  // namespace kestrin::pdf
