// The stamping pipeline: the stamped copy's name, the signer, the manifest's assertions and the run.

#include "stamping/pipeline/pipeline.hpp"

#include <glib.h>

#include <cerrno>

#include "attestations/effective_verdict.hpp"
#include "base/app_error.hpp"
#include "base/file_names.hpp"
#include "base/secret.hpp"
#include "base/time.hpp"
#include "c2pa/asset_io.hpp"
#include "c2pa/builder.hpp"
#include "crypto/certificate/certificate.hpp"
#include "crypto/identity/identity.hpp"
#include "crypto/identity/signing_keys.hpp"
#include "platform/files.hpp"

namespace kestrin {

namespace {

// Gives the opening of each error's display text. Kinds whose text ends in ": " expect a detail
// after it; the others are whole sentences and are thrown without one, so K::NoAnalysis displays
// exactly the text given here.
const char* stamp_error_prefix(StampError::Kind k) {
    switch (k) {
        case StampError::Kind::UnsupportedFormat: return "unsupported file format: ";
        case StampError::Kind::InputNotFound: return "input file not found: ";
        case StampError::Kind::C2pa: return "c2pa error: ";
        case StampError::Kind::Io: return "io error: ";
        case StampError::Kind::NoIdentity: return "no cryptographic identity \u2014 generate one first";
        case StampError::Kind::NoCertificate: return "no certificate \u2014 a certificate is required for stamping";
        case StampError::Kind::Key: return "key error: ";
        case StampError::Kind::NoAnalysis: return "entry has no analysis result; cannot build manifest";
        case StampError::Kind::Serialization: return "serialization error: ";
    }
    return "";
}

constexpr const char* kTooMany = "too many stamped copies of this file already exist";
constexpr const char* kTrainedAlgorithmic = "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia";
constexpr const char* kComposite = "http://cv.iptc.org/newscodes/digitalsourcetype/compositeWithTrainedAlgorithmicMedia";

// The file name's extension as the pipeline reads it: after the last dot, unless that dot is
// the first character; kept as written (bytes).
std::optional<std::string> raw_extension(const std::filesystem::path& p) {
    // The extension of "photo.JPG" is "JPG", and "clip." has an empty one, which is still a value.
    // ".mp3" has none, because its only dot is the first character. Case is kept so that the
    // copy's name can repeat the extension exactly; lowering it is left to
    // stamp_format_from_extension.
    const std::string name = p.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

// Asks only whether the status can be read. Opening the file comes later in the run and can still
// fail there, with an Io error instead of InputNotFound.
bool metadata_readable(const std::filesystem::path& p) {
    platform::FileStatus st;
    return platform::status_of(p, st) == 0;
}

// Whether the name is taken by an entry of any kind; a dangling symbolic link takes it too.
bool name_taken(const std::filesystem::path& p) {
    platform::FileStatus st;
    return platform::link_status_of(p, st) == 0;
}

// The candidate names of the stamped copy in turn: stem.stamped.ext, stem.stamped.1.ext ...
// stem.stamped.999.ext.
platform::StagedFile::NameSequence stamped_names(const std::filesystem::path& source) {
    const std::string name = source.filename().string();
    const auto ext = raw_extension(source);
    // The extra 1 removes the dot: for "photo.jpg" the stem is 9 - 3 - 1 = 5 characters, "photo",
    // and the tail is ".jpg". Only the last extension is split off, so "a.b.png" becomes
    // "a.b.stamped.png".
    const std::string stem = ext ? name.substr(0, name.size() - ext->size() - 1) : name;
    const std::string tail = ext ? "." + *ext : "";
    // Stem and tail are captured by value because the sequence is used after this function has
    // returned. n = 0 gives the plain name, 1 to 999 the numbered ones, and nullopt from 1000 on
    // tells the caller to stop, which makes 1000 candidates.
    return [stem, tail](int n) -> std::optional<std::string> {
        if (n == 0) return stem + ".stamped" + tail;
        if (n <= 999) return stem + ".stamped." + std::to_string(n) + tail;
        return std::nullopt;
    };
}

// Used by both the audit and the attestation assertion, so the two name the model's verdict alike,
// also for an entry without analysis.
std::string verdict_label(const AuditEntry& e) {
    return e.analysis ? verdict_display_name(e.analysis->verdict) : "not_analyzed";
}

// Chooses the manifest's source type. The latest declaration outranks the analysis: an entry
// judged LikelyAi whose latest declaration is Annotate yields the composite type. Confirm, or no
// declaration at all, falls back to the analysis verdict. nullopt means that the action carries no
// digitalSourceType.
std::optional<const char*> digital_source_type(const AuditEntry& e, const std::vector<Attestation>& list) {
    using K = AttestationKind;
    const auto* latest = latest_attestation(list);
    if (!latest || latest->kind == K::Confirm) {
        if (!e.analysis) return std::nullopt;
        if (e.analysis->verdict == Verdict::LikelyAi) return kTrainedAlgorithmic;
        if (e.analysis->verdict == Verdict::PartialAi) return kComposite;
        return std::nullopt;
    }
    if (latest->kind == K::CorrectToAi) return kTrainedAlgorithmic;
    if (latest->kind == K::Annotate) return kComposite;
    return std::nullopt;
}

// Turns hex text into raw bytes and reports trouble through error, which stays untouched on
// success. The caller must therefore pass an empty string and test it afterwards. Empty input
// gives empty output without an error; for a key, the length check in build_ed25519_signer then
// refuses it.
std::string hex_decode(std::string_view hex, std::string& error) {
    std::string out;
    // An even length is also what keeps hex[i + 1] inside the text in the loop below.
    if (hex.size() % 2) {
        error = "Odd number of digits";
        return out;
    }
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nib(hex[i]), lo = nib(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            // Names the first bad digit of the pair and its index in the text: "4g" reports 'g' at
            // position 1.
            error = "Invalid character '" + std::string(1, hi < 0 ? hex[i] : hex[i + 1]) + "' at position " +
                    std::to_string(hi < 0 ? i : i + 1);
            // The bytes decoded so far are part of a key, so they are wiped before returning.
            secure_wipe(out);
            return out;
        }
        // The first digit is the high half of the byte: "4f" gives 4 * 16 + 15 = 79.
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return out;
}

}  // namespace

// display_ is built from detail_, not from the raw argument, so it shows the echoed form too. This
// relies on detail_ being declared before display_ in the class, since members are initialised in
// declaration order.
StampError::StampError(Kind kind, std::string detail)
    : kind_(kind), detail_(echo_untrusted(detail)), display_(std::string(stamp_error_prefix(kind)) + detail_) {}

std::optional<StampFormat> stamp_format_from_extension(std::string_view extension) {
    // GLib returns a newly allocated string, so it is copied into a std::string and freed before
    // the comparisons. The length is passed because a string_view need not end in a null byte.
    gchar* lower = g_utf8_strdown(extension.data(), static_cast<gssize>(extension.size()));
    const std::string e = lower ? lower : "";
    g_free(lower);
    if (e == "jpg" || e == "jpeg") return StampFormat::Jpeg;
    if (e == "mp3") return StampFormat::Mp3;
    if (e == "mp4" || e == "m4a") return StampFormat::Mp4;
    if (e == "png") return StampFormat::Png;
    if (e == "wav") return StampFormat::Wav;
    return std::nullopt;
}

// The media type is given both to the parent ingredient and to signing. It follows the format, not
// the extension, so an m4a file is handled as video/mp4.
const char* stamp_format_media_type(StampFormat f) {
    switch (f) {
        case StampFormat::Jpeg: return "image/jpeg";
        case StampFormat::Mp3: return "audio/mpeg";
        case StampFormat::Mp4: return "video/mp4";
        case StampFormat::Png: return "image/png";
        case StampFormat::Wav: return "audio/wav";
    }
    return "";
}

StampingIdentity::StampingIdentity(StampingIdentity&& o) noexcept
    : secret_key(std::move(o.secret_key)), certificate_pem(std::move(o.certificate_pem)) {
    // A moved-from string is valid but its content is unspecified, so the source is wiped in case
    // key bytes remain in it.
    secure_wipe(o.secret_key);
}
StampingIdentity& StampingIdentity::operator=(StampingIdentity&& o) noexcept {
    // Without this test a self-move would wipe the only copy of the key. The key held so far is
    // wiped before it is replaced, because the assignment alone need not clear its bytes.
    if (this != &o) {
        secure_wipe(secret_key);
        secret_key = std::move(o.secret_key);
        certificate_pem = std::move(o.certificate_pem);
        secure_wipe(o.secret_key);
    }
    return *this;
}
StampingIdentity::~StampingIdentity() { secure_wipe(secret_key); }

std::filesystem::path stamped_output_path(const std::filesystem::path& source) {
    const auto names = stamped_names(source);
    // Ends by itself, since the sequence returns nullopt after its last name. The result holds
    // only for this moment: nothing reserves the name, so the pipeline walks the sequence again
    // when it places the finished copy.
    for (int n = 0;; ++n) {
        const auto name = names(n);
        if (!name) throw StampError(StampError::Kind::Io, kTooMany);
        const std::filesystem::path p = source.parent_path() / *name;
        if (!name_taken(p)) return p;
    }
}

StampingIdentity load_stamping_identity(AuditDb& db) {
    // An identity must already exist, whereas a missing certificate is created on the spot. This
    // order matters because the certificate step is reached only once an identity is known to be
    // there.
    if (!core_error_reply([&] { return has_identity(db); }))
        throw AppError::internal("no cryptographic identity \u2014 generate one first");
    if (!core_error_reply([&] { return has_certificate(db); })) {
        try {
            create_certificate(db);
        } catch (const IdentityError& e) {
            throw AppError::internal("certificate generation failed: " + e.display());
        }
    }
    StampingIdentity id;
    {
        // The hex form lives only in this inner block, so it is gone before the certificate is
        // loaded. If decoding fails, the exception destroys id, whose destructor wipes the key.
        const SecretString hex = core_error_reply([&] { return load_secret_key_hex(db); });
        std::string error;
        id.secret_key = hex_decode(hex.view(), error);
        if (!error.empty()) throw AppError::internal("key decode: " + error);
    }
    id.certificate_pem = core_error_reply([&] { return load_certificate_pem(db); });
    return id;
}

c2pa::Signer build_ed25519_signer(const StampingIdentity& identity) {
    // Checked here because loading accepts any even number of hex digits; 64 digits make the 32
    // bytes needed.
    if (identity.secret_key.size() != 32) throw StampError(StampError::Kind::Key, "Ed25519 secret key must be 32 bytes");
    // Declared outside the try block so that the handler can reach it. The PEM text contains the
    // private key and is wiped both after the signer is built and when a C2paError is caught.
    std::string key_pem;
    try {
        key_pem = c2pa::ed25519_pkcs8_pem(identity.secret_key);
        auto signer = c2pa::Signer::ed25519_from_pem(identity.certificate_pem, key_pem);
        secure_wipe(key_pem);
        return signer;
    } catch (const c2pa::C2paError& e) {
        secure_wipe(key_pem);
        throw StampError(StampError::Kind::Key, e.what());
    }
}

// An entry without analysis still gets a full assertion: verdict "not_analyzed", model "none", and
// no ai_probability key at all, so that a missing score can't be read as zero.
Json audit_assertion_json(const AuditEntry& e) {
    Json j = Json::object();
    j["audit_entry_hash"] = e.chain_hash;
    j["audit_entry_short_id"] = e.chain_hash.substr(0, 8);
    j["verdict"] = verdict_label(e);
    j["analysis_model"] = e.analysis ? e.analysis->model_version : "none";
    if (e.analysis) j["ai_probability"] = static_cast<double>(e.analysis->ai_probability);
    j["analyzed_at"] = format_rfc3339(e.timestamp, false);
    j["audit_chain_position"] = e.id;
    return j;
}

Json attestation_assertion_json(const AuditEntry& e, const std::vector<Attestation>& list) {
    // Only the latest declaration is embedded, not the history. An empty list gives JSON null; the
    // pipeline avoids that by adding this assertion only when there are declarations.
    const auto* latest = latest_attestation(list);
    if (!latest) return Json(nullptr);
    // The declared verdict can depend on the model's, so that is passed along, or nullopt when the
    // entry was never analysed.
    const Verdict declared = declared_verdict_of(latest->kind, e.analysis ? std::optional(e.analysis->verdict) : std::nullopt);
    Json j = Json::object();
    j["attestation_kind"] = attestation_kind_db_name(latest->kind);
    j["human_verdict"] = verdict_wire_name(declared);
    j["model_verdict"] = verdict_label(e);
    j["signer_public_key"] = latest->signer_public_key_hex;
    j["signature"] = latest->signature_hex;
    j["reason"] = latest->reason.value_or("");
    const auto t = instant_from_unix(latest->created_at);
    // A timestamp that can't be converted to an instant is written as its plain number of seconds,
    // so the field is always present.
    j["attested_at"] = t ? format_rfc3339(*t, false) : std::to_string(latest->created_at);
    return j;
}

Json signer_assertion_json(const std::string& signer_name) {
    Json j = Json::object();
    j["name"] = signer_name;
    return j;
}

StampOutcome run_stamp_pipeline(StampRequest& req) {
    using K = StampError::Kind;
    // 1. Format.
    const auto ext = raw_extension(req.source_path);
    // An absent and an empty extension both end as UnsupportedFormat with an empty detail.
    const auto format = ext ? stamp_format_from_extension(*ext) : std::nullopt;
    if (!format) throw StampError(K::UnsupportedFormat, ext.value_or(""));
    // 2. Existence.
    if (!metadata_readable(req.source_path)) throw StampError(K::InputNotFound, req.source_path.string());
    // 3. Output path: refused here already when every name is taken.
    stamped_output_path(req.source_path);
    // 4. Verdict label.
    if (!req.entry.analysis && req.attestations.empty()) throw StampError(K::NoAnalysis);
    // 5-6. The action.
    Json action = Json::object();
    action["action"] = "c2pa.opened";
    action["when"] = format_rfc3339(now_utc(), false);
    action["softwareAgent"] = "Kestrin";
    action["parameters"] = Json::object();
    // "source" must equal the label given to the parent ingredient in step 11; that is how the
    // action refers to it.
    action["parameters"]["ingredientIds"] = Json::array({"source"});
    if (auto dst = digital_source_type(req.entry, req.attestations)) action["digitalSourceType"] = *dst;

    c2pa::Builder builder;
    // Becomes the summary's embedded_assertions. The audit name is there from the start; the
    // attestation name joins only after its assertion was added.
    std::vector<std::string> embedded{"eu.kestrin.audit"};
    try {
        Json actions = Json::object();
        actions["actions"] = Json::array({action});
        builder.add_assertion("c2pa.actions", actions);          // 7
        builder.add_assertion("eu.kestrin.audit", audit_assertion_json(req.entry));  // 8
        if (!req.attestations.empty()) {                          // 9
            builder.add_assertion("eu.kestrin.attestation", attestation_assertion_json(req.entry, req.attestations));
            embedded.emplace_back("eu.kestrin.attestation");
        }
        // The signer's display name: C2PA's claim generator names the program, not a person.
        builder.add_assertion("eu.kestrin.signer", signer_assertion_json(req.signer_name));
    } catch (const c2pa::C2paError& e) {
        throw StampError(K::C2pa, e.what());
    }
    builder.set_intent_edit();  // 10
    // 11. Parent ingredient.
    {
        Json description = Json::object();
        description["relationship"] = "parentOf";
        description["label"] = "source";
        description["title"] = file_name_of(req.source_path).value_or("");
        // Held in an optional so that opening and reading have separate try blocks: failing to
        // open the source is an Io error, failing while it is added as an ingredient is a C2pa
        // error.
        std::optional<c2pa::InputFile> stream;
        try {
            stream.emplace(c2pa::InputFile::open(req.source_path));
        } catch (const c2pa::IoError& e) {
            throw StampError(K::Io, e.what());
        } catch (const c2pa::C2paError& e) {
            throw StampError(K::Io, e.what());
        }
        try {
            builder.add_ingredient(description, stamp_format_media_type(*format), *stream);
        } catch (const std::exception& e) {
            throw StampError(K::C2pa, e.what());
        }
    }
    // 12. Signer.
    const c2pa::Signer signer = build_ed25519_signer(req.identity);
    // 13. Sign into a new file in the source's folder, named only once it is complete; a name
    // taken in the meantime moves on to the next free one. A copy left unnamed by a process that
    // was killed is removed first.
    const std::filesystem::path folder = req.source_path.parent_path();
    platform::remove_stale_temporaries(folder);
    c2pa::SignOptions options;
    // Ties the copy to the logged content: the hash from the log entry goes along as the expected
    // one, and a SourceChanged raised by signing is reported as an Io error.
    options.expected_source_sha256 = req.entry.sha256;
    std::filesystem::path output;
    try {
        c2pa::SignResult signed_copy =
            builder.sign(signer, stamp_format_media_type(*format), req.source_path, folder, options);
        // Starts again from the plain name with a fresh sequence, because the answer from step 3
        // may be out of date by now.
        output = signed_copy.copy.place(stamped_names(req.source_path));
    } catch (const c2pa::SourceChanged& e) {
        throw StampError(K::Io, e.what());
    } catch (const c2pa::IoError& e) {
        // EEXIST gets the same text as in stamped_output_path, so the user sees one message
        // whether the names ran out before or after signing.
        if (e.code() == EEXIST) throw StampError(K::Io, kTooMany);
        throw StampError(K::C2pa, e.what());
    } catch (const std::exception& e) {
        throw StampError(K::C2pa, e.what());
    }
    // 14. Summary.
    const Instant now = now_utc();
    // Microseconds since the epoch, with the rest of the nanoseconds cut off: 2 s and 1,500,999 ns
    // give 2,000,000 + 1,500 = 2,001,500.
    const std::int64_t micros = now.seconds * 1'000'000 + static_cast<std::int64_t>(now.nanos / 1000);
    StampOutcome out;
    out.output_path = output;
    out.summary.manifest_id = "urn:kestrin:" + std::to_string(micros);
    out.summary.embedded_assertions = std::move(embedded);
    out.summary.signature_algorithm = "Ed25519";
    return out;
}

}  // namespace kestrin
