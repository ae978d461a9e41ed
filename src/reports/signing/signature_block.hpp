#pragma once
// The signature block at the end of a signed report.

#include <string>
#include <string_view>

#include "reports/layout/page_builder.hpp"

namespace kestrin::reports {

// What the block prints.
struct ReportSignature {
    std::string signature_hex;   // 128 lower-case hexadecimal digits
    std::string public_key_hex;  // 64 lower-case hexadecimal digits
    std::string signed_at;       // RFC 3339, UTC
};

// Draws the block on the current page at y (mm). Without `with_rule` the first step, the rule
// at y that an unsigned rendition already has in the block's place, is left out.
void signature_page(PageBuilder& pb, float y, const ReportSignature& sig, bool with_rule = true);

// Reserves in the document's font subsets every glyph a signature block can draw, so that the
// block can be added to a saved rendition as an incremental update.
void reserve_signature_glyphs(const ReportContext& ctx);

}  // namespace kestrin::reports
