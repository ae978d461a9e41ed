#pragma once
// Ties an analysis to the file its log entry was recorded with.

#include <string_view>

namespace kestrin {

inline constexpr const char* kFingerprintChangedText = "the file no longer has the fingerprint it was recorded with";

// AnalysisFailed with kFingerprintChangedText unless `actual`, the SHA-256 of what is about to
// be analysed, is the recorded one.
void require_recorded_fingerprint(std::string_view actual, std::string_view recorded);

}  // namespace kestrin
