// The command table, argument checking and running a body into a reply.

#include "lib/commands/registry.hpp"

#include <limits>


namespace kestrin {

namespace {

using T = ArgType;

// Builds a table row without body or check; bind fills those in later. A command runs on the pool
// unless sync is passed as true.
CommandSpec spec(const char* name, std::vector<ArgSpec> args, bool sync = false) {
    CommandSpec s;
    s.name = name;
    s.args = std::move(args);
    s.synchronous = sync;
    return s;
}

// Completes the "expected ..." part of an argument error. Each wording must match what valid()
// accepts for that type.
const char* type_text(ArgType t) {
    switch (t) {
        case T::Text:
        case T::Path: return "a string";
        case T::OptionalText: return "a string or null";
        case T::Integer: return "an integer in the signed 64-bit range";
        case T::OptionalCount: return "a non-negative integer or null";
        case T::Boolean: return "a boolean";
        case T::ByteArray: return "an array of integers 0 to 255";
        case T::Checked: break;  // check_arguments gives the command's own message
    }
    return "a value";
}

// True when the number fits std::int64_t. Signed values fit by their type; unsigned ones need the
// bound, so 9223372036854775807 passes and 9223372036854775808 does not. Floating-point numbers
// fail both tests.
bool is_i64(const Json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return true;
    return v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
}

// Tests one value against its type. A null pointer means that the key is missing, which is
// distinct from a JSON null, though the optional types treat both as absent.
bool valid(ArgType t, const Json* v) {
    const bool absent = v == nullptr || v->is_null();
    switch (t) {
        case T::Text:
        case T::Path: return v != nullptr && v->is_string();
        case T::OptionalText: return absent || v->is_string();
        case T::Integer: return v != nullptr && is_i64(*v);
        case T::OptionalCount:
            if (absent) return true;
            // Any unsigned value is accepted, even above INT64_MAX, because arg_optional_count
            // lowers it later. A signed value must be at least 0.
            return v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0);
        case T::Boolean: return v != nullptr && v->is_boolean();
        case T::ByteArray:
            if (v == nullptr || !v->is_array()) return false;
            // Every element is checked, so 255 passes while 256, -1 or 1.5 refuses the whole
            // array. An empty array is valid. arg_bytes relies on this range when it narrows to a
            // byte.
            for (const auto& b : *v)
                if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) return false;
            return true;
        case T::Checked: break;  // read by the command's check
    }
    return false;
}

// Names the types whose key may be left out. These must be the same types for which valid()
// accepts an absent value.
bool optional_type(ArgType t) { return t == T::OptionalText || t == T::OptionalCount; }

}  // namespace

// The one place where command names and argument keys are declared. A key here must equal the one
// the body reads, and a name must equal the one passed to bind. Only the four setup_ rows marked
// true run on the dispatching thread.
CommandTable CommandTable::standard() {
    CommandTable t;
    t.specs_ = {
        spec("scan_file", {{"filePath", T::Path}}),
        spec("get_audit_entries", {{"limit", T::OptionalCount}}),
        spec("get_audit_count", {}),
        spec("get_total_scan_count", {}),
        spec("save_assessment", {{"answersJson", T::Text}, {"assessmentText", T::Text}}),
        spec("get_app_setting", {{"key", T::Text}}),
        spec("set_app_setting", {{"key", T::Text}, {"value", T::Text}}),
        spec("get_dismissed_card_ids", {}),
        spec("dismiss_card", {{"cardId", T::Text}}),
        spec("file_preview", {{"filePath", T::Path}}),
        spec("reveal_in_folder", {{"path", T::Path}}),
        spec("identity_exists", {}),
        spec("generate_identity", {}),
        spec("get_public_key", {}),
        spec("reveal_mnemonic", {}),
        spec("sign_bytes", {{"payload", T::ByteArray}}),
        spec("certificate_exists", {}),
        spec("generate_certificate", {}),
        spec("get_certificate_pem", {}),
        spec("create_attestation", {{"entryId", T::Integer}, {"kind", T::Text}, {"reason", T::OptionalText}}),
        spec("get_attestations_for_entry", {{"entryId", T::Integer}}),
        spec("get_all_attestations", {}),
        spec("verify_attestation", {{"attestationId", T::Integer}}),
        spec("get_effective_verdict", {{"entryId", T::Integer}}),
        spec("analyze_image", {{"entryId", T::Integer}}),
        spec("analyze_audio", {{"entryId", T::Integer}}),
        spec("analyze_video", {{"entryId", T::Integer}}),
        spec("stamp_audit_entry", {{"entryId", T::Integer}}),
        spec("check_has_stamp", {{"entryId", T::Integer}}),
        spec("generate_disclosures_for_entry", {{"entryId", T::Integer}, {"language", T::Text}}),
        spec("generate_pdf_report", {{"scope", T::Checked}, {"language", T::OptionalText}}),
        spec("workflow_start", {{"filePath", T::Path}}),
        spec("workflow_get_state", {{"workflowId", T::Text}}),
        spec("workflow_submit_attestation", {{"workflowId", T::Text}, {"kind", T::Text}, {"reason", T::OptionalText}}),
        spec("workflow_select_disclosure", {{"workflowId", T::Text}, {"platform", T::Text}}),
        spec("workflow_stamp", {{"workflowId", T::Text}}),
        spec("workflow_skip_stamp", {{"workflowId", T::Text}}),
        spec("setup_status", {}, true),
        spec("setup_start", {{"clean", T::Boolean}}, true),
        spec("setup_progress", {}, true),
        spec("setup_cancel", {}, true),
        spec("fetch_update_manifest", {}),
        spec("publish_to_network", {{"entryId", T::Integer}}),
        spec("claim_handle", {{"handle", T::Text}}),
        spec("get_published_entry_ids", {}),
    };
    return t;
}

