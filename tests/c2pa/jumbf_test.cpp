// JUMBF superboxes built and read back, checked against bytes written out by hand, and the
// reader's refusals of damaged boxes.

#include <gtest/gtest.h>

#include "c2pa/format_fixture.hpp"
#include "c2pa/jumbf.hpp"

namespace kestrin::test {
namespace {

using c2pa::jumbf_parse;
using c2pa::JumbfError;
using c2pa::JumbfNode;

// The last 12 bytes of a 16-byte box type; the first four are letters such as "c2pa" or "cbor".
const Bytes kUuidTail = unhex("0011 0010 8000 00aa 0038 9b71");

// Built with the fixture's box() and not with c2pa::jumbf_description, so the reader is tested on
// bytes that the library's own writer did not make.
Bytes description(std::string_view label, char toggles = '\x03') {
    return box("jumd", "c2pa" + kUuidTail + Bytes(1, toggles) + Bytes(label) + Bytes(1, '\0'));
}

// The expected hex is broken up by field. Sizes include the 8-byte header, and a salt adds its own
// box to the description: 0x1e + 0x0c = 0x2a.
TEST(Jumbf, BoxesAreWrittenAsLaidOutByHand) {
    EXPECT_EQ(hex(c2pa::jumbf_type_uuid("c2pa")),
              "63327061"
              "00110010800000aa00389b71");
    EXPECT_EQ(hex(c2pa::jumbf_type_uuid("c2as")),
              "63326173"
              "00110010800000aa00389b71");
    EXPECT_EQ(hex(c2pa::jumbf_box("cbor", "\xa0")),
              "00000009"
              "63626f72"
              "a0");
    // Size, "jumd", type, toggles (requestable, label), the label and its NUL.
    EXPECT_EQ(hex(c2pa::jumbf_description(c2pa::jumbf_type_uuid("c2pa"), "c2pa")),
              "0000001e"
              "6a756d64"
              "6332706100110010800000aa00389b71"
              "03"
              "6332706100");
    // Salted: the private toggle, and the salt in a "c2sh" box after the label.
    EXPECT_EQ(hex(c2pa::jumbf_description(c2pa::jumbf_type_uuid("c2pa"), "c2pa", "salt")),
              "0000002a"
              "6a756d64"
              "6332706100110010800000aa00389b71"
              "13"
              "6332706100"
              "0000000c"
              "63327368"
              "73616c74");
    // The outer size is 8 + 27 + 9 = 44 (0x2c): its header, the description and the content box.
    EXPECT_EQ(hex(c2pa::jumbf_content_superbox("cbor", "a", "cbor", "\xa0")),
              "0000002c"
              "6a756d62"
              "0000001b"
              "6a756d64"
              "63626f7200110010800000aa00389b71"
              "03"
              "6100"
              "00000009"
              "63626f72"
              "a0");
}

TEST(Jumbf, SuperboxesAreReadBack) {
    const Bytes assertion = box(
        "jumb", box("jumd", "cbor" + kUuidTail + "\x03" + "c2pa.x" + Bytes(1, '\0')) + box("cbor", "\xa1\x61\x6b\x01"));
    const Bytes store = box("jumb", description("c2pa") + assertion + box("free", "pad"));
    const JumbfNode root = jumbf_parse(store);
    EXPECT_EQ(root.type, "jumb");
    EXPECT_EQ(root.type_uuid, "c2pa" + kUuidTail);
    EXPECT_EQ(root.label, "c2pa");
    EXPECT_EQ(root.whole, store);
    // The body leaves out the 8-byte header but still holds the description box.
    EXPECT_EQ(root.body, store.substr(8));
    // The store holds three boxes, yet two children are expected: the description is read into the
    // node's own type_uuid and label.
    ASSERT_EQ(root.children.size(), 2u);
    // child() looks up by label and content() by box type. That is why "free", a type without a
    // label, is found further down by content() and not by child().
    const JumbfNode* a = root.child("c2pa.x");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->whole, assertion);
    EXPECT_EQ(a->type_uuid.substr(0, 4), "cbor");
    ASSERT_NE(a->content("cbor"), nullptr);
    EXPECT_EQ(a->content("cbor")->body, "\xa1\x61\x6b\x01");
    EXPECT_EQ(a->content("json"), nullptr);
    EXPECT_EQ(root.child("c2pa.y"), nullptr);
    EXPECT_EQ(root.child("free"), nullptr);
    ASSERT_NE(root.content("free"), nullptr);
    EXPECT_EQ(root.content("free")->body, "pad");
    EXPECT_EQ(c2pa::jumbf_box_size(store), store.size());
    // Seven bytes cannot hold a box header, and the answer is an empty optional, not an exception.
    EXPECT_EQ(c2pa::jumbf_box_size(store.substr(0, 7)), std::nullopt);

