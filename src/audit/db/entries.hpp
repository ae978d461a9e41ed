#pragma once
// Entries of the evidence log, the chained insert, chain verification and entry queries.
// Every function expects the caller to hold the database lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audit/db/database.hpp"
#include "audit/db/records.hpp"
#include "base/json.hpp"
#include "base/time.hpp"

namespace kestrin {

enum class FileType { Image, Audio, Video, Other, Assessment, Stamp, Attestation };
enum class EntryStatus { Recorded, Analyzed, FalsePositive };

const char* file_type_name(FileType t);
FileType file_type_from_column(std::string_view text);       // unknown text reads as Other
std::optional<FileType> file_type_from_json(std::string_view text);  // exact names only
const char* entry_status_name(EntryStatus s);
EntryStatus entry_status_from_column(std::string_view text);  // unknown text reads as Recorded

struct AuditEntry {
    std::int64_t id = 0;
    std::string file_name;
    std::string file_path;
    std::int64_t file_size = 0;
    FileType file_type = FileType::Other;
    std::string sha256;
    Instant timestamp;
    bool timestamp_read = true;  // false when the stored text did not parse and timestamp is "now"
    EntryStatus status = EntryStatus::Recorded;
    std::optional<std::string> prev_hash;
    std::string chain_hash;
    std::optional<AnalysisResult> analysis;
};

Json entry_to_json(const AuditEntry& e);
std::string entry_to_json_pretty(const AuditEntry& e);

// The eleven columns in their order, for SELECT lists.
inline constexpr const char* kEntryColumns =
    "id, file_name, file_path, file_size, file_type, sha256, timestamp, status, prev_hash, chain_hash, "
    "analysis_json";

// Reads an entry from the eleven columns starting at column 0; nullopt when a column holds a
// value of the wrong storage type.
std::optional<AuditEntry> entry_from_row(const Statement& st);

// Appends one entry at the end of the chain inside the caller's transaction.
AuditEntry append_chained_entry(Transaction& tx, const std::string& file_name, const std::string& file_path,
                                std::int64_t file_size, FileType type, const std::string& sha256,
                                EntryStatus status, const std::optional<std::string>& analysis_json);

// A recorded file in a transaction of its own.
AuditEntry insert_entry(AuditDb& db, const std::string& file_name, const std::string& file_path,
                        std::int64_t file_size, FileType type, const std::string& sha256);

// nullopt when intact; otherwise the id of the first entry that is unreadable, whose chain hash
// does not match its fields, or whose previous hash is not the chain hash of the entry before it.
// A read failure part-way is a Database error.
std::optional<std::int64_t> verify_chain(AuditDb& db);

// The log against its recorded head: the head's entry is there with the recorded chain hash
// (later entries may follow it: an append whose head was not recorded yet), the log ends before
// that id, or the entry at that id is missing or another one.
enum class HeadCheck { Matches, LogEndsBefore, EntryDiffers };
HeadCheck check_chain_head(AuditDb& db, const ChainHead& head);

AuditEntry get_entry(AuditDb& db, std::int64_t id);
// entries_in_range and list_recent_entries leave out rows that cannot be read; a failure while
// stepping is a Database error.
std::vector<AuditEntry> entries_in_range(AuditDb& db, std::int64_t from_unix, std::int64_t to_unix,
                                         const std::optional<std::string>& file_type);
// The same entries given one at a time to `visit`, none of them held after its call.
void for_each_entry_in_range(AuditDb& db, std::int64_t from_unix, std::int64_t to_unix,
                             const std::optional<std::string>& file_type,
                             const std::function<void(const AuditEntry&)>& visit);
bool count_stamps_for_entry(AuditDb& db, std::int64_t entry_id);
void save_analysis(AuditDb& db, std::int64_t entry_id, const AnalysisResult& result);
void save_analysis_if_missing(AuditDb& db, std::int64_t entry_id, const AnalysisResult& result);

std::vector<AuditEntry> list_recent_entries(AuditDb& db, std::int64_t limit);
std::int64_t count_entries(AuditDb& db);
std::int64_t count_analyzed_media(AuditDb& db);

}  // namespace kestrin
