// Log entries: the chained insert, chain verification and the entry queries.

#include "audit/db/entries.hpp"

#include "audit/hash/hash.hpp"

namespace kestrin {

// Appends entries to a hash-chained log in SQLite, verifies the chain and reads entries back.
// append_chained_entry links a new row to the chain hash of the last one and hands it to the
// caller's Transaction as the next chain head; insert_entry wraps that in a transaction of its
// own. verify_chain checks the stored rows by the same linking rule, and check_chain_head compares
// the log with a recorded head. Queries that build entries go through entry_from_row.
const char* file_type_name(FileType t) {
    switch (t) {
        case FileType::Image: return "image";
        case FileType::Audio: return "audio";
        case FileType::Video: return "video";
        case FileType::Other: return "other";
        case FileType::Assessment: return "assessment";
        case FileType::Stamp: return "stamp";
        case FileType::Attestation: return "attestation";
    }
    return "other";
}

// Compares with the output of file_type_name. A new enumerator needs a place in this list as well
// as a case there; without it, its own stored name would read back as Other.
std::optional<FileType> file_type_from_json(std::string_view text) {
    for (auto t : {FileType::Image, FileType::Audio, FileType::Video, FileType::Other, FileType::Assessment,
                   FileType::Stamp, FileType::Attestation})
        if (text == file_type_name(t)) return t;
    return std::nullopt;
}

FileType file_type_from_column(std::string_view text) { return file_type_from_json(text).value_or(FileType::Other); }

const char* entry_status_name(EntryStatus s) {
    switch (s) {
        case EntryStatus::Recorded: return "recorded";
        case EntryStatus::Analyzed: return "analyzed";
        case EntryStatus::FalsePositive: return "falsepositive";
    }
    return "recorded";
}

EntryStatus entry_status_from_column(std::string_view text) {
    if (text == "analyzed") return EntryStatus::Analyzed;
    if (text == "falsepositive") return EntryStatus::FalsePositive;
    return EntryStatus::Recorded;
}

Json entry_to_json(const AuditEntry& e) {
    Json j = Json::object();
    j["id"] = e.id;
    j["fileName"] = e.file_name;
    j["filePath"] = e.file_path;
    j["fileSize"] = e.file_size;
    j["fileType"] = file_type_name(e.file_type);
    j["sha256"] = e.sha256;
    j["timestamp"] = format_rfc3339(e.timestamp, true);
    j["status"] = entry_status_name(e.status);
    j["prevHash"] = e.prev_hash ? Json(*e.prev_hash) : Json(nullptr);
    j["chainHash"] = e.chain_hash;
    j["analysis"] = e.analysis ? analysis_result_to_json(*e.analysis) : Json(nullptr);
    return j;
}

std::string entry_to_json_pretty(const AuditEntry& e) { return json::dump_pretty(entry_to_json(e)); }

// The indexes follow the order of kEntryColumns, so a change to that list must be made here too.
std::optional<AuditEntry> entry_from_row(const Statement& st) {
    if (!st.is_integer(0) || !st.is_integer(3)) return std::nullopt;
    auto name = st.column_text(1), path = st.column_text(2), type = st.column_text(4), sha = st.column_text(5),
         ts = st.column_text(6), status = st.column_text(7), chain = st.column_text(9);
    if (!name || !path || !type || !sha || !ts || !status || !chain) return std::nullopt;
    std::optional<std::string> prev;
    // column_text gives nullopt both for NULL and for a non-TEXT value, so NULL is tested first:
    // it is valid here and in analysis_json, while a blob makes the row unreadable.
    if (!st.is_null(8)) {
        prev = st.column_text(8);
        if (!prev) return std::nullopt;
    }
    std::optional<std::string> analysis_json;
    if (!st.is_null(10)) {
        analysis_json = st.column_text(10);
        if (!analysis_json) return std::nullopt;
    }
    AuditEntry e;
    e.id = st.column_int64(0);
    e.file_name = std::move(*name);
    e.file_path = std::move(*path);
    e.file_size = st.column_int64(3);
    e.file_type = file_type_from_column(*type);
    e.sha256 = std::move(*sha);
    // An unparsed timestamp does not drop the row, so look at timestamp_read before relying on the
    // time.
    const auto recorded = parse_rfc3339(*ts);
    e.timestamp = recorded.value_or(now_utc());
    e.timestamp_read = recorded.has_value();
    e.status = entry_status_from_column(*status);
    e.prev_hash = std::move(prev);
    e.chain_hash = std::move(*chain);
    // Text that is not a complete analysis result leaves analysis empty and the entry readable, so
    // an empty analysis does not prove the column is NULL.
    if (analysis_json) e.analysis = parse_analysis_result(*analysis_json);
    return e;
}

namespace {

// A row that cannot be read is left out; a failure while stepping propagates as a Database
// error, so no caller takes a shortened list for the whole one.
std::vector<AuditEntry> read_entries(Statement& st) {
    std::vector<AuditEntry> out;
    while (st.step()) {
        if (auto e = entry_from_row(st)) out.push_back(std::move(*e));
    }
    return out;
}

}  // namespace

// The chain hash covers the row id, which SQLite assigns at the insert. So the row goes in with a
// provisional hash, and the real one is computed and written afterwards. The caller must commit
// tx; otherwise its destructor rolls both writes back.
AuditEntry append_chained_entry(Transaction& tx, const std::string& file_name, const std::string& file_path,
                                std::int64_t file_size, FileType type, const std::string& sha256,
                                EntryStatus status, const std::optional<std::string>& analysis_json) {
    AuditDb& db = tx.db();
    std::optional<std::string> prev;
    {
        // The highest id is the end of the chain. BEGIN IMMEDIATE already holds the write lock, so
        // no other connection can append between this read and the insert and take the same
        // predecessor. An empty table leaves prev empty.
        Statement st = db.prepare("SELECT chain_hash FROM audit_entries ORDER BY id DESC LIMIT 1");
        if (st.step()) {
            prev = st.column_as_text(0);
        }
    }
    // One instant serves the stored text and the hash. verify_chain hashes the time parsed from
    // the text, so this format must give back the same instant to the nanosecond.
    const Instant now = now_utc();
    const std::string ts = format_rfc3339(now, false);
    {
        Statement st = analysis_json
                           ? db.prepare(
                                 "INSERT INTO audit_entries (file_name, file_path, file_size, file_type, sha256, "
                                 "timestamp, status, prev_hash, chain_hash, analysis_json) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
                           : db.prepare(
                                 "INSERT INTO audit_entries (file_name, file_path, file_size, file_type, sha256, "
                                 "timestamp, status, prev_hash, chain_hash) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        st.bind(1, file_name).bind(2, file_path).bind(3, file_size).bind(4, file_type_name(type)).bind(5, sha256);
        st.bind(6, ts).bind(7, entry_status_name(status)).bind(8, prev).bind(9, "placeholder");
        if (analysis_json) st.bind(10, *analysis_json);
        st.run_one();  // a trigger may skip the row without an error
    }
    AuditEntry e;
    e.id = db.last_insert_rowid();
    e.file_name = file_name;
    e.file_path = file_path;
    e.file_size = file_size;
    e.file_type = type;
    e.sha256 = sha256;
    e.timestamp = now;
    e.status = status;
    e.prev_hash = prev;
    e.chain_hash = compute_chain_hash(e);
    db.prepare("UPDATE audit_entries SET chain_hash = ?1 WHERE id = ?2").bind(1, e.chain_hash).bind(2, e.id).run_one();
    // A later append in the same transaction replaces this head: after appending 5 and 6, commit
    // records 6.
    tx.set_appended({e.id, e.chain_hash});
    return e;
}

// If the append throws, tx is destroyed uncommitted and rolls back, so no partial entry remains.
AuditEntry insert_entry(AuditDb& db, const std::string& file_name, const std::string& file_path,
                        std::int64_t file_size, FileType type, const std::string& sha256) {
    Transaction tx(db);
    AuditEntry e = append_chained_entry(tx, file_name, file_path, file_size, type, sha256, EntryStatus::Recorded,
                                        std::nullopt);
    tx.commit();
    return e;
}

// file_type, status and analysis_json are not among the hashed fields, so save_analysis can change
// a row later without altering this result. An empty log gives nullopt. Where the log ends is
// judged by check_chain_head.
std::optional<std::int64_t> verify_chain(AuditDb& db) {
    // The covered columns, and of the others only their storage types: a row is unreadable
    // here exactly when entry_from_row cannot read it. The analysis JSON itself is not read.
    Statement st = db.prepare(
        "SELECT id, file_name, file_path, file_size, sha256, timestamp, prev_hash, chain_hash, "
        "typeof(file_type), typeof(status), typeof(analysis_json) FROM audit_entries ORDER BY id ASC");
    ChainHasher hasher;
    bool first = true;
    std::string prev_chain;
    while (st.step()) {  // a failure part-way propagates as a Database error
        const std::int64_t id = st.column_int64(0);
        if (!st.is_integer(0) || !st.is_integer(3)) return id;
        // These views avoid copies but end at the next step, which is why prev_chain takes a copy.
        const auto name = st.column_text_view(1), path = st.column_text_view(2), sha = st.column_text_view(4),
                   ts = st.column_text_view(5), chain = st.column_text_view(7);
        if (!name || !path || !sha || !ts || !chain) return id;
        std::optional<std::string_view> prev;
        if (!st.is_null(6)) {
            prev = st.column_text_view(6);
            if (!prev) return id;
        }
        const auto type = st.column_text_view(8), status = st.column_text_view(9), analysis = st.column_text_view(10);
        if (type != "text" || status != "text" || (analysis != "text" && analysis != "null")) return id;
        // A timestamp that does not parse reads as the current time, which no stored hash covers.
        const auto when = parse_rfc3339(*ts);
        if (!when) return id;
        const ChainFields fields{id, *name, *path, st.column_int64(3), *sha, nanos_since_epoch_or_zero(*when), prev};
        if (!hasher.matches(fields, *chain)) return id;
        // The first entry must have no previous hash; a later one must name its predecessor's.
        // With hashes A, B, C for entries 1, 2, 3, removing entry 2 leaves 3 naming B while
        // prev_chain is A, so 3 is returned.
        if (first ? prev.has_value() : (!prev || *prev != prev_chain)) return id;
        prev_chain.assign(*chain);
        first = false;
    }
    return std::nullopt;
}

// With head id 7, a row 7 gives Matches or EntryDiffers by its hash. Without it, a highest id of 9
// gives EntryDiffers and a highest id of 5 gives LogEndsBefore.
HeadCheck check_chain_head(AuditDb& db, const ChainHead& head) {
    {
        Statement st = db.prepare("SELECT chain_hash FROM audit_entries WHERE id = ?1");
        st.bind(1, head.id);
        if (st.step()) return st.column_as_text(0) == head.chain_hash ? HeadCheck::Matches : HeadCheck::EntryDiffers;
    }
    Statement st = db.prepare("SELECT MAX(id) FROM audit_entries");
    // MAX over an empty table still returns a row, holding NULL, so an empty log is LogEndsBefore.
    if (st.step() && !st.is_null(0) && st.column_int64(0) > head.id) return HeadCheck::EntryDiffers;
    return HeadCheck::LogEndsBefore;
}

// Database errors, an absent row among them, come out as an internal error starting, for id 42,
// with "entry 42 not found: ". Other kinds pass unchanged.
AuditEntry get_entry(AuditDb& db, std::int64_t id) {
    const std::string prefix = "entry " + std::to_string(id) + " not found: ";
    try {
        Statement st = db.prepare(std::string("SELECT ") + kEntryColumns + " FROM audit_entries WHERE id = ?1");
        st.bind(1, id);
        if (!st.step()) throw AppError::database_no_rows();
        auto e = entry_from_row(st);
        if (!e) throw AppError::database("Invalid column type", 0, 0);
        return std::move(*e);
    } catch (const AppError& err) {
        if (err.kind() != AppError::Kind::Database) throw;
        throw AppError::internal(prefix + err.detail());
    }
}

// Both ends are included, and a start later than the end finds nothing. visit runs while the
// SELECT is still open.
void for_each_entry_in_range(AuditDb& db, std::int64_t from_unix, std::int64_t to_unix,
                             const std::optional<std::string>& file_type,
                             const std::function<void(const AuditEntry&)>& visit) {
    auto from = instant_from_unix(from_unix);
    if (!from) throw AppError::internal("invalid from_unix timestamp");
    auto to = instant_from_unix(to_unix);
    if (!to) throw AppError::internal("invalid to_unix timestamp");
    std::string sql = std::string("SELECT ") + kEntryColumns +
                      " FROM audit_entries WHERE timestamp >= ?1 AND timestamp <= ?2";
    sql += file_type ? " AND file_type = ?3 ORDER BY timestamp ASC" : " ORDER BY timestamp ASC";
    Statement st = db.prepare(sql);
    // Timestamps are compared as text, so the bounds must be formatted with the same flag that
    // append_chained_entry uses for the column.
    st.bind(1, format_rfc3339(*from, false)).bind(2, format_rfc3339(*to, false));
    if (file_type) st.bind(3, *file_type);
    while (st.step()) {  // as read_entries: unreadable rows left out, stepping failures thrown
        if (auto e = entry_from_row(st)) visit(*e);
    }
}

std::vector<AuditEntry> entries_in_range(AuditDb& db, std::int64_t from_unix, std::int64_t to_unix,
                                         const std::optional<std::string>& file_type) {
    std::vector<AuditEntry> out;
    for_each_entry_in_range(db, from_unix, to_unix, file_type, [&](const AuditEntry& e) { out.push_back(e); });
    return out;
}

// True when at least one stamp carries entry_id as linked_entry_id in its JSON; the number itself
// is not returned.
bool count_stamps_for_entry(AuditDb& db, std::int64_t entry_id) {
    // json_valid guards json_extract, which would fail the whole query on one malformed row.
    Statement st = db.prepare(
        "SELECT COUNT(*) FROM audit_entries WHERE file_type = 'stamp' AND json_valid(analysis_json) "
        "AND json_extract(analysis_json, '$.linked_entry_id') = ?1");
    st.bind(1, entry_id);
    return single_count(st) > 0;
}

// Overwrites what the column held. An id with no row changes nothing and raises no error, since
// run, unlike run_one, does not check the count.
void save_analysis(AuditDb& db, std::int64_t entry_id, const AnalysisResult& result) {
    const std::string text = serialize_analysis_result(result);
    db.prepare("UPDATE audit_entries SET analysis_json = ?1 WHERE id = ?2").bind(1, text).bind(2, entry_id).run();
}

void save_analysis_if_missing(AuditDb& db, std::int64_t entry_id, const AnalysisResult& result) {
    save_analysis(db, entry_id, result);
}

// Newest first by id. The limit applies before unreadable rows are dropped, so fewer entries may
// come back. SQLite takes a negative limit as no limit.
std::vector<AuditEntry> list_recent_entries(AuditDb& db, std::int64_t limit) {
    Statement st = db.prepare(std::string("SELECT ") + kEntryColumns + " FROM audit_entries ORDER BY id DESC LIMIT ?1");
    st.bind(1, limit);
    return read_entries(st);
}

std::int64_t count_entries(AuditDb& db) {
    Statement st = db.prepare("SELECT COUNT(*) FROM audit_entries");
    return single_count(st);
}

// Tests for a non-NULL column, not for JSON that parses, so a counted row may still read back with
// an empty analysis.
std::int64_t count_analyzed_media(AuditDb& db) {
    Statement st = db.prepare(
        "SELECT COUNT(*) FROM audit_entries WHERE file_type NOT IN (?1, ?2, ?3) AND analysis_json IS NOT NULL");
    st.bind(1, "assessment").bind(2, "attestation").bind(3, "stamp");
    return single_count(st);
}

}  // namespace kestrin
