// ISO BMFF (MP4, M4A): the store is a top-level "uuid" box right after "ftyp". Inserting it moves
// every later box, so the chunk offsets of every track ("stco", "co64") are rewritten. The box
// hash leaves out "ftyp" and the store's box.

#include <algorithm>

#include "c2pa/asset.hpp"
#include "c2pa/bmff_hash.hpp"
#include "c2pa/cose.hpp"

namespace kestrin::c2pa {

namespace {

// The explicit length keeps the terminating zero, which is part of the field; a plain conversion
// from the literal would stop before it.
constexpr std::string_view kPurpose = std::string_view("manifest\0", 9);
// Comes to 8 + 16 + 4 + 9 + 8 = 45 bytes, so a store of 1000 bytes needs a box of 1045.
constexpr std::size_t kStoreHeader = 8 + 16 + 4 + kPurpose.size() + 8;  // box, uuid, version, purpose, offset
// Bound in bytes on one chunk-offset table, checked before the table is read into memory.
constexpr std::uint64_t kMaxTable = 64ULL << 20;

// A chunk-offset table: where its entries are and their values.
struct OffsetTable {
    std::uint64_t entries_at = 0;  // file offset of the first entry
    bool wide = false;             // co64
    std::vector<std::uint64_t> values;
};

// scan collects the kept boxes, the removed ranges, the offset tables and the store; plan only
// reads them, so scan has to run first. scan adds to these lists without clearing them, so one
// object serves one file.
class BmffFormat : public AssetFormat {
public:
    Binding binding() const override { return Binding::Bmff; }

    void scan(const InputFile& f) override {
        size_ = f.size();
        std::uint64_t pos = 0;
        bool first = true;
        while (pos < size_) {
            // read_bmff_box refuses a size smaller than the header, so pos advances on every round
            // and the loop ends.
            const BmffBox b = read_bmff_box(f, pos, size_);
            if (first && b.type != "ftyp") throw C2paError("not an MP4 file: it does not start with ftyp");
            if (first) ftyp_end_ = b.offset + b.size;
            first = false;
            // plan rewrites the offsets in "stco" and "co64" tables only, so files that locate
            // media through fragments are refused.
            if (b.type == "moof" || b.type == "mfra") throw C2paError("fragmented MP4 files are not supported");
            if (b.type == "uuid" && b.size >= b.header + 16 &&
                f.read(b.offset + b.header, 16) == std::string_view(kC2paBoxUuid, 16)) {
                const std::uint64_t body = b.offset + b.header + 16;
                // A box with this UUID but another purpose is not a manifest store and stays in
                // the copy like any other box.
                if (b.size >= b.header + 16 + 4 + kPurpose.size() + 8 &&
                    f.read(body + 4, kPurpose.size()) == kPurpose) {
                    const std::uint64_t jumbf = body + 4 + kPurpose.size() + 8;
                    // The first store found is the one reported, but later ones are removed as
                    // well, so the copy ends up with a single store.
                    if (!store_) store_ = read_found_store(f, jumbf, b.offset + b.size - jumbf);
                    removed_.emplace_back(b.offset, b.size);
                }
            }
            if (b.type == "moov") scan_container(f, b, 0);
            // The last removed range starts at this box exactly when the box was removed just
            // above; every other box is kept.
            if (removed_.empty() || removed_.back().first != b.offset) boxes_.emplace_back(b.offset, b.size);
            pos += b.size;
        }
        if (first) throw C2paError("not an MP4 file");
    }

    const std::optional<Bytes>& store() const override { return store_; }