// The rows must exist before registration, since bind only fills in rows and never adds one.
CommandTable CommandTable::with_handlers() {
    CommandTable t = standard();
    register_all_commands(t);
    return t;
}

// Attaches a body and its optional check to an existing row. Binding the same name again replaces
// both, so leaving out the check the second time clears it.
void CommandTable::bind(std::string_view name, CommandBody body, ArgCheck check) {
    for (auto& s : specs_)
        if (s.name == name) {
            s.body = std::move(body);
            s.check = std::move(check);
            return;
        }
    // A name misspelt in a register function stops the building of the table here, instead of
    // leaving a command silently without a body.
    throw AppError::internal("no such command in the table: " + std::string(name));
}

// Linear search by exact name. The pointer refers into specs_, so it is valid only while the table
// lives and its vector is not changed.
const CommandSpec* CommandTable::find(std::string_view name) const {
    for (const auto& s : specs_)
        if (s.name == name) return &s;
    return nullptr;
}

// Goes through the schema in order and returns the first error, or nullopt when all arguments
// pass. Keys that the schema does not list are ignored.
std::optional<std::string> check_arguments(const CommandSpec& spec, const Json& args) {
    if (!args.is_object()) return "invalid args for command `" + spec.name + "`: expected a JSON object";
    for (const auto& a : spec.args) {
        auto it = args.find(a.key);
        const Json* v = it == args.end() ? nullptr : &*it;
        // Calling scan_file with {} ends here with "command scan_file missing required key
        // filePath". With {"filePath": null} the key is present, so the type check below refuses
        // it instead.
        if (v == nullptr && !optional_type(a.type))
            return "command " + spec.name + " missing required key " + a.key;
        // A missing Checked key has already been refused above, so the check gets a real value,
        // which may be JSON null.
        if (a.type == T::Checked && v != nullptr) {
            // The command's own message says what is wrong with the value.
            if (spec.check)
                if (auto message = spec.check(*v))
                    return "invalid args `" + std::string(a.key) + "` for command `" + spec.name + "`: " + *message;
            // Skips the generic test, because valid() returns false for Checked and would refuse
            // every value.
            continue;
        }
        // Dereferencing v in the message is sound: a missing required key returned earlier, and a
        // missing optional one is valid.
        if (!valid(a.type, v))
            return "invalid args `" + std::string(a.key) + "` for command `" + spec.name + "`: expected " +
                   type_text(a.type) + ", got " + echo_untrusted(json::dump(*v));
        // Must come after the type test, since get_ref needs the value to be a string.
        if (a.type == T::Path && v->get_ref<const std::string&>().find('\0') != std::string::npos)
            return "invalid args `" + std::string(a.key) + "` for command `" + spec.name +
                   "`: a path cannot hold a NUL character";
    }
    return std::nullopt;
}

// Expects arguments that check_arguments has accepted. Every std::exception from the body becomes
// a failed reply, so pool tasks and direct calls report errors in the same way.
Reply run_body(const CommandSpec& spec, const CommandContext& ctx, const Json& args) {
    // A row without a body gives an error reply; calling the empty std::function would throw
    // std::bad_function_call.
    if (!spec.body) return {false, "internal error: command not available in this build: " + spec.name};
    try {
        return {true, spec.body(ctx, args)};
    } catch (const ErrorReply& e) {
        // ErrorReply derives from std::exception, so its handler has to stand before the general
        // one or its text would gain the "internal error: " prefix.
        return {false, e.text()};
    } catch (const AppError& e) {
        return {false, app_error_to_value(e)};
    } catch (const std::exception& e) {
        return {false, std::string("internal error: ") + e.what()};
    }
}

// For Text and Path arguments. at() throws if the key is missing, which run_body would turn into
// an error reply.
std::string arg_text(const Json& args, const char* key) { return args.at(key).get<std::string>(); }

std::optional<std::string> arg_optional_text(const Json& args, const char* key) {
    auto it = args.find(key);
    // A missing key and an explicit null both give nullopt, matching what valid() accepts.
    if (it == args.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

// The range was settled by is_i64, so the conversion keeps the exact value.
std::int64_t arg_integer(const Json& args, const char* key) { return args.at(key).get<std::int64_t>(); }

std::optional<std::int64_t> arg_optional_count(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::nullopt;
    // Caps counts that valid() let through but std::int64_t cannot hold: 18446744073709551615
    // becomes 9223372036854775807 rather than wrapping to -1.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return INT64_MAX;
    return it->get<std::int64_t>();
}

bool arg_bool(const Json& args, const char* key) { return args.at(key).get<bool>(); }

std::vector<unsigned char> arg_bytes(const Json& args, const char* key) {
    std::vector<unsigned char> out;
    // The cast loses nothing, since each element was checked to lie between 0 and 255. The order
    // of the bytes is kept.
    for (const auto& b : args.at(key)) out.push_back(static_cast<unsigned char>(b.get<int>()));
    return out;
}

}  // namespace kestrin
