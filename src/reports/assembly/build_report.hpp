#pragma once
// A signed PDF audit report, from the evidence log to the saved file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audit/db/database.hpp"
#include "reports/assembly/report_scope.hpp"
#include "reports/layout/report_layout.hpp"

namespace kestrin::reports {

// Reads the identity, the entries (and, for one entry, its declarations), renders and signs
// the report and saves it; gives the saved file's path. The caller holds the database lock for
// the whole call. Failures are AppError; nothing is written unless every step before saving
// succeeded.
std::string build_pdf_report(AuditDb& db, const ReportScope& scope, std::string_view language);

// "<from> to <to>" as UTC dates, followed by the type piece of images, audio, video and
// assessments in the report's language.
std::string report_scope_line(std::string_view language, const RangeScope& range);

// The name printed under "SIGNED BY": the claimed public handle, else "key " and the first 16
// hexadecimal digits of the public key.
std::string report_signer_display_name(AuditDb& db, std::string_view public_key_hex);

}  // namespace kestrin::reports
