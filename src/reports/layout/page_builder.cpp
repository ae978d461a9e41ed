// Drawing report pages top to bottom: bands, headings, label rows, rules and page breaks.

#include "reports/layout/page_builder.hpp"

#include <cstdio>

#include "base/time.hpp"
#include "reports/layout/report_texts.hpp"
#include "reports/pdf/truetype_font.hpp"

namespace kestrin::reports {

namespace {

// Millimetres to points: the A4 height of 297 mm becomes about 841.89.
float pt(float mm) { return static_cast<float>(mm * kPointsPerMm); }

// Value column offset per language.
float value_offset(std::string_view language) {
    // Added to the left margin of 20 mm by value_x, so German values start at 76 mm and those of a
    // language not named here at 60 mm.
    if (language == "de" || language == "fr") return 56;
    if (language == "it" || language == "es") return 54;
    return 40;
}

std::string two(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02u", v % 100);
    return b;
}

}  // namespace

// The context is held by reference and must outlive the builder. The first page already has its
// bottom band when the constructor returns.
PageBuilder::PageBuilder(const ReportContext& ctx) : ctx_(ctx) { start_page(); }

std::string_view PageBuilder::t(std::string_view key) const { return report_label(ctx_.language, key); }
std::string_view PageBuilder::colon() const { return report_colon(ctx_.language); }

// The colour is set before each run, so a text never takes on the fill left by an earlier shape.
// The string is copied, so callers may pass temporaries.
void PageBuilder::text(float x, float y, std::string_view s, pdf::FontId font, float size, pdf::Rgb colour) {
    current_.emplace_back(std::in_place_type<pdf::SetFill>, colour);
    current_.emplace_back(std::in_place_type<pdf::TextRun>, font, size, pdf::Point{pt(x), pt(y)}, std::string(s));
}

void PageBuilder::line(float x0, float y0, float x1, float y1, pdf::Rgb colour, float width) {
    current_.emplace_back(std::in_place_type<pdf::SetStroke>, colour);
    current_.emplace_back(std::in_place_type<pdf::SetLineWidth>, width);
    current_.emplace_back(std::in_place_type<pdf::Polyline>, std::vector<pdf::Point>{{pt(x0), pt(y0)}, {pt(x1), pt(y1)}});
}

void PageBuilder::rect(float x, float y, float w, float h, pdf::Rgb colour) {
    current_.emplace_back(std::in_place_type<pdf::SetFill>, colour);
    current_.emplace_back(std::in_place_type<pdf::FilledPolygon>,
                          std::vector<pdf::Point>{{pt(x), pt(y)}, {pt(x + w), pt(y)}, {pt(x + w), pt(y + h)}, {pt(x), pt(y + h)}});
}

void PageBuilder::rule(float y) { line(20, y, 190, y, colours::rule_grey, 0.4f); }

void PageBuilder::mono_line(float y, std::string_view s) { text(20, y, s, ctx_.mono, 7.5f, colours::mono_grey); }

// Discards whatever is in current_, so break_page has to hand the finished page on before calling
// this. The band reaches 1 mm beyond the page edges.
void PageBuilder::start_page() {
    current_.clear();
    rect(-1, -1, 212, 15, colours::navy);
    line(0, 14, 210, 14, colours::teal, 2.0f);
    cursor = kTopCursor;
}

void PageBuilder::break_page() {
    if (ctx_.pages_to_document)
        ctx_.doc->add_page(current_);
    else
        finished_.push_back(std::move(current_));
    start_page();
}

void PageBuilder::needs(float h) {
    // At cursor 91, needs(5) leaves exactly 86 and stays on the page; at 90 it breaks. The drawing
    // methods for rows and lines make no such check themselves, so their callers do it.
    if (cursor - h < kBottomMargin) break_page();
}

// Meant for a freshly started page: it sets the cursor to a fixed 250 whatever was drawn before.
// The time comes from the clock at this moment, so two layouts of the same data can differ in it.
void PageBuilder::page_bands(std::string_view title, std::string_view signer_display_name) {
    rect(-1, 271, 212, 27, colours::navy);
    // Unlike the other positions, the y value here is already in points, about 274.2 mm, and must
    // not go through pt().
    current_.emplace_back(std::in_place_type<pdf::PlaceImage>, ctx_.logo, pdf::Point{pt(20), 777.385f}, 662.6087f);
    line(0, 271, 210, 271, colours::teal, 2.5f);
    text(72, 287.5f, t("signed_by_band"), ctx_.regular, 6.5f, colours::teal);
    text(72, 281.5f, shorten_display_name(signer_display_name), ctx_.mono, 7.5f, colours::white);
    text(143, 287.5f, t("generated_band"), ctx_.regular, 6.5f, colours::teal);
    text(143, 281.5f, format_utc(unix_seconds_now(), "%Y-%m-%d  %H:%M UTC"), ctx_.semibold, 9, colours::white);
    text(20, 263, title, ctx_.semibold, 16, colours::navy);
    cursor = 263 - 10;
    rule(cursor);
    cursor = 250;
}

void PageBuilder::section_heading(std::string_view s) {
    // The heading uses 8.5 of these 20 mm, so at least 11.5 mm stay above the margin for what
    // follows and a heading does not end a page alone.
    needs(20);
    cursor -= 2;
    text(20, cursor, s, ctx_.semibold, 11.5f, colours::teal);
    cursor -= 6.5f;
}

float PageBuilder::value_x() const { return 20 + value_offset(ctx_.language); }

// Draws the value on one line, without wrapping it or checking the room left.
void PageBuilder::label_row(std::string_view label, std::string_view value) {
    text(20, cursor, label, ctx_.semibold, 10, colours::navy);
    text(value_x(), cursor, value, ctx_.regular, 10, colours::text);
    cursor -= 5;
}

void PageBuilder::mono_label_row(std::string_view label, std::string_view value) {
    text(20, cursor, label, ctx_.semibold, 10, colours::navy);
    text(value_x(), cursor, value, ctx_.mono, 8, colours::text);
    cursor -= 5;
}

// The size is in points but the step in millimetres, such as 9 with 4.5.
void PageBuilder::text_line(std::string_view s, float size, float step) {
    text(20, cursor, s, ctx_.regular, size, colours::text);
    cursor -= step;
}

std::vector<pdf::PageOps> PageBuilder::take_pages() {
    // No new page is started afterwards, so this is the last call to make on a builder.
    finished_.push_back(std::move(current_));
    current_.clear();
    return std::move(finished_);
}

std::vector<std::string> wrap_words(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !is_space(text[j])) ++j;
        const std::string_view word = text.substr(i, j - i);
        // With width 5, "aa bb cccc" gives "aa bb" (2 + 1 + 2 = 5) and then "cccc". Without the
        // test for an empty line, an overlong first word would push an empty line before itself.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        i = j;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Shorter input is kept whole, but the ellipsis is added in any case.
std::string shorten_hash(std::string_view hex) { return std::string(hex.substr(0, 32)) + "…"; }

std::string shorten_display_name(std::string_view name) {
    if (name.size() <= 36) return std::string(name);
    // If bytes 34 and 35 form one character, the cut moves back to 34 and the character is dropped
    // whole.
    std::size_t cut = 35;
    // Step back to the start of the character that byte 35 falls in.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut)) + "…";
}

std::string shorten_chars(std::string_view text, std::size_t max_chars) {
    const std::u32string cps = pdf::decode_utf8(text);
    if (cps.size() <= max_chars) return std::string(text);
    std::string out;
    // Counts code points, not bytes: with max_chars 22, a name of 23 keeps 21 and the ellipsis.
    // Writing i + 1 < max_chars avoids the wrap-around that max_chars - 1 would have at 0.
    for (std::size_t i = 0; i + 1 < max_chars; ++i) pdf::append_utf8(out, cps[i]);
    return out + "…";
}

std::string format_utc(std::int64_t unix_seconds, const char* form) {
    const CivilTime c = civil_utc(unix_seconds);
    std::string out;
    for (const char* p = form; *p; ++p) {
        // A percent sign at the very end is copied as it stands; reading past it would step over
        // the terminator.
        if (*p != '%' || p[1] == '\0') {
            out.push_back(*p);
            continue;
        }
        switch (*++p) {
            case 'Y': {
                char b[32];
                // Year 33 prints as "0033"; years outside 0 to 9999 are printed without padding.
                std::snprintf(b, sizeof b, c.year >= 0 && c.year <= 9999 ? "%04lld" : "%lld",
                              static_cast<long long>(c.year));
                out += b;
                break;
            }
            case 'm': out += two(c.month); break;
            case 'd': out += two(c.day); break;
            case 'H': out += two(c.hour); break;
            case 'M': out += two(c.minute); break;
            case 'S': out += two(c.second); break;
            default: out.push_back('%'), out.push_back(*p);
        }
    }
    return out;
}

}  // namespace kestrin::reports
