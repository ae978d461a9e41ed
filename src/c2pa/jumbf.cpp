#include "c2pa/jumbf.hpp"

#include "base/sha256.hpp"

namespace kestrin::c2pa {

namespace {

void put_u32(Bytes& out, std::uint64_t v) {
    if (v > 0xffffffffULL) throw JumbfError("JUMBF box larger than 4 GiB");
    be_put(out, v, 4);
}

struct BoxHeader {
    std::uint64_t size = 0;  // the whole box; a size of 0 already resolved to the end of the data
    std::size_t length = 8;  // 8, or 16 with a 64-bit size
};

// The header of the box at the start of d; nullopt when it is cut short.
std::optional<BoxHeader> box_header(std::string_view d) {
    if (d.size() < 8) return std::nullopt;
    const std::uint64_t lbox = be_read(d, 0, 4);
    if (lbox == 1) {
        if (d.size() < 16) return std::nullopt;
        return BoxHeader{be_read(d, 8, 8), 16};
    }
    return BoxHeader{lbox == 0 ? d.size() : lbox, 8};
}

Bytes sha256_bytes(std::string_view data) {
    const Sha256Digest md = sha256_digest(data);
    return Bytes(reinterpret_cast<const char*>(md.data()), md.size());
}

}  // namespace

Bytes jumbf_type_uuid(std::string_view code4) {
    static const char kTail[12] = {0x00, 0x11, 0x00, 0x10, static_cast<char>(0x80), 0x00,
                                   0x00, static_cast<char>(0xAA), 0x00, 0x38, static_cast<char>(0x9B), 0x71};
    Bytes u(code4.substr(0, 4));
    u.append(kTail, sizeof kTail);
    return u;
}

Bytes jumbf_box(std::string_view type4, std::string_view payload) {
    Bytes out;
    out.reserve(8 + payload.size());
    put_u32(out, 8 + payload.size());
    out.append(type4.substr(0, 4));
    out.append(payload);
    return out;
}

Bytes jumbf_description(std::string_view type_uuid, std::string_view label, std::string_view salt) {
    Bytes p(type_uuid);
    p.push_back(static_cast<char>(salt.empty() ? 0x03 : 0x13));
    p.append(label);
    p.push_back('\0');
    if (!salt.empty()) p += jumbf_box("c2sh", salt);
    return jumbf_box("jumd", p);
}

Bytes jumbf_superbox(std::string_view description, const std::vector<Bytes>& children) {
    Bytes p(description);
    for (const auto& c : children) p += c;
    return jumbf_box("jumb", p);
}

Bytes jumbf_content_superbox(std::string_view code4, std::string_view label, std::string_view content_type4,
                             std::string_view content, std::string_view salt) {
    return jumbf_superbox(jumbf_description(jumbf_type_uuid(code4), label, salt),
                          {jumbf_box(content_type4, content)});
}

std::optional<std::uint64_t> jumbf_box_size(std::string_view d) {
    const auto h = box_header(d);
    if (!h) return std::nullopt;
    return h->size;
}

namespace {

JumbfNode parse_at(std::string_view data, int depth, int max_depth) {
    if (depth > max_depth) throw JumbfError("JUMBF nesting too deep");
    const auto h = box_header(data);
    if (!h) throw JumbfError("JUMBF box header cut short");
    if (h->size < h->length || h->size > data.size()) throw JumbfError("JUMBF box size does not fit its data");
    JumbfNode n;
    n.whole = data.substr(0, static_cast<std::size_t>(h->size));
    n.body = n.whole.substr(h->length);
    n.type = std::string(data.substr(4, 4));
    if (n.type != "jumb") return n;

    auto desc = parse_at(n.body, depth + 1, max_depth);
    if (desc.type != "jumd" || desc.body.size() < 17) throw JumbfError("JUMBF superbox without a description");
    n.type_uuid = std::string(desc.body.substr(0, 16));
    const auto toggles = static_cast<unsigned char>(desc.body[16]);
    if (toggles & 0x02) {
        const auto rest = desc.body.substr(17);
        const auto nul = rest.find('\0');
        if (nul == std::string_view::npos) throw JumbfError("JUMBF label not terminated");
        n.label = std::string(rest.substr(0, nul));
    }
    std::string_view rest = n.body.substr(desc.whole.size());
    while (!rest.empty()) {
        auto c = parse_at(rest, depth + 1, max_depth);
        rest = rest.substr(c.whole.size());
        n.children.push_back(std::move(c));
    }
    return n;
}

}  // namespace

JumbfNode jumbf_parse(std::string_view data, bool exact, int max_depth) {
    auto n = parse_at(data, 0, max_depth);
    if (exact && n.whole.size() != data.size()) throw JumbfError("JUMBF data has trailing bytes");
    return n;
}

const JumbfNode* JumbfNode::child(std::string_view wanted) const {
    for (const auto& c : children)
        if (c.type == "jumb" && c.label == wanted) return &c;
    return nullptr;
}

const JumbfNode* JumbfNode::content(std::string_view type4) const {
    for (const auto& c : children)
        if (c.type == type4) return &c;
    return nullptr;
}

Bytes superbox_hash(std::string_view superbox) {
    const auto h = box_header(superbox);
    if (!h) throw JumbfError("JUMBF box header cut short");
    return sha256_bytes(superbox.substr(h->length));
}

}  // namespace kestrin::c2pa
