// UTC instants: the clock, calendar conversion and the RFC 3339 forms.

#include "base/time.hpp"

#include <chrono>
#include <cstdio>

namespace kestrin {

namespace {

constexpr std::int64_t kMinYear = -262143;
constexpr std::int64_t kMaxYear = 262142;

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since the epoch to civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = floor_div(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = floor_div(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

unsigned days_in_month(std::int64_t y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

bool digits(std::string_view s, std::size_t pos, std::size_t n, unsigned& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

}  // namespace

Instant now_utc() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    Instant t;
    t.seconds = floor_div(ns, 1'000'000'000);
    t.nanos = static_cast<std::uint32_t>(ns - t.seconds * 1'000'000'000);
    return t;
}

std::int64_t unix_seconds_now() { return now_utc().seconds; }

std::optional<Instant> instant_from_unix(std::int64_t seconds) {
    const std::int64_t days = floor_div(seconds, 86400);
    // Bound the day count before converting so the arithmetic cannot overflow.
    if (days < days_from_civil(kMinYear, 1, 1) || days > days_from_civil(kMaxYear, 12, 31)) return std::nullopt;
    return Instant{seconds, 0};
}

std::string format_rfc3339(const Instant& t, bool zulu) {
    const CivilTime c = civil_utc(t.seconds);
    char buf[96];
    if (c.year >= 0 && c.year <= 9999)
        std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(c.year));
    else
        std::snprintf(buf, sizeof buf, "%+05lld", static_cast<long long>(c.year));
    std::string out = buf;
    std::snprintf(buf, sizeof buf, "-%02u-%02uT%02u:%02u:%02u", c.month, c.day, c.hour, c.minute, c.second);
    out += buf;
    if (t.nanos != 0) {
        if (t.nanos % 1'000'000 == 0)
            std::snprintf(buf, sizeof buf, ".%03u", t.nanos / 1'000'000);
        else if (t.nanos % 1000 == 0)
            std::snprintf(buf, sizeof buf, ".%06u", t.nanos / 1000);
        else
            std::snprintf(buf, sizeof buf, ".%09u", t.nanos);
        out += buf;
    }
    out += zulu ? "Z" : "+00:00";
    return out;
}

std::optional<std::string> utc_seconds_text(std::int64_t unix_seconds) {
    const auto t = instant_from_unix(unix_seconds);
    if (!t) return std::nullopt;
    const std::int64_t year = civil_utc(unix_seconds).year;
    if (year < 0 || year > 9999) return std::nullopt;
    return format_rfc3339(*t, true);
}

std::optional<Instant> parse_rfc3339(std::string_view s) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day))
        return std::nullopt;
    if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return std::nullopt;
    if (!digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
        !digits(s, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    std::size_t pos = 19;
    std::uint32_t nanos = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t n = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (n < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(s[pos] - '0');
            ++n;
            ++pos;
        }
        if (n == 0) return std::nullopt;
        for (std::size_t k = n; k < 9; ++k) nanos *= 10;
    }
    if (pos >= s.size()) return std::nullopt;
    std::int64_t offset = 0;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        unsigned oh = 0, om = 0;
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om) ||
            oh > 23 || om > 59)
            return std::nullopt;
        offset = (static_cast<std::int64_t>(oh) * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    if (second == 60) second = 59;  // a leap second reads as the last second of its minute
    const std::int64_t days = days_from_civil(year, month, day);
    Instant t;
    t.seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset;
    t.nanos = nanos;
    return t;
}

CivilTime civil_utc(std::int64_t unix_seconds) {
    // divided as truncation and then corrected, so that no product can overflow
    std::int64_t days = unix_seconds / 86400;
    std::int64_t secs = unix_seconds % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    CivilTime c;
    civil_from_days(days, c.year, c.month, c.day);
    c.hour = static_cast<unsigned>(secs / 3600);
    c.minute = static_cast<unsigned>(secs / 60 % 60);
    c.second = static_cast<unsigned>(secs % 60);
    return c;
}

std::int64_t nanos_since_epoch_or_zero(const Instant& t) {
    std::int64_t base = 0;
    std::int64_t result = 0;
    if (__builtin_mul_overflow(t.seconds, std::int64_t{1'000'000'000}, &base)) return 0;
    if (__builtin_add_overflow(base, static_cast<std::int64_t>(t.nanos), &result)) return 0;
    return result;
}

}  // namespace kestrin
