#pragma once
// Pages of a report drawn top to bottom. Positions are millimetres from the lower-left corner
// of an A4 page; font sizes and line widths are points.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reports/pdf/pdf_document.hpp"
#include "reports/pdf/report_document.hpp"

namespace kestrin::reports {

inline constexpr double kPointsPerMm = 2.834646;

namespace colours {
inline constexpr pdf::Rgb navy{0.051f, 0.106f, 0.165f};
inline constexpr pdf::Rgb teal{0.122f, 0.749f, 0.722f};
inline constexpr pdf::Rgb text{0.102f, 0.102f, 0.102f};
inline constexpr pdf::Rgb mono_grey{0.15f, 0.15f, 0.15f};
inline constexpr pdf::Rgb rule_grey{0.867f, 0.890f, 0.914f};
inline constexpr pdf::Rgb white{1, 1, 1};
}  // namespace colours

// Lowest cursor position a checked step may start from.
inline constexpr float kBottomMargin = 86;
inline constexpr float kTopCursor = 277;

class PageBuilder {
public:
    explicit PageBuilder(const ReportContext& ctx);

    const ReportContext& ctx() const { return ctx_; }
    std::string_view t(std::string_view key) const;  // the report text in the report's language
    std::string_view colon() const;                  // ":" or, in French, " :"

    float cursor = kTopCursor;

    // Drawing primitives.
    void text(float x, float y, std::string_view text, pdf::FontId font, float size, pdf::Rgb colour);
    void line(float x0, float y0, float x1, float y1, pdf::Rgb colour, float width);
    void rect(float x, float y, float w, float h, pdf::Rgb colour);
    void rule(float y);
    void mono_line(float y, std::string_view text);

    void break_page();
    void needs(float h);  // breaks the page when cursor - h < 86

    // The header band of the first page with the title.
    void page_bands(std::string_view title, std::string_view signer_display_name);
    void section_heading(std::string_view text);
    void label_row(std::string_view label, std::string_view value);
    void mono_label_row(std::string_view label, std::string_view value);
    void text_line(std::string_view text, float size, float step);  // at x 20, regular, text colour
    float value_x() const;

    pdf::PageOps& current() { return current_; }
    // Moves the current page to the finished ones and gives those still kept (with
    // ctx.pages_to_document only the current one: the others are in the document).
    std::vector<pdf::PageOps> take_pages();

private:
    void start_page();

    const ReportContext& ctx_;
    std::vector<pdf::PageOps> finished_;
    pdf::PageOps current_;
};

// Greedy wrap at `width` bytes; a longer word stands alone; blank text gives no lines.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);
// The first 32 characters of a hexadecimal text and "…".
std::string shorten_hash(std::string_view hex);
// Up to 36 bytes whole; else at most 35 bytes, cut at a character boundary, and "…".
std::string shorten_display_name(std::string_view name);
// Up to `max_chars` characters whole; else the first max_chars - 1 and "…".
std::string shorten_chars(std::string_view text, std::size_t max_chars);

// "%Y-%m-%d %H:%M:%S UTC" and the other forms the reports print, in UTC.
std::string format_utc(std::int64_t unix_seconds, const char* form);

}  // namespace kestrin::reports
