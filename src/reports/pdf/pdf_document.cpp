// The PDF writer: objects, content streams, embedded font subsets, images and saving.

#include "reports/pdf/pdf_document.hpp"

#include <png.h>
#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "base/sha256.hpp"
#include "base/time.hpp"

namespace kestrin::pdf {

namespace {

// Decoded images may take at most this many bytes as RGBA.
constexpr std::size_t kMaxImageBytes = 64u << 20;

// Writes a number the way PDF syntax allows: plain decimals without an exponent, here with at most
// four places and no trailing zeros. 12.5 is first "12.5000" and then "12.5"; 100 is first
// "100.0000", then "100." and last "100". The zeros before the point survive because the loop that
// strips zeros stops at the point.
std::string num(double v) {
    // Infinity and NaN would be written as words, which are no PDF numbers and would break the
    // content stream.
    if (!std::isfinite(v)) return "0";
    char buf[64];
    // to_chars ignores the locale, so the decimal sign is a point even where the system uses a
    // comma.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s(buf, res.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative value such as -0.00001 rounds to "-0.0000" and is stripped to "-0"; it is
    // written as a plain zero.
    if (s == "-0" || s.empty()) s = "0";
    return s;
}

std::string colour(const Rgb& c) { return num(c.r) + " " + num(c.g) + " " + num(c.b); }

// Appends the low 16 bits as four digits and drops anything above them. Code points beyond that
// range must go through utf16be_hex, which splits them first.
void hex4(std::string& out, unsigned v) {
    static const char* kDigits = "0123456789ABCDEF";
    out.push_back(kDigits[(v >> 12) & 15]);
    out.push_back(kDigits[(v >> 8) & 15]);
    out.push_back(kDigits[(v >> 4) & 15]);
    out.push_back(kDigits[v & 15]);
}

void utf16be_hex(std::string& out, char32_t cp) {
    // Code points from 0x10000 up need a surrogate pair. For 0x1F600, v is 0xF600: its upper ten
    // bits, 0x3D, give D83D and its lower ten, 0x200, give DE00, so the output is "D83DDE00".
    if (cp >= 0x10000) {
        const char32_t v = cp - 0x10000;
        hex4(out, static_cast<unsigned>(0xD800 + (v >> 10)));
        hex4(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    } else {
        hex4(out, static_cast<unsigned>(cp));
    }
}

// Characters drawn as a blank: controls have no glyph and would show as .notdef boxes.
char32_t printable(char32_t cp) {
    // One character becomes one blank, so a tab or line break in a text neither moves the pen
    // further nor starts a new line. reserve_text and content_stream both apply this before
    // resolve, so that the glyph reserved is the glyph drawn.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return U' ';
    return cp;
}

std::string pdf_date(std::int64_t unix_seconds) {
    const auto r = utc_seconds_text(unix_seconds);  // YYYY-MM-DDTHH:MM:SSZ
    // A time that cannot be written as text gives an empty string, and write_document_objects then
    // leaves out /CreationDate.
    if (!r) return {};
    return "D:" + r->substr(0, 4) + r->substr(5, 2) + r->substr(8, 2) + r->substr(11, 2) + r->substr(14, 2) +
           r->substr(17, 2) + "Z";
}

// Writes a text as a hex string in UTF-16 with the byte order mark FEFF in front: "é" becomes
// <FEFF00E9>. In this form brackets and backslashes in a title need no escaping.
std::string text_string(std::string_view utf8) {
    std::string out = "<FEFF";
    for (char32_t cp : decode_utf8(utf8)) utf16be_hex(out, cp);
    out += ">";
    return out;
}

// Writes the bytes of a file revision to a sink: objects with their offsets, then the xref table.
class Writer {
public:
    // `at`: the offset in the file of the first byte written here.
    Writer(ByteSink& out, std::size_t at) : out_(out), pos_(at) {}
    // Counts from the start of the file, not from the first byte written by this object; in an
    // appended revision it starts at the size of the saved file.
    std::size_t position() const { return pos_; }
    // The one place that writes to the sink. Output that went past it would leave pos_ behind, and
    // the offsets recorded afterwards would point to the wrong bytes.
    void put(std::string_view s) {
        out_.write(s);
        pos_ += s.size();
    }
    void object(int n, const std::string& body) {
        begin_object(n);
        put(body);
        put("\nendobj\n");
    }
    void stream(int n, const std::string& dict_entries, const std::string& data) {
        begin_object(n);
        // /Length counts the data alone; the line break before "endstream" is not part of it.
        put("<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n");
        put(data);
        put("\nendstream\nendobj\n");
    }
    // Writes the xref table over every object written so far; gives its offset.
    std::size_t xref(bool with_free_head) {
        const std::size_t at = pos_;
        std::string out = "xref\n";
        if (with_free_head) {
            // A full table: 0 .. last, all present.
            out += "0 " + std::to_string(offsets_.rbegin()->first + 1) + "\n";
            out += "0000000000 65535 f \n";
        }
        auto it = offsets_.begin();
        while (it != offsets_.end()) {
            auto run_end = it;
            int count = 0;
            while (run_end != offsets_.end() && run_end->first == it->first + count) ++run_end, ++count;
            if (!with_free_head) out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
            for (; it != run_end; ++it) {
                // Readers find an entry by calculation, so each must be exactly 20 bytes: ten
                // digits, a blank, five digits, a blank, the letter, a blank and the line break.
                // The buffer has room for these and the closing zero.
                char line[24];
                std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
                out += line;
            }
        }
        put(out);
        return at;
    }

private:
    void begin_object(int n) {
        // Taken before the header is written, because the xref entry must point at the object
        // number itself.
        offsets_[n] = pos_;
        put(std::to_string(n) + " 0 obj\n");
    }

    ByteSink& out_;
    std::size_t pos_;
    // Sorted by object number, which xref relies on to find the stretches and the highest number.
    std::map<int, std::size_t> offsets_;
};

// Page contents, the bulk of a long report, are compressed for speed.
constexpr int kPageContentLevel = 3;

// Fixed object numbers; the pages follow from kFirstPageObject, two objects each.
constexpr int kCatalogObject = 1, kPagesObject = 2, kInfoObject = 3, kResourcesObject = 4, kFirstPageObject = 5;

// The six capital letters that mark a subset: from the digest of the font name and its glyphs.
std::string subset_tag(const std::string& name, const std::set<std::uint32_t>& glyphs) {
    std::string ids;
    // The comma keeps different sets apart: without it {1, 23} and {12, 3} would both read "123".
    for (auto g : glyphs) ids += std::to_string(g) + ",";
    const std::string digest = sha256_hex(name + ":" + ids);
    std::string tag;
    for (int k = 0; k < 6; ++k) {
        const char c = digest[static_cast<std::size_t>(k)];
        // Maps the hex digits 0-9 to A-J and a-f to K-P, so a digest that begins "3f09ab" gives
        // the tag DPAJKL. The same font name and glyphs give the same tag on each run.
        tag.push_back(static_cast<char>('A' + (c >= 'a' ? c - 'a' + 10 : c - '0')));
    }
    return tag;
}

// Font units in the glyph space of a PDF font (1000 to the em), rounded.
std::string glyph_units(double units, const FontMetrics& m) { return num(std::round(units * 1000.0 / m.units_per_em)); }

// The /W array: one run of widths for each stretch of consecutive glyph ids.
std::string widths_array(const TrueTypeFont& font, const std::set<std::uint32_t>& glyphs) {
    std::string widths = "[";
    std::uint32_t prev = 0;
    bool open = false;
    for (auto g : glyphs) {
        // `open` is needed besides the comparison: prev starts at 0, so a set that begins with
        // glyph 1 would otherwise look like the middle of a run. Glyphs 0, 3, 4 and 9 give "[0
        // [w0] 3 [w3 w4] 9 [w9]]", where w stands for the width.
        if (!open || g != prev + 1) {
            if (open) widths += "] ";
            widths += std::to_string(g) + " [";
            open = true;
        } else {
            widths += " ";
        }
        widths += glyph_units(font.advance(g), font.metrics());
        prev = g;
    }
    widths += open ? "]]" : "]";
    return widths;
}

std::string font_descriptor(const std::string& base_font, const FontMetrics& m, int font_file) {
    auto scale = [&](double units) { return glyph_units(units, m); };
    // Bit value 4 marks the font as symbolic, 1 as fixed pitch.
    const int flags = 4 | (m.fixed_pitch ? 1 : 0);
    // Estimates the stem thickness from the weight class along a straight line: 400 gives 95.6,
    // written as 96, and 700 gives 168.9, written as 169.
    const double stem_v = 10.0 + 220.0 * (static_cast<double>(m.weight_class) - 50.0) / 900.0;
    return "<< /Type /FontDescriptor /FontName " + base_font + " /Flags " + std::to_string(flags) + " /FontBBox [" +
           scale(m.bbox[0]) + " " + scale(m.bbox[1]) + " " + scale(m.bbox[2]) + " " + scale(m.bbox[3]) +
           "] /ItalicAngle 0 /Ascent " + scale(m.ascent) + " /Descent " + scale(m.descent) + " /CapHeight " +
           scale(m.cap_height) + " /StemV " + num(std::round(stem_v)) + " /FontFile2 " + std::to_string(font_file) +
           " 0 R >>";
}

// The ToUnicode CMap of glyph ids to code points, in blocks of at most 100.
std::string to_unicode_cmap(const std::map<std::uint32_t, char32_t>& to_unicode) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint32_t, char32_t>> map(to_unicode.begin(), to_unicode.end());
    // The format allows no more than 100 entries in a block, so 250 glyphs are written as blocks
    // of 100, 100 and 50. An empty map yields no block at all.
    for (std::size_t k = 0; k < map.size(); k += 100) {
        const std::size_t n = std::min<std::size_t>(100, map.size() - k);
        cmap += std::to_string(n) + " beginbfchar\n";
        for (std::size_t j = k; j < k + n; ++j) {
            cmap += "<";
            hex4(cmap, map[j].first);
            cmap += "> <";
            utf16be_hex(cmap, map[j].second);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

}  // namespace

std::string flate_compress(std::string_view bytes, int level) {
    uLongf bound = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(bound, '\0');
    // `bound` goes in as the room available, the worst case from compressBound, and comes back as
    // the size really used; the resize below cuts the string to it.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), level) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.resize(bound);
    return out;
}

struct Document::FontEntry {
    std::string name;
    std::unique_ptr<TrueTypeFont> font;
    bool on_demand = false;         // embedded only when it draws some glyph
    std::vector<FontId> fallbacks;  // for the characters it lacks
    std::set<std::uint32_t> glyphs;                // used and reserved
    std::map<std::uint32_t, char32_t> to_unicode;  // first code point seen per glyph
    std::set<std::uint32_t> embedded;              // the glyphs of the last saved subset
    std::vector<bool> seen;                        // glyphs already in `glyphs`, by id
    // Where each code point set in this font is drawn from (see resolve).
    std::unordered_map<char32_t, std::pair<FontId, std::uint32_t>> resolved;

    void use(std::uint32_t gid, char32_t cp) {
        if (gid < seen.size() && seen[gid]) return;  // a later code point never replaces the first
        glyphs.insert(gid);
        // Glyph 0 stands for whatever characters the fonts lack, so it gets no code point: mapping
        // it to the first of them would make copied text wrong for the others.
        if (gid != 0) to_unicode.emplace(gid, cp);
        if (gid >= seen.size()) seen.resize(gid + 1);
        seen[gid] = true;
    }
};

// Holds the compressed planes, not the decoded pixels, so that an image costs little memory until
// finish writes it.
struct Document::ImageEntry {
    std::uint32_t width = 0, height = 0;
    std::string rgb_flate;
    std::string alpha_flate;  // empty when the image is opaque
};

// Exists from begin to finish; whether output_ is set tells the methods if a file is being
// written. Offsets start at 0, so the sink must be at the start of the file.
struct Document::Output {
    explicit Output(ByteSink& out) : writer(out, 0) {}
    Writer writer;
};

Document::Document(std::string title) : title_(std::move(title)) {}
// Defined here, where FontEntry, ImageEntry and Output are complete, since the unique_ptr members
// need that to delete them.
Document::~Document() = default;

FontId Document::add_truetype_font(std::span<const unsigned char> bytes, std::string name) {
    auto entry = std::make_unique<FontEntry>();
    entry->name = std::move(name);
    entry->font = std::make_unique<TrueTypeFont>(bytes);
    // Added last, so that a font that fails to load leaves the list as it was. The id is the
    // position in fonts_, and the resource name is one higher: id 0 is /F1.
    fonts_.push_back(std::move(entry));
    return fonts_.size() - 1;
}

FontId Document::add_fallback_font(std::span<const unsigned char> bytes, std::string name) {
    const FontId id = add_truetype_font(bytes, std::move(name));
    fonts_[id]->on_demand = true;
    return id;
}

void Document::set_fallbacks(FontId font, std::vector<FontId> fallbacks) {
    // Throws on an unknown id before anything is changed; resolve later indexes fonts_ with these
    // ids unchecked. Set the fallbacks before any text uses the font, because resolve keeps its
    // earlier answers and this call does not clear them.
    for (FontId f : fallbacks) (void)fonts_.at(f);
    fonts_.at(font)->fallbacks = std::move(fallbacks);
}

// Looks in the font first and then in its fallbacks in their given order, one level deep: the
// fallbacks of a fallback are not asked. Although const, it fills the font's cache, so threads
// must not share a document without a lock.
std::pair<FontId, std::uint32_t> Document::resolve(FontId font, char32_t cp) const {
    FontEntry& f = *fonts_.at(font);
    if (auto it = f.resolved.find(cp); it != f.resolved.end()) return it->second;
    // The answer when no font has the character: glyph 0 of the font asked for. It is cached like
    // any other, so the search is not repeated.
    std::pair<FontId, std::uint32_t> found{font, 0};
    if (const std::uint32_t gid = f.font->glyph(cp)) {
        found = {font, gid};
    } else {
        for (FontId other : f.fallbacks)
            if (const std::uint32_t other_gid = fonts_[other]->font->glyph(cp)) {
                found = {other, other_gid};
                break;
            }
    }
    f.resolved.emplace(cp, found);
    return found;
}

ImageId Document::add_png_image(std::span<const unsigned char> png) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size()))
        throw std::runtime_error(std::string("PNG cannot be read: ") + img.message);
    // Tested before the pixel buffer is allocated, from the header alone, and in 64 bits so that
    // the product is not cut short. The limit is 16,777,216 pixels: 4096 x 4096 just passes.
    if (img.width == 0 || img.height == 0 ||
        static_cast<std::uint64_t>(img.width) * img.height * 4 > kMaxImageBytes) {
        png_image_free(&img);
        throw std::runtime_error("PNG dimensions out of range");
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        std::string msg = img.message;
        png_image_free(&img);
        throw std::runtime_error("PNG cannot be decoded: " + msg);
    }
    const std::size_t pixels = static_cast<std::size_t>(img.width) * img.height;
    // PDF keeps transparency in a separate grey image, so the RGBA pixels are split into a colour
    // plane and an alpha plane.
    std::string rgb(pixels * 3, '\0'), alpha(pixels, '\0');
    bool opaque = true;
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = static_cast<char>(rgba[4 * i]);
        rgb[3 * i + 1] = static_cast<char>(rgba[4 * i + 1]);
        rgb[3 * i + 2] = static_cast<char>(rgba[4 * i + 2]);
        alpha[i] = static_cast<char>(rgba[4 * i + 3]);
        opaque = opaque && rgba[4 * i + 3] == 255;
    }
    auto entry = std::make_unique<ImageEntry>();
    entry->width = img.width;
    entry->height = img.height;
    entry->rgb_flate = flate_compress(rgb);
    // An empty alpha_flate marks the image as opaque; number_objects and write_images then leave
    // out the soft mask.
    if (!opaque) entry->alpha_flate = flate_compress(alpha);
    images_.push_back(std::move(entry));
    return images_.size() - 1;
}