    // The same with 64-bit sizes, and with sizes of 0 that run to the end of what holds them.
    const Bytes large = large_box("jumb", description("c2pa") + large_box("free", "pad"));
    // A large box has a 16-byte header: the size field set to 1, the type, then the real size in 8
    // bytes. Reading "pad" as the child's body shows that all 16 were skipped.
    const JumbfNode l = jumbf_parse(large);
    EXPECT_EQ(l.label, "c2pa");
    ASSERT_EQ(l.children.size(), 1u);
    EXPECT_EQ(l.children[0].body, "pad");
    EXPECT_EQ(c2pa::jumbf_box_size(large), large.size());
    // Both open sizes end at the same place: the inner box runs to the end of its superbox, which
    // runs to the end of the data. The description keeps a real size, as the box after it could
    // not be found otherwise.
    const Bytes open = be(0, 4) + "jumb" + description("c2pa") + be(0, 4) + "free" + "to the end";
    const JumbfNode o = jumbf_parse(open);
    ASSERT_EQ(o.children.size(), 1u);
    EXPECT_EQ(o.children[0].body, "to the end");
    // The extent comes from the data, as the size field itself says 0.
    EXPECT_EQ(o.whole.size(), open.size());
    // Without the label toggle there is no label to read.
    EXPECT_EQ(jumbf_parse(box("jumb", box("jumd", "c2pa" + kUuidTail + Bytes(1, '\0')))).label, "");
}

// The hash covers the superbox without its header, whichever size field it has.
TEST(Jumbf, SuperboxHashLeavesOutTheHeader) {
    TempDir dir;
    const Bytes payload = description("c2pa") + box("json", "{}");
    // The two forms differ in their headers alone, 8 bytes against 16, so both must give the hash
    // Python computes over the bare payload.
    for (const Bytes& superbox : {box("jumb", payload), large_box("jumb", payload)}) {
        write_file(dir / "payload", payload);
        EXPECT_EQ(hex(c2pa::superbox_hash(superbox)), python_sha256(dir / "payload"));
    }
    // Four bytes are too short for a header, so there is no payload to hash.
    EXPECT_THROW(c2pa::superbox_hash("jumb"), JumbfError);
}

TEST(Jumbf, DamagedBoxesAreRefused) {
    struct Case {
        std::string label;
        Bytes data;
        // Left empty where the parse must succeed.
        std::string error;
        // Passed to jumbf_parse: true refuses bytes after the outermost box, false accepts them.
        bool exact = true;
    };
    const Bytes desc = description("c2pa");
    Bytes nested_16 = box("json", "{}"), nested_17;
    // Sixteen rounds put 16 superboxes around the json box, the deepest nesting accepted; the line
    // after the loop adds the seventeenth. Every level gets a description, without which it would
    // be refused for that reason instead.
    for (int i = 0; i < 16; ++i) nested_16 = box("jumb", desc + nested_16);
    nested_17 = box("jumb", desc + nested_16);
    // Several sizes miss by one: 12 claimed with 11 bytes present, or 15 where the 64-bit header
    // alone takes 16. With 2^64 - 1, adding the size to a position would wrap around, so the size
    // has to be compared with the bytes that remain. In the label case that ends past its
    // description, a NUL does follow, but inside the next box, so the search must stop at the
    // description's end.
    const std::vector<Case> cases{
        {"seven bytes", box("jumb", "").substr(0, 7), "JUMBF box header cut short"},
        {"64-bit size cut short", be(1, 4) + "jumb" + be(0, 4), "JUMBF box header cut short"},
        {"size below its header", be(4, 4) + "free", "JUMBF box size does not fit its data"},
        {"size past the data", be(12, 4) + "free" + "abc", "JUMBF box size does not fit its data"},
        {"size of 2^32 - 1", be(0xffffffff, 4) + "free" + "abc", "JUMBF box size does not fit its data"},
        {"64-bit size below its header", be(1, 4) + "free" + be(15, 8), "JUMBF box size does not fit its data"},
        {"64-bit size of 2^64 - 1", be(1, 4) + "free" + be(~0ULL, 8) + "abc", "JUMBF box size does not fit its data"},
        {"empty superbox", box("jumb", ""), "JUMBF box header cut short"},
        {"superbox without a description", box("jumb", box("json", "{}")), "JUMBF superbox without a description"},
        {"description without toggles", box("jumb", box("jumd", "c2pa" + kUuidTail)),
         "JUMBF superbox without a description"},
        {"label not terminated", box("jumb", box("jumd", "c2pa" + kUuidTail + "\x03" + "c2pa")),
         "JUMBF label not terminated"},
        {"label ended only past its description",
         box("jumb", box("jumd", "c2pa" + kUuidTail + "\x03" + "c2pa") + box("json", Bytes(1, '\0'))),
         "JUMBF label not terminated"},
        {"child past its superbox", box("jumb", desc + box("json", "abc").substr(0, 10)),
         "JUMBF box size does not fit its data"},
        {"child header cut short", box("jumb", desc + Bytes("\0\0\0\x10j", 5)), "JUMBF box header cut short"},
        {"trailing bytes", box("jumb", desc) + "x", "JUMBF data has trailing bytes"},
        {"trailing bytes allowed", box("jumb", desc) + "x", "", false},
        {"sixteen superboxes deep", nested_16, ""},
        {"seventeen superboxes deep", nested_17, "JUMBF nesting too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared inside the loop so that it starts empty for each case; a parse that succeeds
        // leaves it so and matches an empty expected text.
        std::string error;
        try {
            // Only JumbfError is caught, so an exception of another type is not mistaken for a
            // refusal.
            jumbf_parse(c.data, c.exact);
        } catch (const JumbfError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace kestrin::test
