#pragma once
// The document set-up of a report rendition: the built-in fonts and logo registered with a
// PDF document, and the report's language.

#include <string>
#include <string_view>

#include "reports/pdf/pdf_document.hpp"

namespace kestrin::reports {

struct ReportContext {
    pdf::Document* doc = nullptr;
    pdf::FontId regular = 0;
    pdf::FontId semibold = 0;
    pdf::FontId mono = 0;
    pdf::ImageId logo = 0;
    std::string language;  // "en", "de", "fr", "it" or "es"
    // Whether finished pages go to `doc` at once (which writes them) instead of being kept.
    bool pages_to_document = false;
};

// Registers Inter Regular, Inter SemiBold, Liberation Mono and the logo; what the three fonts
// lack is drawn from DejaVu Sans, else from Droid Sans Fallback (embedded only when used). A
// built-in resource that does not load is a defect of the program: AppError Internal naming
// the resource.
ReportContext new_report_document(pdf::Document& doc, std::string_view language);

}  // namespace kestrin::reports
