/*
 * Turns a JSON value into a ReportScope or into a message that says why it cannot be read. The
 * object and array forms differ just in how a field is found, so read_report_scope reads the tag
 * and then gives read_fields a getter that works by key or by position. The field readers return
 * nullopt on success and a message on failure, and the first failure ends the reading. Whether
 * from_unix lies before to_unix is not checked here.
 */
#include "reports/assembly/report_scope.hpp"

#include <cstdint>
#include <initializer_list>

#include "base/app_error.hpp"

namespace kestrin::reports {

namespace {

using Result = std::variant<ReportScope, std::string>;

// How a message names an unexpected value.
std::string unexpected(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    // is_number_integer also holds for unsigned values, so the unsigned test has to come first;
    // otherwise a value above INT64_MAX would be printed as a negative number.
    if (v.is_number_unsigned()) return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    if (v.is_number_integer()) return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    if (v.is_number_float()) return "floating point `" + json::dump(v) + "`";
    if (v.is_string()) return "string " + echo_untrusted(json::dump(v));
    if (v.is_array()) return "sequence";
    return "map";
}

std::string invalid_type(const Json& v, const char* expected) {
    return "invalid type: " + unexpected(v) + ", expected " + expected;
}

// A signed 64-bit integer field, or its message.
std::optional<std::string> read_i64(const Json& v, std::int64_t& out) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // 9223372036854775808 is one past INT64_MAX and is refused here, since the cast below
        // would change its value.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return "invalid value: " + unexpected(v) + ", expected i64";
        out = static_cast<std::int64_t>(u);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        out = v.get<std::int64_t>();
        return std::nullopt;
    }
    // Floating-point numbers end up here too, even whole ones such as 5.0; nothing is rounded.
    return invalid_type(v, "i64");
}

// The order gives the numeric form its meaning: 0 is Image, 4 is Assessment. Reordering changes
// what existing numbers select, and the bound 7 in read_file_type must match the length.
constexpr FileType kFileTypes[] = {FileType::Image,      FileType::Audio, FileType::Video,      FileType::Other,
                                   FileType::Assessment, FileType::Stamp, FileType::Attestation};

// An optional file type: null, its lower-case name, or its position 0 to 6.
std::optional<std::string> read_file_type(const Json& v, std::optional<FileType>& out) {
    if (v.is_null()) {
        out.reset();
        return std::nullopt;
    }
    if (v.is_string()) {
        if (auto t = file_type_from_json(v.get_ref<const std::string&>())) {
            out = *t;
            return std::nullopt;
        }
        return "unknown variant `" + echo_untrusted(v.get_ref<const std::string&>()) +
               "`, expected one of `image`, `audio`, `video`, `other`, `assessment`, `stamp`, `attestation`";
    }
    if (v.is_number_integer()) {
        // Each storage kind is compared in its own type, so neither a negative number nor a huge
        // unsigned one can pass as an index: 6 gives Attestation, 7 and -1 are refused.
        const bool in_range = v.is_number_unsigned() ? v.get<std::uint64_t>() < 7
                                                     : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() < 7;
        if (!in_range) return "invalid value: " + unexpected(v) + ", expected variant index 0 <= i < 7";
        out = kFileTypes[v.get<std::int64_t>()];
        return std::nullopt;
    }
    return invalid_type(v, "enum FileType");
}

enum class Tag { SingleEntry, Range };

std::variant<Tag, std::string> read_tag(const Json& v) {
    if (!v.is_string()) return invalid_type(v, "variant identifier");
    const auto& s = v.get_ref<const std::string&>();
    if (s == "singleEntry") return Tag::SingleEntry;
    if (s == "range") return Tag::Range;
    return "unknown variant `" + echo_untrusted(s) + "`, expected `singleEntry` or `range`";
}

// Reads the fields of a variant from `get(i)` (the i-th field in declaration order, or null
// when absent); `missing` names the first absent field, if any.
template <typename Get>
Result read_fields(Tag tag, Get&& get) {
    // Fields are checked in declaration order, so {"kind": "range"} reports `from_unix` although
    // `to_unix` is absent too.
    if (tag == Tag::SingleEntry) {
        SingleEntryScope s;
        const Json* id = get(0, "entry_id");
        if (id == nullptr) return std::string("missing field `entry_id`");
        if (auto err = read_i64(*id, s.entry_id)) return *err;
        return ReportScope{s};
    }
    RangeScope r;
    const Json* from = get(0, "from_unix");
    if (from == nullptr) return std::string("missing field `from_unix`");
    if (auto err = read_i64(*from, r.from_unix)) return *err;
    const Json* to = get(1, "to_unix");
    if (to == nullptr) return std::string("missing field `to_unix`");
    if (auto err = read_i64(*to, r.to_unix)) return *err;
    // An absent filter is no error and means the same as null: type_filter stays empty.
    if (const Json* tf = get(2, "type_filter"))
        if (auto err = read_file_type(*tf, r.type_filter)) return *err;
    return ReportScope{r};
}

}  // namespace

std::variant<ReportScope, std::string> read_report_scope(const Json& value) {
    if (value.is_object()) {
        auto kind = value.find("kind");
        if (kind == value.end()) return std::string("missing field `kind`");
        auto tag = read_tag(*kind);
        if (auto* err = std::get_if<std::string>(&tag)) return *err;
        // Fields are looked up by key alone, so extra keys in the object are ignored.
        return read_fields(std::get<Tag>(tag), [&](std::size_t, const char* key) -> const Json* {
            auto it = value.find(key);
            return it == value.end() ? nullptr : &*it;
        });
    }
    if (value.is_array()) {
        if (value.empty()) return std::string("invalid length 0, expected internally tagged enum ReportScope");
        auto tag = read_tag(value[0]);
        if (auto* err = std::get_if<std::string>(&tag)) return *err;
        const Tag t = std::get<Tag>(tag);
        const std::size_t fields = value.size() - 1;
        // The array form has no optional field: ["range", 0, 86400, null] is read, while ["range",
        // 0, 86400] fails with "invalid length 2".
        const std::size_t expected = t == Tag::SingleEntry ? 1 : 3;
        if (fields != expected)
            return "invalid length " + std::to_string(fields) + ", expected struct variant ReportScope::" +
                   (t == Tag::SingleEntry ? "SingleEntry with 1 element" : "Range with 3 elements");
        // Index 0 holds the tag, hence i + 1; the length check above keeps each index inside the
        // array.
        return read_fields(t, [&](std::size_t i, const char*) -> const Json* { return &value[i + 1]; });
    }
    return invalid_type(value, "internally tagged enum ReportScope");
}

}  // namespace kestrin::reports
