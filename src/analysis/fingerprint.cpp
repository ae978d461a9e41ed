/*
 * Compares the two digests as exact text, so a difference in letter case alone also throws.
 */
#include "analysis/fingerprint.hpp"

#include "base/app_error.hpp"

namespace kestrin {

void require_recorded_fingerprint(std::string_view actual, std::string_view recorded) {
    if (actual != recorded) throw AppError::analysis_failed(kFingerprintChangedText);
}

}  // namespace kestrin
