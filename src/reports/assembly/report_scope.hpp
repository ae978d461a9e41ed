#pragma once
// What a report covers, read from its JSON argument: a tagged object
// {"kind": "singleEntry", "entry_id": N} or {"kind": "range", "from_unix": A, "to_unix": B,
// "type_filter": "image" | ... | null}, or the same as an array [tag, fields...].

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "audit/db/entries.hpp"
#include "base/json.hpp"

namespace kestrin::reports {

struct SingleEntryScope {
    std::int64_t entry_id = 0;
};
struct RangeScope {
    std::int64_t from_unix = 0;
    std::int64_t to_unix = 0;
    std::optional<FileType> type_filter;
};
using ReportScope = std::variant<SingleEntryScope, RangeScope>;

// The scope, or the reader's message ("missing field `kind`", "unknown variant `x`, expected
// `singleEntry` or `range`", "invalid type: ...", "invalid value: ...", "invalid length ...").
std::variant<ReportScope, std::string> read_report_scope(const Json& value);

}  // namespace kestrin::reports
