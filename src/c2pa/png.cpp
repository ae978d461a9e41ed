// PNG: the store is a "caBX" chunk right after IHDR; the hard binding excludes the whole chunk.

#include <zlib.h>

#include "c2pa/asset.hpp"
#include "c2pa/cose.hpp"

namespace kestrin::c2pa {

namespace {

// Comparisons give the length 8 explicitly, which leaves out the literal's terminating zero.
const char kSignature[] = "\x89PNG\r\n\x1a\n";

class PngFormat : public AssetFormat {
public:
    Binding binding() const override { return Binding::DataHash; }

    void scan(const InputFile& f) override {
        size_ = f.size();
        // 25 bytes are a whole IHDR chunk: 8 of header, 13 of data and 4 of CRC.
        if (size_ < 8 + 25 || f.read(0, 8) != std::string_view(kSignature, 8)) throw C2paError("not a PNG file");
        std::uint64_t pos = 8;
        bool first = true;
        for (;;) {
            if (pos == size_) throw C2paError("PNG ends without IEND");
            // A chunk takes 12 bytes besides its data: length, type and CRC.
            if (pos + 12 > size_) throw C2paError("PNG chunk cut short");
            const Bytes head = f.read(pos, 8);
            const std::uint64_t len = be_read(head, 0, 4);
            const std::string type = head.substr(4, 4);
            if (len > 0x7fffffffULL || pos + 12 + len > size_) throw C2paError("PNG chunk length out of range");
            if (first) {
                if (type != "IHDR") throw C2paError("PNG does not start with IHDR");
                insert_at_ = pos + 12 + len;
                first = false;
            }
            // The store is the chunk's data alone, while the removed range takes in the length,
            // type and CRC: 1000 bytes of data remove 1012. Later caBX chunks are removed too, but
            // only the first is reported.
            if (type == "caBX") {
                if (!store_) store_ = read_found_store(f, pos + 8, len);
                removed_.emplace_back(pos, 12 + len);
            }
            pos += 12 + len;
            if (type == "IEND") break;
        }
    }

    const std::optional<Bytes>& store() const override { return store_; }

    EmbedPlan plan(std::uint64_t store_size) const override {
        if (store_size > 0x7fffffffULL) throw C2paError("manifest store too large for a PNG chunk");
        EmbedPlan plan;
        // The piece must be as long as what wrap returns, hence the 12. The CRC depends on the
        // store, so it cannot be part of the data that the store's own hash covers.
        plan.pieces = splice_pieces(size_, removed_, insert_at_, {Piece::store(store_size + 12, HashMode::Excluded)});
        plan.wrap = [](std::string_view s) {
            Bytes out;
            out.reserve(s.size() + 12);
            be_put(out, s.size(), 4);
            out += "caBX";
            out.append(s);
            uLong crc = crc32(0L, Z_NULL, 0);
            // A PNG chunk's CRC covers the type and the data but not the length, so it starts 4
            // bytes in.
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(out.data() + 4), out.size() - 4);
            be_put(out, crc, 4);
            return out;
        };
        return plan;
    }

private:
    std::uint64_t size_ = 0;
    // The end of a standard IHDR, 8 + 25; scan replaces it with the end it reads.
    std::uint64_t insert_at_ = 33;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> removed_;
    std::optional<Bytes> store_;
};

}  // namespace

std::unique_ptr<AssetFormat> make_png_format() { return std::make_unique<PngFormat>(); }

}  // namespace kestrin::c2pa
