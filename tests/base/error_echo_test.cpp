// Error replies that show what a caller sent: a huge value comes back as its first 300
// characters and an ellipsis, through the real dispatch layer.

#include <gtest/gtest.h>

#include "support/command_fixture.hpp"

namespace kestrin::test {
namespace {

const std::string kDots = "\xe2\x80\xa6";

// 10 MB of text after a short head; `shown` is what an error may show of it.
struct Huge {
    std::string text, shown;
};

Huge huge(const std::string& head, const std::string& unit) {
    Huge h{head, head};
    while (h.text.size() < (10u << 20)) h.text += unit;
    for (std::size_t chars = head.size(); chars < 300; ++chars) h.shown += unit;
    h.shown += kDots;
    return h;
}

struct EchoCase {
    const char* name;
    std::string command;
    Json args;          // "@" anywhere stands for the huge text
    std::string error;  // "@" stands for what the error shows of it
};

std::ostream& operator<<(std::ostream& os, const EchoCase& c) { return os << c.name; }

Json fill(const Json& v, const std::string& text) {
    if (v.is_string() && v.get<std::string>() == "@") return text;
    if (v.is_object() || v.is_array()) {
        Json out = v;
        for (auto& item : out) item = fill(item, text);
        return out;
    }
    return v;
}

std::string fill(const std::string& s, const std::string& shown) {
    const auto at = s.find('@');
    return at == std::string::npos ? s : s.substr(0, at) + shown + s.substr(at + 1);
}

class ErrorEcho : public CommandFixture, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(ErrorEcho, ShowsTheFirst300Characters) {
    const EchoCase& c = GetParam();
    for (const Huge& h : {huge("/tmp/", "p"), huge("/tmp/", "\xd0\x96")}) {
        const std::string name = fill(c.command, h.text);
        const std::string got = error(name, fill(c.args, h.text));
        EXPECT_EQ(got, fill(c.error, h.shown)) << got.substr(0, 400);
        EXPECT_LT(got.size(), 1500u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ErrorEcho,
    ::testing::Values(
        EchoCase{"missing_file", "scan_file", {{"filePath", "@"}}, "file not found: @"},
        EchoCase{"missing_workflow_file", "workflow_start", {{"filePath", "@"}}, "file not found: @"},
        EchoCase{"unknown_workflow", "workflow_get_state", {{"workflowId", "@"}},
                 "internal error: workflow not found: @"},
        EchoCase{"unknown_declaration_kind", "create_attestation", {{"entryId", 1}, {"kind", "@"}},
                 "internal error: unknown attestation kind: @"},
        EchoCase{"unknown_report_kind", "generate_pdf_report", {{"scope", {{"kind", "@"}}}},
                 "invalid args `scope` for command `generate_pdf_report`: unknown variant `@`, expected `singleEntry` "
                 "or `range`"},
        EchoCase{"unknown_report_type_filter", "generate_pdf_report",
                 {{"scope", {{"kind", "range"}, {"from_unix", 0}, {"to_unix", 1}, {"type_filter", "@"}}}},
                 "invalid args `scope` for command `generate_pdf_report`: unknown variant `@`, expected one of "
                 "`image`, `audio`, `video`, `other`, `assessment`, `stamp`, `attestation`"},
        EchoCase{"unknown_command", "@", Json::object(), "command @ not found"}),
    [](const ::testing::TestParamInfo<EchoCase>& p) { return std::string(p.param.name); });

class ArgumentEcho : public CommandFixture {};

// A value of the wrong type is shown as JSON text, cut the same way.
TEST_F(ArgumentEcho, WrongTypeShowsTheValueCut) {
    const std::string got = error("scan_file", {{"filePath", Json::array({std::string(10u << 20, 'p')})}});
    EXPECT_EQ(got, "invalid args `filePath` for command `scan_file`: expected a string, got [\"" +
                       std::string(298, 'p') + kDots);
}

}  // namespace
}  // namespace kestrin::test