// Puts the glyphs of a text into the subsets without drawing it. Text that append_to_page is to
// add later must be reserved before finish, with the same font, because the subsets are fixed
// there.
void Document::reserve_text(FontId id, std::string_view text) {
    for (char32_t cp : decode_utf8(text)) {
        cp = printable(cp);
        const auto [font, gid] = resolve(id, cp);
        fonts_[font]->use(gid, cp);
    }
}

// Serves two callers. For a page being written it records the glyphs used; with check_subset, for
// a page already saved, it may use only glyphs that are embedded and throws otherwise.
std::string Document::content_stream(const PageOps& ops, bool check_subset) const {
    std::string s;
    // What this stream last set, so that repeated settings are not written again. They start
    // unset, so the first setting is written even when it equals the default; an appended stream
    // thus does not rely on what the page's first stream left behind.
    std::optional<Rgb> fill, stroke;
    std::optional<float> width;
    auto points = [&](const std::vector<Point>& pts) {
        for (std::size_t i = 0; i < pts.size(); ++i)
            s += num(pts[i].x) + " " + num(pts[i].y) + (i == 0 ? " m\n" : " l\n");
    };
    for (const Op& op : ops) {
        if (auto* f = std::get_if<SetFill>(&op)) {
            if (fill != f->colour) s += colour(f->colour) + " rg\n";
            fill = f->colour;
        } else if (auto* st = std::get_if<SetStroke>(&op)) {
            if (stroke != st->colour) s += colour(st->colour) + " RG\n";
            stroke = st->colour;
        } else if (auto* w = std::get_if<SetLineWidth>(&op)) {
            if (width != w->width) s += num(w->width) + " w\n";
            width = w->width;
        } else if (auto* line = std::get_if<Polyline>(&op)) {
            if (line->points.size() < 2) continue;
            points(line->points);
            s += "S\n";
        } else if (auto* poly = std::get_if<FilledPolygon>(&op)) {
            if (poly->points.size() < 3) continue;
            points(poly->points);
            s += "h f\n";
        } else if (auto* t = std::get_if<TextRun>(&op)) {
            const std::u32string cps = decode_utf8(t->text);
            // Each change of font ends the shown string and sets the next font where it stopped.
            FontId current = cps.empty() ? t->font : resolve(t->font, printable(cps[0])).first;
            auto select = [&](FontId id) { return "/F" + std::to_string(id + 1) + " " + num(t->size) + " Tf"; };
            s += "BT " + select(current) + " " + num(t->at.x) + " " + num(t->at.y) + " Td <";
            for (char32_t cp : cps) {
                cp = printable(cp);
                const auto [font, gid] = resolve(t->font, cp);
                if (font != current) {
                    // Showing a string moves the text position to its end, so the next font goes
                    // on from there without a new Td.
                    s += "> Tj " + select(font) + " <";
                    current = font;
                }
                FontEntry& fe = *fonts_[font];
                if (check_subset) {
                    // Glyph 0 passes for any font that was written, since write_font adds it. A
                    // fallback font left out of the file has an empty set, so its glyphs throw
                    // here.
                    if (!fe.embedded.count(gid))
                        throw std::logic_error("text outside the embedded subset of font " + fe.name);
                } else {
                    fe.use(gid, cp);
                }
                hex4(s, gid);
            }
            s += "> Tj ET\n";
        } else if (auto* im = std::get_if<PlaceImage>(&op)) {
            const ImageEntry& ie = *images_.at(im->image);
            // Pixels to points at 72 to the inch: 300 pixels at 150 dpi are 144 points wide. An
            // image is drawn as a unit square, so this size goes into the matrix, and q and Q keep
            // that matrix from the operations that follow.
            const double iw = ie.width * 72.0 / im->dpi, ih = ie.height * 72.0 / im->dpi;
            s += "q " + num(iw) + " 0 0 " + num(ih) + " " + num(im->at.x) + " " + num(im->at.y) + " cm /Im" +
                 std::to_string(im->image + 1) + " Do Q\n";
        }
    }
    return s;
}

