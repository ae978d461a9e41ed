#pragma once
// JUMBF boxes (ISO/IEC 19566-5) as manifests use them: building superboxes and reading them back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "c2pa/cbor.hpp"

namespace kestrin::c2pa {

// 16-byte type UUID of a C2PA box whose first four bytes are the ASCII code ("c2pa", "cbor", ...).
Bytes jumbf_type_uuid(std::string_view code4);

// A plain box: 4-byte size, 4-byte type, payload.
Bytes jumbf_box(std::string_view type4, std::string_view payload);
// A description box: type UUID, toggles (requestable + label, and private when salted), the label,
// and with a salt a private "c2sh" box holding it.
Bytes jumbf_description(std::string_view type_uuid, std::string_view label, std::string_view salt = {});
// A superbox "jumb" of a description and its children.
Bytes jumbf_superbox(std::string_view description, const std::vector<Bytes>& children);
// Shorthand: superbox of one content box of the given content type, e.g. a CBOR assertion.
Bytes jumbf_content_superbox(std::string_view code4, std::string_view label, std::string_view content_type4,
                             std::string_view content, std::string_view salt = {});

// A superbox read back; views point into the buffer it was read from.
struct JumbfNode {
    std::string_view whole;      // the box, header included
    std::string_view body;       // after the 8- or 16-byte header
    std::string type;            // "jumb" for a superbox
    // For a superbox:
    std::string type_uuid;       // 16 bytes
    std::string label;
    std::vector<JumbfNode> children;  // superboxes and content boxes after the description
    // For a content box: body is the content.

    const JumbfNode* child(std::string_view label) const;
    // The first content box of the given type inside this superbox.
    const JumbfNode* content(std::string_view type4) const;
};

class JumbfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses one box at the start of data (the whole of data must be the box when exact is set).
JumbfNode jumbf_parse(std::string_view data, bool exact = true, int max_depth = 16);
// The size the box at the start of data claims, when at least its header is there.
std::optional<std::uint64_t> jumbf_box_size(std::string_view data);

// SHA-256 over a superbox without its own header, as hashed URIs reference assertions.
Bytes superbox_hash(std::string_view superbox);

}  // namespace kestrin::c2pa
