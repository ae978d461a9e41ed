// Declarations: their kinds and reasons, the signed text, storing them and the queries.

#include "attestations/attestation.hpp"

#include "audit/db/shared_db.hpp"
#include "base/sha256.hpp"
#include "base/time.hpp"
#include "base/utf8.hpp"
#include "crypto/identity/identity.hpp"
#include "crypto/identity/signing_keys.hpp"

namespace kestrin {

namespace {

// Compared with a count of Unicode scalar values, not bytes: 500 three-byte characters, 1500
// bytes, still pass. validate_attestation spells the number out in its error text, so the two must
// change together.
constexpr std::size_t kMaxReasonChars = 500;

// attestation_from_row reads these by position (id is 0, reason 3, created_at 6), so adding or
// moving a column here means renumbering there. All the SELECTs on this table share the list.
constexpr const char* kAttestationColumns =
    "id, linked_entry_id, kind, reason, signer_public_key_hex, signature_hex, created_at";

// The White_Space property of Unicode.
bool is_white_space(char32_t c) {
    // U+200B, the zero-width space, lies just past the 0x2000 to 0x200A range and is not white
    // space here, so a reason made only of it is not blank.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// White space only; a malformed sequence is not blank.
bool is_blank(std::string_view s) {
    // utf8_scalar_at fills in len, which carries the loop over the whole sequence: a no-break
    // space, bytes C2 A0, moves i by 2.
    for (std::size_t i = 0, len = 0; i < s.size(); i += len) {
        auto c = utf8_scalar_at(s, i, len);
        if (!c || !is_white_space(*c)) return false;
    }
    // An empty string never enters the loop and so counts as blank.
    return true;
}

// The seven columns from column 0. A wrong storage type is a Database error, an unknown kind an
// Internal one.
Attestation attestation_from_row(const Statement& st) {
    // The storage types are checked before any value is read because SQLite converts silently: the
    // text 'abc' read as an integer would give 0 instead of an error.
    if (!st.is_integer(0) || !st.is_integer(1) || !st.is_integer(6)) throw AppError::database("Invalid column type", 0, 0);
    auto kind_text = st.column_text(2), key = st.column_text(4), sig = st.column_text(5);
    if (!kind_text || !key || !sig) throw AppError::database("Invalid column type", 0, 0);
    std::optional<std::string> reason;
    // NULL is a valid reason and stays nullopt; a value that is neither NULL nor text, such as a
    // blob, makes the row unreadable.
    if (!st.is_null(3)) {
        reason = st.column_text(3);
        if (!reason) throw AppError::database("Invalid column type", 0, 0);
    }
    auto kind = parse_attestation_kind(*kind_text);
    // The error kind matters to get_attestation, which rewords Database errors as "not found" but
    // lets this one through.
    if (!kind) throw AppError::internal("unknown attestation kind: " + echo_untrusted(*kind_text));
    Attestation a;
    a.id = st.column_int64(0);
    a.linked_entry_id = st.column_int64(1);
    a.kind = *kind;
    a.reason = std::move(reason);
    a.signer_public_key_hex = std::move(*key);
    a.signature_hex = std::move(*sig);
    a.created_at = st.column_int64(6);
    return a;
}

// Readable rows in order; a row that cannot be read is left out. A failure while stepping ends
// the list there, or is thrown when the list must be complete.
std::vector<Attestation> read_attestations(Statement& st, bool complete) {
    std::vector<Attestation> out;
    try {
        while (st.step()) {
            // Only the conversion of the row is inside the inner try, so a bad row is skipped and
            // stepping goes on, also when complete is set. The outer try sees just the failures of
            // step().
            try {
                out.push_back(attestation_from_row(st));
            } catch (const AppError&) {
            }
        }
    } catch (const AppError&) {
        if (complete) throw;
    }
    return out;
}

// created_at counts whole seconds, so two declarations can share one; the id then puts the later
// insert last. Preparing and binding happen outside the try in read_attestations, so their errors
// are thrown whatever complete says.
std::vector<Attestation> read_entry_attestations(AuditDb& db, std::int64_t entry_id, bool complete) {
    Statement st = db.prepare(std::string("SELECT ") + kAttestationColumns +
                              " FROM attestations WHERE linked_entry_id = ?1 ORDER BY created_at ASC, id ASC");
    st.bind(1, entry_id);
    return read_attestations(st, complete);
}

}  // namespace

// The spelling used in the JSON replies. It is not the one that is stored or signed.
const char* attestation_kind_name(AttestationKind k) {
    switch (k) {
        case AttestationKind::Confirm: return "confirm";
        case AttestationKind::CorrectToAi: return "correctToAi";
        case AttestationKind::CorrectToAuthentic: return "correctToAuthentic";
        case AttestationKind::Annotate: return "annotate";
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new kind is not handled.
    return "confirm";
}

// This spelling goes into the kind column, the log entry and the signed text. verify_attestation
// rebuilds that text from it, so changing a string here would make the signatures already stored
// under it stop matching.
const char* attestation_kind_db_name(AttestationKind k) {
    switch (k) {
        case AttestationKind::Confirm: return "confirm";
        case AttestationKind::CorrectToAi: return "correct_to_ai";
        case AttestationKind::CorrectToAuthentic: return "correct_to_authentic";
        case AttestationKind::Annotate: return "annotate";
    }
    return "confirm";
}

// Also reads the kind column back, so each name attestation_kind_db_name writes must be accepted
// here, or rows of that kind become unreadable. "correct_to_ai" gives CorrectToAi; "CONFIRM" gives
// nullopt.
std::optional<AttestationKind> parse_attestation_kind(std::string_view text) {
    using K = AttestationKind;
    if (text == "confirm" || text == "Confirm") return K::Confirm;
    if (text == "correctToAi" || text == "CorrectToAi" || text == "correct_to_ai") return K::CorrectToAi;
    if (text == "correctToAuthentic" || text == "CorrectToAuthentic" || text == "correct_to_authentic")
        return K::CorrectToAuthentic;
    if (text == "annotate" || text == "Annotate") return K::Annotate;
    return std::nullopt;
}

// The blank check concerns Annotate alone: a Confirm with the reason "  " is accepted. The length
// limit holds for each kind.
std::optional<std::string> validate_attestation(AttestationKind kind, const std::optional<std::string>& reason) {
    if (kind == AttestationKind::Annotate && (!reason || is_blank(*reason)))
        return std::string("Annotate attestation requires a reason note");
    if (reason && utf8_scalar_count(*reason) > kMaxReasonChars) return std::string("reason must be 500 characters or fewer");
    return std::nullopt;
}

Json attestation_to_json(const Attestation& a) {
    Json j = Json::object();
    j["id"] = a.id;
    j["linkedEntryId"] = a.linked_entry_id;
    j["kind"] = attestation_kind_name(a.kind);
    // The key is present even without a reason, with null as its value.
    j["reason"] = a.reason ? Json(*a.reason) : Json(nullptr);
    j["signerPublicKeyHex"] = a.signer_public_key_hex;
    j["signatureHex"] = a.signature_hex;
    j["createdAt"] = a.created_at;
    return j;
}

Json attestations_to_json(const std::vector<Attestation>& list) {
    Json arr = Json::array();
    for (const auto& a : list) arr.push_back(attestation_to_json(a));
    return arr;
}

// Entry 7, Confirm, no reason, key "ab", time 100 and chain hash "cd" give
// "7\nconfirm\n\nab\n100\ncd\n". Signing and verifying both call this, and stored signatures cover
// these exact bytes, so a change in order, separators or number format would invalidate them.
std::string attestation_payload(std::int64_t linked_entry_id, AttestationKind kind,
                                const std::optional<std::string>& reason, std::string_view signer_public_key_hex,
                                std::int64_t created_at, std::string_view entry_chain_hash) {
    std::string text = std::to_string(linked_entry_id);
    text += '\n';
    text += attestation_kind_db_name(kind);
    text += '\n';
    // A missing reason still leaves its empty line, so the key, time and hash keep their places.
    if (reason) text += *reason;
    text += '\n';
    text += signer_public_key_hex;
    text += '\n';
    text += std::to_string(created_at);
    text += '\n';
    text += entry_chain_hash;
    text += '\n';
    return text;
}

// The public key passed must belong to the secret key: it is only copied into the text here, and
// verification later uses the copy stored in the row.
std::string sign_attestation(std::string_view secret_key_hex, std::int64_t linked_entry_id, AttestationKind kind,
                             const std::optional<std::string>& reason, std::string_view signer_public_key_hex,
                             std::int64_t created_at, std::string_view entry_chain_hash) {
    return sign_message(secret_key_hex, attestation_payload(linked_entry_id, kind, reason, signer_public_key_hex,
                                                            created_at, entry_chain_hash));
}

// Takes a signature made beforehand. The kind, reason, key, time and chain hash must be the very
// values that were signed, because verification rebuilds the text from the row and the linked
// entry.
Attestation record_attestation(AuditDb& db, std::int64_t linked_entry_id, const std::string& entry_chain_hash,
                               const std::string& entry_file_name, AttestationKind kind,
                               const std::optional<std::string>& reason, const std::string& signer_public_key_hex,
                               const std::string& signature_hex, std::int64_t created_at) {
    // Takes SQLite's write lock at once. An exception from here to commit() unwinds tx, which
    // rolls back the row and the log entry together.
    Transaction tx(db);
    db.prepare(
          "INSERT INTO attestations (linked_entry_id, kind, reason, signer_public_key_hex, signature_hex, "
          "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, linked_entry_id)
        .bind(2, attestation_kind_db_name(kind))
        .bind(3, reason)
        .bind(4, signer_public_key_hex)
        .bind(5, signature_hex)
        .bind(6, created_at)
        .run_one();
    Attestation a;
    // Must be read before append_chained_entry, whose own insert would replace the connection's
    // last row id.
    a.id = db.last_insert_rowid();
    a.linked_entry_id = linked_entry_id;
    a.kind = kind;
    a.reason = reason;
    a.signer_public_key_hex = signer_public_key_hex;
    a.signature_hex = signature_hex;
    a.created_at = created_at;

    // The log entry's hash field holds the hash of the signed text, not of a file. The reason
    // itself is not copied into the log, but the hash covers it.
    const std::string payload =
        attestation_payload(linked_entry_id, kind, reason, signer_public_key_hex, created_at, entry_chain_hash);
    Json log = Json::object();
    log["kind"] = "attestation";
    log["attestation_id"] = a.id;
    log["linked_entry_id"] = linked_entry_id;
    log["attestation_kind"] = attestation_kind_db_name(kind);
    append_chained_entry(tx, "Attestation: " + entry_file_name, "", 0, FileType::Attestation, sha256_hex(payload),
                         EntryStatus::Analyzed, json::dump(log));
    tx.commit();
    return a;
}

std::vector<Attestation> attestations_for_entry(AuditDb& db, std::int64_t entry_id) {
    return read_entry_attestations(db, entry_id, false);
}

std::vector<Attestation> complete_attestations_for_entry(AuditDb& db, std::int64_t entry_id) {
    return read_entry_attestations(db, entry_id, true);
}

// The >= lets a later element win a tie: for times 5, 9, 9 the third is returned. The pointer
// refers into the list, so it is valid only while the vector lives unchanged.
const Attestation* latest_attestation(const std::vector<Attestation>& list) {
    const Attestation* latest = nullptr;
    for (const auto& a : list)
        if (latest == nullptr || a.created_at >= latest->created_at) latest = &a;
    return latest;
}

// A failure while stepping shortens this list without an error, as in attestations_for_entry.
std::vector<Attestation> list_attestations(AuditDb& db) {
    Statement st = db.prepare(std::string("SELECT ") + kAttestationColumns +
                              " FROM attestations ORDER BY linked_entry_id ASC, created_at ASC, id ASC");
    return read_attestations(st, false);
}

Attestation get_attestation(AuditDb& db, std::int64_t id) {
    try {
        Statement st = db.prepare(std::string("SELECT ") + kAttestationColumns + " FROM attestations WHERE id = ?1");
        st.bind(1, id);
        // Thrown inside the try so that a missing row gets the same "not found" wording as a row
        // that cannot be read.
        if (!st.step()) throw AppError::database_no_rows();
        return attestation_from_row(st);
    } catch (const AppError& e) {
        // An unknown stored kind is an Internal error and keeps its own text.
        if (e.kind() != AppError::Kind::Database) throw;
        throw AppError::internal("attestation " + std::to_string(id) + " not found: " + e.detail());
    }
}

CreatedAttestation create_attestation(SharedDb& shared, std::int64_t entry_id, AttestationKind kind,
                                      const std::optional<std::string>& reason, const AttestationRules& rules) {
    // Needs no database, so a refused reason costs neither the lock nor loading the secret key.
    if (auto refused = validate_attestation(kind, reason)) throw AppError::internal(*refused);

    SigningKeys keys;
    AuditEntry entry = shared.with([&](AuditDb& db) {
        keys = load_signing_keys(db, rules.missing_identity);
        return get_entry(db, entry_id);
    });
    if (rules.require_analysis && !entry.analysis)
        throw AppError::internal("cannot attest an entry with no analysis result");

    // Read once and used for both the signed text and the row. A second reading could be a second
    // later, and the stored signature would then not verify.
    const std::int64_t created_at = unix_seconds_now();
    const std::string signature = core_error_reply([&] {
        return sign_attestation(keys.secret_key_hex.str(), entry_id, kind, reason, keys.public_key_hex, created_at,
                                entry.chain_hash);
    });
    // The secret key is not needed after signing, so it is wiped before the possible wait for the
    // lock.
    keys.secret_key_hex.wipe();

    // The chain hash comes from the same copy of the entry that was signed, not from a new read.
    Attestation stored = shared.with([&](AuditDb& db) {
        return record_attestation(db, entry_id, entry.chain_hash, entry.file_name, kind, reason, keys.public_key_hex,
                                  signature, created_at);
    });
    return {std::move(stored), std::move(entry)};
}

// Parses the text and leaves the rest to the overload that takes an AttestationKind.
CreatedAttestation create_attestation(SharedDb& db, std::int64_t entry_id, std::string_view kind_text,
                                      const std::optional<std::string>& reason, const AttestationRules& rules) {
    auto kind = parse_attestation_kind(kind_text);
    if (!kind) throw AppError::internal("unknown attestation kind: " + echo_untrusted(kind_text));
    return create_attestation(db, entry_id, *kind, reason, rules);
}

bool verify_attestation(SharedDb& shared, std::int64_t attestation_id) {
    std::optional<std::string> current_key;
    Attestation a;
    AuditEntry entry;
    // Row, linked entry and current key are read in one hold of the lock, so they belong to the
    // same state of the database.
    shared.with([&](AuditDb& db) {
        a = get_attestation(db, attestation_id);
        entry = get_entry(db, a.linked_entry_id);
        core_error_reply([&] {
            // has_identity is asked first because having no identity is not an error here;
            // current_key then stays empty and the comparison at the end is skipped.
            if (has_identity(db)) current_key = load_public_key_hex(db);
        });
    });
    const std::string payload =
        attestation_payload(a.linked_entry_id, a.kind, a.reason, a.signer_public_key_hex, a.created_at, entry.chain_hash);
    const bool valid = core_error_reply([&] { return verify_signature(a.signer_public_key_hex, payload, a.signature_hex); });
    // The signature is checked with the key stored in the row, and that key is then compared as
    // text with the current one. After a change of identity, older declarations therefore give
    // false though their signatures still match.
    return valid && (!current_key || *current_key == a.signer_public_key_hex);
}

}  // namespace kestrin
