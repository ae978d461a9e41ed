// The JSON writer and reader, with key order kept and exact float text.

#include "base/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrin::json {

namespace {

// digits: significant digits without leading/trailing zeros; exp10: power of ten of the first digit.
std::string layout(bool negative, const std::string& digits, int exp10) {
    std::string out = negative ? "-" : "";
    if (digits.empty() || digits == "0") return out + "0.0";
    if (exp10 < -6 || exp10 >= 13) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += 'e';
        out += exp10 < 0 ? '-' : '+';
        out += std::to_string(exp10 < 0 ? -exp10 : exp10);
        return out;
    }
    if (exp10 >= 0) {
        const auto int_len = static_cast<std::size_t>(exp10) + 1;
        if (digits.size() <= int_len) {
            out += digits;
            out.append(int_len - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits, 0, int_len);
            out += '.';
            out.append(digits, int_len, std::string::npos);
        }
        return out;
    }
    out += "0.";
    out.append(static_cast<std::size_t>(-exp10 - 1), '0');
    out += digits;
    return out;
}

// Split the shortest scientific form "d.ddde+XX" into digits and exponent.
template <typename F>
std::string shortest(F value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    bool negative = false;
    std::size_t i = 0;
    if (s[0] == '-') {
        negative = true;
        i = 1;
    }
    const auto epos = s.find('e');
    std::string digits;
    for (std::size_t k = i; k < epos; ++k)
        if (s[k] != '.') digits += s[k];
    const int exp10 = std::stoi(s.substr(epos + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") return negative ? "-0.0" : "0.0";
    return layout(negative, digits, exp10);
}

void write_string(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void write_number_float(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    const auto f = static_cast<float>(d);
    if (std::isfinite(f) && static_cast<double>(f) == d)
        out += shortest(f);
    else
        out += shortest(d);
}

void write(std::string& out, const Json& v, bool pretty, int level) {
    auto newline = [&](int lvl) {
        if (!pretty) return;
        out += '\n';
        out.append(static_cast<std::size_t>(lvl) * 2, ' ');
    };
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: out += "null"; break;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
        case Json::value_t::number_float: write_number_float(out, v.get<double>()); break;
        case Json::value_t::string: write_string(out, v.get_ref<const std::string&>()); break;
        case Json::value_t::binary: out += "null"; break;
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ',';
                first = false;
                newline(level + 1);
                write(out, item, pretty, level + 1);
            }
            newline(level);
            out += ']';
            break;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                break;
            }
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ',';
                first = false;
                newline(level + 1);
                write_string(out, it.key());
                out += pretty ? ": " : ":";
                write(out, it.value(), pretty, level + 1);
            }
            newline(level);
            out += '}';
            break;
        }
    }
}

}  // namespace

std::string format_f32(float value) { return shortest(value); }

std::string dump(const Json& value) {
    std::string out;
    write(out, value, false, 0);
    return out;
}

std::string dump_pretty(const Json& value) {
    std::string out;
    write(out, value, true, 0);
    return out;
}

std::optional<Json> parse_strict(std::string_view text, int max_depth) {
    Refusal why{};
    return parse_strict(text, why, max_depth);
}

std::optional<Json> parse_strict(std::string_view text, Refusal& why, int max_depth) {
    std::vector<std::vector<std::string>> keys;
    bool repeated = false;
    bool too_deep = false;
    // Too deep a nesting throws, which ends the parse; a repeated key is noted and the parse goes
    // on, so that a text that is no JSON at all is told apart.
    auto cb = [&](int depth, Json::parse_event_t event, Json& parsed) -> bool {
        if (depth > max_depth) {
            too_deep = true;
            throw std::runtime_error("nesting too deep");
        }
        switch (event) {
            case Json::parse_event_t::object_start: keys.emplace_back(); break;
            case Json::parse_event_t::object_end:
                if (!keys.empty()) keys.pop_back();
                break;
            case Json::parse_event_t::key: {
                if (keys.empty()) break;
                const auto& k = parsed.get_ref<const std::string&>();
                for (const auto& seen : keys.back())
                    if (seen == k) repeated = true;
                keys.back().push_back(k);
                break;
            }
            default: break;
        }
        return true;
    };
    std::optional<Json> out;
    try {
        Json v = Json::parse(text.begin(), text.end(), cb, true, false);
        if (!v.is_discarded()) out = std::move(v);
    } catch (...) {
    }
    if (too_deep) {
        why = Refusal::TooDeep;
        return std::nullopt;
    }
    if (!out) {
        why = Refusal::NotJson;
        return std::nullopt;
    }
    if (repeated) {
        why = Refusal::DuplicateKey;
        return std::nullopt;
    }
    return out;
}

}  // namespace kestrin::json
