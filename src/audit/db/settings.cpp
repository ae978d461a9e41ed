/*
 * Keeps key/value settings, dismissed card ids and published markers in the database. A published
 * marker is an ordinary setting whose key carries the entry id, so mark_published writes through
 * set_setting and published_entry_ids recovers the ids from the keys.
 */
#include "audit/db/settings.hpp"

#include <algorithm>
#include <charconv>

namespace kestrin {

namespace {
constexpr std::string_view kPublishedPrefix = "published_entry:";
}

std::optional<std::string> get_setting(AuditDb& db, const std::string& key) {
    Statement st = db.prepare("SELECT value FROM app_settings WHERE key = ?1");
    st.bind(1, key);
    if (!st.step()) return std::nullopt;
    auto v = st.column_text(0);
    // A row whose value does not read as text is an error, kept apart from the nullopt of a
    // missing key.
    if (!v) throw AppError::database("Invalid column type for value", 0, 0);
    return v;
}

void set_setting(AuditDb& db, const std::string& key, const std::string& value) {
    db.prepare("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?1, ?2)")
        .bind(1, key)
        .bind(2, value)
        .run_one();
}

std::vector<std::string> dismissed_card_ids(AuditDb& db) {
    Statement st = db.prepare("SELECT card_id FROM dismissed_cards");
    std::vector<std::string> out;
    // A database error while stepping ends the list early with the ids read so far; one from
    // prepare still reaches the caller.
    try {
        while (st.step())
            if (auto v = st.column_text(0)) out.push_back(std::move(*v));
    } catch (const AppError&) {
    }
    return out;
}

void dismiss_card(AuditDb& db, const std::string& card_id) {
    db.prepare("INSERT OR IGNORE INTO dismissed_cards (card_id) VALUES (?1)").bind(1, card_id).run();
}

void mark_published(AuditDb& db, std::int64_t entry_id, const std::string& value) {
    set_setting(db, std::string(kPublishedPrefix) + std::to_string(entry_id), value);
}

std::optional<std::int64_t> parse_i64_strict(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    // from_chars takes a leading '-' but no '+', so only the minus is put back. Parsing with the
    // sign attached lets -9223372036854775808 through.
    std::string text = negative ? "-" + std::string(s) : std::string(s);
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::vector<std::int64_t> published_entry_ids(AuditDb& db) {
    Statement st = db.prepare("SELECT key FROM app_settings WHERE key LIKE 'published_entry:%' ORDER BY key");
    std::vector<std::int64_t> ids;
    // A failed step is a database error, never a shorter list.
    while (st.step()) {
        auto key = st.column_text(0);
        // In LIKE, '_' matches any character and ASCII case is ignored, so the exact prefix is
        // checked again here.
        if (!key || key->compare(0, kPublishedPrefix.size(), kPublishedPrefix) != 0) continue;
        if (auto id = parse_i64_strict(std::string_view(*key).substr(kPublishedPrefix.size()))) ids.push_back(*id);
    }
    // The query orders keys as text, with 10 before 9; callers get numeric order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace kestrin
