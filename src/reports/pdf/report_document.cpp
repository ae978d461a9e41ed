/*
 * Registers the built-in fonts and the logo with a PDF document and returns the ids that drawing
 * code refers to them by. Every registration runs inside a wrapper that turns a failure into an
 * internal error naming the resource. The set-up has to happen before Document::begin, which
 * expects fonts, fallbacks and images to be registered already.
 */
#include "reports/pdf/report_document.hpp"

#include <exception>

#include "base/app_error.hpp"
#include "reports/layout/report_texts.hpp"
#include "reports/pdf/resources.hpp"

namespace kestrin::reports {

namespace {

// Returns whatever f returns, so one wrapper serves both FontId and ImageId results.
template <typename F>
auto load(const char* resource, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        throw AppError::internal(std::string("built-in report resource does not load: ") + resource + ": " +
                                 e.what());
    }
}

}  // namespace

ReportContext new_report_document(pdf::Document& doc, std::string_view language) {
    ReportContext ctx;
    ctx.doc = &doc;
    ctx.regular = load("Inter-Regular.ttf",
                       [&] { return doc.add_truetype_font(resources::inter_regular(), "Inter-Regular"); });
    ctx.semibold = load("Inter-SemiBold.ttf",
                        [&] { return doc.add_truetype_font(resources::inter_semibold(), "Inter-SemiBold"); });
    ctx.mono = load("LiberationMono-Regular.ttf",
                    [&] { return doc.add_truetype_font(resources::mono(), "LiberationMono"); });
    const pdf::FontId sans = load("DejaVuSans.ttf", [&] {
        return doc.add_fallback_font(resources::sans_fallback(), "DejaVuSans");
    });
    const pdf::FontId cjk = load("DroidSansFallback.ttf", [&] {
        return doc.add_fallback_font(resources::cjk_fallback(), "DroidSansFallback");
    });
    // List order is search order: cjk is asked only for characters that sans lacks too.
    for (pdf::FontId f : {ctx.regular, ctx.semibold, ctx.mono}) doc.set_fallbacks(f, {sans, cjk});
    ctx.logo = load("logo png", [&] { return doc.add_png_image(resources::logo()); });
    ctx.language = std::string(report_language(language));
    return ctx;
}

}  // namespace kestrin::reports
