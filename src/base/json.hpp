#pragma once
// JSON with key order kept. Our own writer: floats that are exact 32-bit values are written
// in the shortest text that reads back as the same 32-bit value; non-finite numbers are null.
// Our own strict reader: one value, a nesting limit, duplicate keys refused.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrin {

using Json = nlohmann::ordered_json;

namespace json {

constexpr int kDefaultMaxDepth = 128;

// Compact: no whitespace. Pretty: two spaces per level, ": " after keys.
std::string dump(const Json& value);
std::string dump_pretty(const Json& value);

// Shortest text of a 32-bit float as the writer puts it.
std::string format_f32(float value);

// Exactly one JSON value, optionally surrounded by whitespace. Refuses duplicate keys in an
// object and nesting deeper than max_depth. Gives nullopt on any failure.
std::optional<Json> parse_strict(std::string_view text, int max_depth = kDefaultMaxDepth);

// Why parse_strict refused a text. A text that is not JSON is NotJson even when it repeats a
// key before its fault; one that nests too deep is TooDeep whatever follows.
enum class Refusal { NotJson, DuplicateKey, TooDeep };
std::optional<Json> parse_strict(std::string_view text, Refusal& why, int max_depth = kDefaultMaxDepth);

// A float member widened to the JSON value the writer formats as a 32-bit value.
inline Json f32(float v) { return Json(static_cast<double>(v)); }

}  // namespace json
}  // namespace kestrin
