#pragma once
// Every text the PDF reports print, in English, German, French, Italian and Spanish.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "audit/db/records.hpp"

namespace kestrin::reports {

// Column order of the tables.
inline constexpr std::array<const char*, 5> kReportLanguages = {"en", "de", "fr", "it", "es"};

// "de", "fr", "it" and "es" select their column; every other code (upper case and regional
// codes included) selects English.
std::string_view report_language(std::string_view code);

struct ReportText {
    const char* key;
    std::array<const char*, 5> text;  // in the order of kReportLanguages
};
std::span<const ReportText> report_text_table();

// The key's text in the language; "?" for a key that is not in the table.
std::string_view report_label(std::string_view language, std::string_view key);
// The label of an attestation kind given by its snake_case name; empty for any other name.
std::string_view report_kind_label(std::string_view language, std::string_view kind);
std::string_view report_verdict_label_long(std::string_view language, Verdict v);
std::string_view report_verdict_label_short(std::string_view language, Verdict v);
// A count row's label: the long verdict label up to " (", then ":" (" :" in French); for no
// verdict the "Not analyzed:" text.
std::string report_result_row_label(std::string_view language, std::optional<Verdict> v);
// ":" or, in French, " :".
std::string_view report_colon(std::string_view language);

}  // namespace kestrin::reports