std::string Document::page_dict(const SavedLayout& layout, const std::string& contents) const {
    const std::string box = "[0 0 " + num(kA4Width) + " " + num(kA4Height) + "]";
    return "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /CropBox " + box + " /TrimBox " + box +
           " /Resources " + std::to_string(layout.resources) + " 0 R /Contents " + contents + " >>";
}

void Document::begin(ByteSink& out) {
    if (output_) throw std::logic_error("the document is already being written");
    output_ = std::make_unique<Output>(out);
    // Fonts, images and recorded glyphs stay, so the same document can be written again with new
    // pages.
    page_objects_.clear();
    // The four bytes above 127 in the second line tell transfer tools that the file is binary.
    output_->writer.put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

void Document::add_page(const PageOps& ops) { add_page(ops, page_objects_.size()); }

void Document::add_page(const PageOps& ops, std::size_t at) {
    if (!output_) throw std::logic_error("a page added outside begin and finish");
    // A position equal to the number of pages is allowed and means the end.
    if (at > page_objects_.size()) throw std::logic_error("no such page position");
    // Content first: it records which glyphs the subsets need.
    const std::string content = flate_compress(content_stream(ops, false), kPageContentLevel);
    // Numbered by the order of writing, not by the place in the document. A third page inserted at
    // 0 becomes object 9, with its content in 10, and the page list then reads 9, 5, 7.
    const int page = kFirstPageObject + 2 * static_cast<int>(page_objects_.size());
    SavedLayout layout;
    layout.resources = kResourcesObject;
    Writer& w = output_->writer;
    w.object(page, page_dict(layout, std::to_string(page + 1) + " 0 R"));
    w.stream(page + 1, "/Filter /FlateDecode", content);
    page_objects_.insert(page_objects_.begin() + static_cast<std::ptrdiff_t>(at), page);
}

// Object numbers after the pages: five for each written font (0 for one left out), one for
// each image and one more for its soft mask (0 for none).
struct Document::ObjectNumbers {
    std::vector<int> font_base, image, smask;
    int count = 0;  // the trailer's /Size
};

Document::ObjectNumbers Document::number_objects() const {
    ObjectNumbers n;
    int next = kFirstPageObject + 2 * static_cast<int>(page_objects_.size());
    // A stand-in font that draws nothing is left out; the others are written even when unused.
    for (const auto& f : fonts_) {
        // Must run after the last page is added, because the glyphs recorded by then decide
        // whether a fallback font is written. With two pages, one font and one image with
        // transparency, the font takes 9 to 13, the image 14, its mask 15, and the count is 16.
        const bool written = !f->on_demand || !f->glyphs.empty();
        n.font_base.push_back(written ? next : 0);
        if (written) next += 5;
    }
    for (const auto& im : images_) {
        n.image.push_back(next++);
        n.smask.push_back(im->alpha_flate.empty() ? 0 : next++);
    }
    n.count = next;
    return n;
}

void Document::write_document_objects(const SavedLayout& L, const ObjectNumbers& n) {
    Writer& w = output_->writer;
    w.object(kCatalogObject, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int p : L.page_objects) kids += (kids.empty() ? "" : " ") + std::to_string(p) + " 0 R";
    w.object(kPagesObject,
             "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(L.page_objects.size()) + " >>");
    std::string info = "<< /Title " + text_string(title_) + " /Producer (Kestrin LUMET)";
    if (creation_time_) {
        const std::string d = pdf_date(*creation_time_);
        if (!d.empty()) info += " /CreationDate (" + d + ")";
    }
    w.object(kInfoObject, info + " >>");
    // All pages share this one dictionary, so a page can use any font or image without listing it,
    // also in content appended later.
    std::string res = "<< /ProcSet [/PDF /Text /ImageC] /Font <<";
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (n.font_base[i] != 0) res += " /F" + std::to_string(i + 1) + " " + std::to_string(n.font_base[i]) + " 0 R";
    res += " >> /XObject <<";
    for (std::size_t i = 0; i < images_.size(); ++i)
        res += " /Im" + std::to_string(i + 1) + " " + std::to_string(n.image[i]) + " 0 R";
    w.object(kResourcesObject, res + " >> >>");
}

// The font subset to its glyphs (and .notdef) as objects b .. b + 4: the Type0 font, its CID
// font, the descriptor, the font program and the ToUnicode map.
void Document::write_font(FontEntry& f, int b) {
    // Subsets need .notdef even if no text drew it; it also makes glyph 0 valid for appended text.
    f.glyphs.insert(0);
    std::set<char32_t> cps;
    for (const auto& [gid, cp] : f.to_unicode) cps.insert(cp);
    const std::string program = f.font->subset(f.glyphs, cps);
    // Remembers what the file really holds, since `glyphs` can still grow afterwards;
    // append_to_page is checked against this copy.
    f.embedded = f.glyphs;
    const std::string base_font = "/" + subset_tag(f.name, f.glyphs) + "+" + f.name;

    Writer& w = output_->writer;
    w.object(b, "<< /Type /Font /Subtype /Type0 /BaseFont " + base_font + " /Encoding /Identity-H /DescendantFonts [" +
                    std::to_string(b + 1) + " 0 R] /ToUnicode " + std::to_string(b + 4) + " 0 R >>");
    // With the identity mapping the codes in the page streams are glyph ids, so the embedded
    // subset must keep the font's own glyph numbering.
    w.object(b + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + base_font +
                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                        std::to_string(b + 2) + " 0 R /CIDToGIDMap /Identity /DW 1000 /W " +
                        widths_array(*f.font, f.glyphs) + " >>");
    w.object(b + 2, font_descriptor(base_font, f.font->metrics(), b + 3));
    // /Length1 is the size before compression, while the stream's /Length is the size after it.
    w.stream(b + 3, "/Filter /FlateDecode /Length1 " + std::to_string(program.size()), flate_compress(program));
    w.stream(b + 4, "/Filter /FlateDecode", flate_compress(to_unicode_cmap(f.to_unicode)));
}

void Document::write_images(const ObjectNumbers& n) {
    Writer& w = output_->writer;
    for (std::size_t i = 0; i < images_.size(); ++i) {
        const ImageEntry& im = *images_[i];
        const std::string size = "/Width " + std::to_string(im.width) + " /Height " + std::to_string(im.height);
        std::string dict = "/Type /XObject /Subtype /Image " + size +
                           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
        if (n.smask[i] != 0) dict += " /SMask " + std::to_string(n.smask[i]) + " 0 R";
        w.stream(n.image[i], dict, im.rgb_flate);
        if (n.smask[i] != 0)
            w.stream(n.smask[i],
                     "/Type /XObject /Subtype /Image " + size +
                         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                     im.alpha_flate);
    }
}

SavedLayout Document::finish() {
    if (!output_) throw std::logic_error("finish without begin");
    SavedLayout L;
    L.catalog = kCatalogObject;
    L.info = kInfoObject;
    L.resources = kResourcesObject;
    L.page_objects = page_objects_;
    for (int p : page_objects_) L.content_objects.push_back(p + 1);
    // Numbers are fixed before anything below is written, because the resources refer to fonts and
    // images that come later in the file.
    const ObjectNumbers numbers = number_objects();
    L.object_count = numbers.count;

    write_document_objects(L, numbers);
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (numbers.font_base[i] != 0) write_font(*fonts_[i], numbers.font_base[i]);
    write_images(numbers);

    Writer& w = output_->writer;
    L.xref_offset = w.xref(true);
    w.put("trailer\n<< /Size " + std::to_string(L.object_count) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
          std::to_string(L.xref_offset) + "\n%%EOF\n");
    L.size = w.position();
    // Ends the writing state, so begin can be called again; the recorded subsets stay for
    // append_to_page.
    output_.reset();
    return L;
}

// Adds drawing to a saved page as a new revision: `out` gets just the bytes that belong after the
// first L.size, and the saved bytes stay as they are. L is not updated, so it still describes the
// file before the addition.
void Document::append_to_page(const SavedLayout& L, std::size_t page, const PageOps& ops, ByteSink& out) const {
    if (page >= L.page_objects.size()) throw std::logic_error("no such page in the saved file");
    const std::string content = flate_compress(content_stream(ops, true));
    Writer w(out, L.size);
    // The count is one above the highest number in use, so it is the next free one.
    const int added = L.object_count;
    const int page_obj = L.page_objects[page];
    // Writes the page object again under its old number; the newer xref entry replaces the older.
    // The saved content stands first in the array, so the new content is drawn on top of it.
    w.object(page_obj, page_dict(L, "[" + std::to_string(L.content_objects[page]) + " 0 R " +
                                        std::to_string(added) + " 0 R]"));
    w.stream(added, "/Filter /FlateDecode", content);
    const std::size_t xref = w.xref(false);
    // /Prev leads readers to the first table for all the objects not repeated here. /Size grows by
    // one, as the page object reuses its number and only the content stream is new.
    w.put("trailer\n<< /Size " + std::to_string(L.object_count + 1) + " /Root " + std::to_string(L.catalog) +
          " 0 R /Info " + std::to_string(L.info) + " 0 R /Prev " + std::to_string(L.xref_offset) +
          " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
}

}  // namespace kestrin::pdf
