/*
 * Walks the top-level boxes of a file and feeds the ones that are not excluded into one SHA-256.
 * For each box the header gives size and type, the exclusions are tried, and a hashed box adds its
 * offset marker and then all its bytes, header included. The marker writer and the walk share the
 * same hash object, so the marker must come before the box's data.
 */
#include "platform/c2pa/bmff_hash.hpp"

#include "platform/c2pa/cose.hpp"

namespace kestrin::c2pa {

const char kC2paBoxUuid[16] = {static_cast<char>(0xd8), static_cast<char>(0xfe), static_cast<char>(0xc3),
                               static_cast<char>(0xd6), 0x1b, 0x0e, 0x48, 0x3c, static_cast<char>(0x92),
                               static_cast<char>(0x97), 0x58, 0x28, static_cast<char>(0x87), 0x7e,
                               static_cast<char>(0xc4), static_cast<char>(0x81)};

// An empty uuid excludes by type alone; a uuid box with another identifier is still hashed.
std::vector<BmffExclusion> bmff_standard_exclusions() {
    return {{"/uuid", Bytes(kC2paBoxUuid, 16)}, {"/ftyp", {}}, {"/mfra", {}}};
}

// A box at offset 24 adds seven zero bytes and 0x18, so moving a box changes the hash even when
// its contents stay the same.
void BmffHasher::box_start(std::uint64_t offset) {
    Bytes b;
    be_put(b, offset, 8);
    h_.update(b);
}

Bytes bmff_hash_file(const InputFile& f) { return bmff_hash_file(f, bmff_standard_exclusions()); }

Bytes bmff_hash_file(const InputFile& f, const std::vector<BmffExclusion>& exclusions) {
    Sha256 h;
    BmffHasher hasher(h);
    std::string buf(SequentialSource::kBlock, '\0');
    std::uint64_t pos = 0;
    while (pos < f.size()) {
        if (pos + 8 > f.size()) throw C2paError("MP4 box header cut short");
        const Bytes head = f.read(pos, static_cast<std::size_t>(std::min<std::uint64_t>(f.size() - pos, 32)));
        std::uint64_t size = be_read(head, 0, 4);
        const std::string type = head.substr(4, 4);
        std::size_t header = 8;
        // Size 1 means the real size is the 64-bit number after the type, and size 0 means the box
        // runs to the end of the file.
        if (size == 1) {
            if (head.size() < 16) throw C2paError("MP4 box header cut short");
            size = be_read(head, 8, 8);
            header = 16;
        } else if (size == 0) {
            size = f.size() - pos;
        }
        if (size < header || pos + size > f.size()) throw C2paError("MP4 box size out of range");
        bool excluded = false;
        for (const auto& e : exclusions) {
            if (e.xpath.substr(1) != type) continue;
            if (!e.uuid.empty() && (head.size() < 8 + e.uuid.size() || head.compare(8, e.uuid.size(), e.uuid) != 0)) continue;
            excluded = true;
        }
        if (!excluded) {
            hasher.box_start(pos);
            for (std::uint64_t done = 0; done < size;) {
                const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buf.size()));
                if (f.read_some(pos + done, buf.data(), want) != want) throw C2paError("MP4 file cut short");
                h.update(std::string_view(buf.data(), want));
                done += want;
            }
        }
        // Excluded boxes still count here, so the offsets of later boxes are true file positions.
        pos += size;
    }
    return h.finish();
}

}  // namespace kestrin::c2pa
