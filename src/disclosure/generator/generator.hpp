#pragma once
// Disclosure sets: for one log entry and one language, a caption per platform with its
// character count, explanation and spoken line, or a note instead of captions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attestations/attestation.hpp"
#include "audit/db/entries.hpp"
#include "audit/db/records.hpp"
#include "base/json.hpp"

namespace kestrin {

// The four platform texts, in their fixed order.
inline constexpr std::array<const char*, 4> kDisclosurePlatforms{"instagramCaption", "youtubeDescription",
                                                                  "podcastShowNotes", "generic"};

struct PlatformDisclosure {
    std::string platform;
    std::string caption_text;
    std::int64_t character_count = 0;  // Unicode scalar values of caption_text
    std::string explanation;
    std::optional<std::string> spoken;
};

struct DisclosureSet {
    std::string verdict;   // a verdict wire name, "pending" or "assessment"
    std::string language;  // as requested
    std::vector<PlatformDisclosure> platforms;  // four items or none
    std::optional<std::string> authentic_note;
    std::optional<std::string> attestation_note;
};

Json platform_disclosure_to_json(const PlatformDisclosure& p);
Json disclosure_set_to_json(const DisclosureSet& s);

// "video", "audio", or "image" for every other file type.
const char* disclosure_media_kind(FileType type);
// The first eight characters of the file's SHA-256 text (all of it when shorter).
std::string disclosure_reference(std::string_view sha256);
// Unicode scalar values of UTF-8 text.
std::int64_t count_scalar_values(std::string_view text);

// The note that ties the texts to a declaration; no_analysis is set when the entry has none.
std::string attestation_note(std::string_view language, Verdict verdict, bool no_analysis);

// What the generator needs to know of an entry.
struct DisclosureFacts {
    FileType file_type = FileType::Other;
    std::string sha256;
    std::optional<Verdict> analysis_verdict;
    std::optional<AttestationKind> latest_declaration;
};

// The disclosure rule over those facts, without the database.
DisclosureSet disclosures_from_facts(const DisclosureFacts& facts, std::string_view language);

// The disclosure set of one log entry in one language. Reads only; the caller holds the
// database lock for the whole call. Throws the AppError of reading the entry (Internal
// "entry <id> not found: ...") or of reading its declarations (Database).
DisclosureSet generate_disclosures(AuditDb& db, std::int64_t entry_id, std::string_view language);

}  // namespace kestrin
