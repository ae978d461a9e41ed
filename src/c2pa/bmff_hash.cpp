/*
 * Parses box headers and computes the hash that binds a manifest to an MP4 file. bmff_hash_file
 * walks the top-level boxes, skips those that match an exclusion and hashes the offset and bytes
 * of the rest. The builder feeds the same sequence through BmffHasher while it writes the copy, so
 * both paths have to agree byte for byte.
 */
#include "c2pa/bmff_hash.hpp"

#include <algorithm>

#include "c2pa/cose.hpp"

namespace kestrin::c2pa {

const char kC2paBoxUuid[16] = {static_cast<char>(0xd8), static_cast<char>(0xfe), static_cast<char>(0xc3),
                               static_cast<char>(0xd6), 0x1b, 0x0e, 0x48, 0x3c, static_cast<char>(0x92),
                               static_cast<char>(0x97), 0x58, 0x28, static_cast<char>(0x87), 0x7e,
                               static_cast<char>(0xc4), static_cast<char>(0x81)};

std::vector<BmffExclusion> bmff_standard_exclusions() {
    return {{"/uuid", Bytes(kC2paBoxUuid, 16)}, {"/ftyp", {}}, {"/mfra", {}}};
}

void BmffHasher::box_start(std::uint64_t offset) {
    Bytes b;
    be_put(b, offset, 8);
    h_.update(b);
}

BmffBox read_bmff_box(const InputFile& f, std::uint64_t pos, std::uint64_t end) {
    if (pos + 8 > end) throw C2paError("MP4 box header cut short");
    // Reads 16 bytes where there are that many, enough for the header with a 64-bit size.
    const Bytes h = f.read(pos, static_cast<std::size_t>(std::min<std::uint64_t>(16, end - pos)));
    BmffBox b;
    b.offset = pos;
    b.type = h.substr(4, 4);
    b.size = be_read(h, 0, 4);
    // A 32-bit size of 1 says that the real size follows the type as 64 bits, which makes the
    // header 16 bytes long.
    if (b.size == 1) {
        if (h.size() < 16) throw C2paError("MP4 box header cut short");
        b.size = be_read(h, 8, 8);
        b.header = 16;
    } else if (b.size == 0) {
        b.size = end - pos;
    }
    // Comparing with end - pos avoids the overflow that pos + size could give for a huge 64-bit
    // size.
    if (b.size < b.header || b.size > end - pos) throw C2paError("MP4 box size out of range");
    return b;
}

Bytes bmff_hash_file(const InputFile& f) { return bmff_hash_file(f, bmff_standard_exclusions()); }

Bytes bmff_hash_file(const InputFile& f, const std::vector<BmffExclusion>& exclusions) {
    Sha256 h;
    BmffHasher hasher(h);
    std::string buf(SequentialSource::kBlock, '\0');
    std::uint64_t pos = 0;
    while (pos < f.size()) {
        const BmffBox b = read_bmff_box(f, pos, f.size());
        bool excluded = false;
        for (const auto& e : exclusions) {
            // Drops the leading slash, so "/ftyp" matches boxes of type "ftyp"; a deeper path
            // matches no top-level box.
            if (e.xpath.substr(1) != b.type) continue;
            if (!e.uuid.empty()) {
                const Bytes head = f.read(pos, static_cast<std::size_t>(std::min<std::uint64_t>(f.size() - pos, 32)));
                if (head.size() < 8 + e.uuid.size() || head.compare(8, e.uuid.size(), e.uuid) != 0) continue;
            }
            excluded = true;
        }
        if (!excluded) {
            hasher.box_start(pos);
            for (std::uint64_t done = 0; done < b.size;) {
                const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(b.size - done, buf.size()));
                if (f.read_some(pos + done, buf.data(), want) != want) throw C2paError("MP4 file cut short");
                h.update(std::string_view(buf.data(), want));
                done += want;
            }
        }
        pos += b.size;
    }
    return finish_bytes(h);
}

}  // namespace kestrin::c2pa
