#pragma once
// Stamping: a copy of a logged media file, next to it, with a signed C2PA manifest embedded.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attestations/attestation.hpp"
#include "audit/db/entries.hpp"
#include "c2pa/cose.hpp"

namespace kestrin {

enum class StampFormat { Jpeg, Mp3, Mp4, Png, Wav };

// Lower-cased (Unicode) extension to a format; nullopt for anything else.
std::optional<StampFormat> stamp_format_from_extension(std::string_view extension);
const char* stamp_format_media_type(StampFormat f);

// The detail (a path, a reader's message) is kept as echo_untrusted shows it.
class StampError : public std::exception {
public:
    enum class Kind { UnsupportedFormat, InputNotFound, C2pa, Io, NoIdentity, NoCertificate, Key, NoAnalysis, Serialization };
    StampError(Kind kind, std::string detail = {});
    Kind kind() const noexcept { return kind_; }
    const std::string& detail() const noexcept { return detail_; }
    const std::string& display() const noexcept { return display_; }
    const char* what() const noexcept override { return display_.c_str(); }

private:
    Kind kind_;
    std::string detail_;
    std::string display_;
};

// The signing material of one stamp; the key bytes are wiped when it is released.
struct StampingIdentity {
    std::string secret_key;  // raw bytes (32 for a sound identity)
    std::string certificate_pem;

    StampingIdentity() = default;
    StampingIdentity(StampingIdentity&& o) noexcept;
    StampingIdentity& operator=(StampingIdentity&& o) noexcept;
    StampingIdentity(const StampingIdentity&) = delete;
    StampingIdentity& operator=(const StampingIdentity&) = delete;
    ~StampingIdentity();
};

// The signer's name in a copy when no valid claimed handle is stored.
inline constexpr const char* kNeutralSignerName = "Kestrin Lumet user";

struct StampRequest {
    // Recorded in the manifest (the eu.kestrin.signer assertion); never the system account.
    std::string signer_name = kNeutralSignerName;
    std::filesystem::path source_path;
    AuditEntry entry;
    StampingIdentity identity;
    std::vector<Attestation> attestations;  // oldest first
};

struct ManifestSummary {
    std::string manifest_id;
    std::vector<std::string> embedded_assertions;
    std::string signature_algorithm;
};

struct StampOutcome {
    std::filesystem::path output_path;
    ManifestSummary summary;
};

// The first free name among stem.stamped.ext, stem.stamped.1.ext ... stem.stamped.999.ext; an
// entry of any kind takes a name, a dangling symbolic link too.
std::filesystem::path stamped_output_path(const std::filesystem::path& source);

// Under the caller's database lock; failures are AppError Internal.
StampingIdentity load_stamping_identity(AuditDb& db);

c2pa::Signer build_ed25519_signer(const StampingIdentity& identity);

// The assertions' JSON, as the copy carries it.
Json audit_assertion_json(const AuditEntry& entry);
Json attestation_assertion_json(const AuditEntry& entry, const std::vector<Attestation>& attestations);
Json signer_assertion_json(const std::string& signer_name);

// Reads the source, writes one new file; takes no lock. Throws StampError.
StampOutcome run_stamp_pipeline(StampRequest& request);

}  // namespace kestrin