    EmbedPlan plan(std::uint64_t store_size) const override {
        const std::uint64_t box_size = kStoreHeader + store_size;
        // wrap writes the box size as a 32-bit number, so the whole box has to fit in one.
        if (box_size > 0xffffffffULL) throw C2paError("manifest store too large for an MP4 box");
        // Where a source offset lands in the copy.
        auto moved = [&](std::uint64_t o) {
            // Removed boxes that end at or before the offset pull it back, and the new box pushes
            // it on. With ftyp ending at 32, an old store box at 32 of 1000 bytes and a new one of
            // 1045, offset 5000 becomes 5000 - 1000 + 1045 = 5045.
            std::uint64_t n = o;
            for (const auto& [start, len] : removed_)
                if (start + len <= o) n -= len;
            if (o >= ftyp_end_) n += box_size;
            return n;
        };
        // Each remaining top-level box in order; ftyp is followed by the store. The first piece
        // of every hashed box marks its start, whose offset enters the hash.
        EmbedPlan plan;
        for (const auto& [offset, size] : boxes_) {
            // scan insists that the file starts with ftyp, so the box at offset 0 is ftyp.
            if (offset == 0) {
                plan.pieces.push_back(Piece::source(0, size, HashMode::ExcludedBox));
                plan.pieces.push_back(Piece::store(box_size, HashMode::ExcludedBox));
                continue;
            }
            std::uint64_t at = offset;
            const std::uint64_t end = offset + size;
            const std::size_t first = plan.pieces.size();
            for (const auto& t : tables_) {
                // Tables are in file order and each lies wholly inside one top-level box, so at
                // only moves forward and the pieces stay in source order.
                if (t.entries_at < at || t.entries_at >= end) continue;
                if (t.entries_at > at) plan.pieces.push_back(Piece::source(at, t.entries_at - at));
                Bytes patched;
                const int width = t.wide ? 8 : 4;
                // The new table has the same entry count and width as the old one. No box changes
                // its size, so the shifts computed by moved stay right.
                patched.reserve(t.values.size() * static_cast<std::size_t>(width));
                for (std::uint64_t v : t.values) {
                    const std::uint64_t nv = moved(v);
                    if (!t.wide && nv > 0xffffffffULL)
                        throw C2paError("a chunk offset would no longer fit in 32 bits");
                    be_put(patched, nv, width);
                }
                at = t.entries_at + patched.size();
                plan.pieces.push_back(Piece::bytes(std::move(patched)));
            }
            if (end > at) plan.pieces.push_back(Piece::source(at, end - at));
            plan.pieces[first].box_start = true;
        }
        plan.wrap = [](std::string_view s) {
            // The fields have to add up to kStoreHeader and keep the positions at which scan looks
            // for the purpose and the store, because the finished copy is scanned again.
            Bytes out;
            be_put(out, kStoreHeader + s.size(), 4);
            out += "uuid";
            out.append(kC2paBoxUuid, 16);
            out += Bytes(4, '\0');
            out.append(kPurpose);
            out += Bytes(8, '\0');
            out.append(s);
            return out;
        };
        return plan;
    }

private:
    void scan_container(const InputFile& f, const BmffBox& parent, int depth) {
        // The usual path moov, trak, mdia, minf, stbl only reaches depth 4; the limit bounds the
        // recursion on a damaged file.
        if (depth > 8) throw C2paError("MP4 boxes nested too deeply");
        std::uint64_t pos = parent.offset + parent.header;
        const std::uint64_t end = parent.offset + parent.size;
        // Fewer than 8 bytes left over cannot hold a box header and are passed over; at the top
        // level the same remainder is an error.
        while (pos + 8 <= end) {
            const BmffBox b = read_bmff_box(f, pos, end);
            if (b.type == "mvex") throw C2paError("fragmented MP4 files are not supported");
            if (b.type == "trak" || b.type == "mdia" || b.type == "minf" || b.type == "stbl") {
                scan_container(f, b, depth + 1);
            } else if (b.type == "stco" || b.type == "co64") {
                OffsetTable t;
                t.wide = b.type == "co64";
                const std::uint64_t body = b.offset + b.header;
                if (b.size < b.header + 8) throw C2paError("chunk offset table cut short");
                const std::uint64_t count = be_read(f.read(body + 4, 4), 0, 4);
                const std::uint64_t width = t.wide ? 8 : 4;
                // count comes from 4 bytes and width is at most 8, so the product cannot overflow.
                // An stco box of 28 bytes with an 8-byte header leaves 28 - 8 - 8 = 12 bytes, room
                // for three entries.
                if (count * width > b.size - b.header - 8 || count * width > kMaxTable)
                    throw C2paError("chunk offset table size out of range");
                t.entries_at = body + 8;
                const Bytes raw = f.read(t.entries_at, static_cast<std::size_t>(count * width));
                t.values.reserve(static_cast<std::size_t>(count));
                for (std::uint64_t i = 0; i < count; ++i)
                    t.values.push_back(be_read(raw, static_cast<std::size_t>(i * width), static_cast<int>(width)));
                tables_.push_back(std::move(t));
            }
            pos += b.size;
        }
    }

    std::uint64_t size_ = 0, ftyp_end_ = 0;
    // Offset and size of each earlier store box, in file order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> removed_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> boxes_;  // top-level boxes kept
    std::vector<OffsetTable> tables_;                             // in file order
    std::optional<Bytes> store_;
};

}  // namespace

std::unique_ptr<AssetFormat> make_bmff_format() { return std::make_unique<BmffFormat>(); }

}  // namespace kestrin::c2pa
