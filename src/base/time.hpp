#pragma once
// UTC instants with nanoseconds and their RFC 3339 text forms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

struct Instant {
    std::int64_t seconds = 0;    // since 1970-01-01T00:00:00Z
    std::uint32_t nanos = 0;     // 0..999,999,999
    friend bool operator==(const Instant&, const Instant&) = default;
};

Instant now_utc();
std::int64_t unix_seconds_now();

// Instants whose year lies within -262143..262142 are representable.
std::optional<Instant> instant_from_unix(std::int64_t seconds);

// Fraction of 0, 3, 6 or 9 digits as the nanoseconds need; "+00:00" or "Z" as the zone.
std::string format_rfc3339(const Instant& t, bool zulu);
// Any offset, converted to UTC.
std::optional<Instant> parse_rfc3339(std::string_view text);
// "YYYY-MM-DDTHH:MM:SSZ" of a Unix time in UTC; nullopt outside the years 0000 to 9999.
std::optional<std::string> utc_seconds_text(std::int64_t unix_seconds);

// Calendar fields of an instant in UTC (proleptic Gregorian); for seconds that
// instant_from_unix accepts.
struct CivilTime {
    std::int64_t year = 1970;
    unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
CivilTime civil_utc(std::int64_t unix_seconds);

// Nanoseconds since the epoch, or 0 when that does not fit in 64 bits.
std::int64_t nanos_since_epoch_or_zero(const Instant& t);

}  // namespace kestrin
