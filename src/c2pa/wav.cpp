// WAV: the store is a "C2PA" chunk at the end of the RIFF form, whose size is updated; the hard
// binding excludes the chunk header and the store, and keeps an odd store's pad byte hashed.
// A last chunk of odd length without its pad byte gets one, so that the store starts at an even
// offset. A file written to a pipe (RIFF size 0xFFFFFFFF, "data" size 0xFFFFFFFF) has its data
// taken to the end of the file; the copy gets the real sizes.

#include "c2pa/asset.hpp"
#include "c2pa/cose.hpp"

namespace kestrin::c2pa {

namespace {

class WavFormat : public AssetFormat {
public:
    Binding binding() const override { return Binding::DataHash; }

    void scan(const InputFile& f) override {
        size_ = f.size();
        if (size_ < 12) throw C2paError("not a WAV file");
        const Bytes head = f.read(0, 12);
        if (head.compare(0, 4, "RF64") == 0) throw C2paError("RF64 WAV files are not supported");
        if (head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0) throw C2paError("not a WAV file");
        const std::uint64_t riff_end = 8 + le_read(head, 4, 4);
        const bool streamed = le_read(head, 4, 4) == kUnknownSize && riff_end > size_;
        if (riff_end > size_ && !streamed) throw C2paError("WAV file is shorter than its RIFF size");
        riff_end_ = streamed ? size_ : riff_end;
        if (riff_end_ < 12) throw C2paError("WAV RIFF size out of range");
        std::uint64_t pos = 12;
        bool last_removed = false;
        while (pos + 8 <= riff_end_) {
            const Bytes ch = f.read(pos, 8);
            std::uint64_t len = le_read(ch, 4, 4);
            if (streamed && len == kUnknownSize && ch.compare(0, 4, "data") == 0 && pos + 8 + len > riff_end_) {
                len = riff_end_ - pos - 8;
                if (len >= kUnknownSize) throw C2paError("the stamped WAV file would exceed 4 GiB");
                data_size_at_ = pos + 4;
                data_size_ = len;
            }
            const std::uint64_t padded = 8 + len + (len & 1);
            if (pos + 8 + len > riff_end_) throw C2paError("WAV chunk runs past the end of the file");
            last_removed = ch.compare(0, 4, "C2PA") == 0;
            if (last_removed) {
                if (!store_) store_ = read_found_store(f, pos + 8, len);
                removed_.emplace_back(pos, std::min(padded, riff_end_ - pos));
            }
            pos += padded;
        }
        // The last chunk is odd and its pad byte is missing (a store that goes needs none).
        missing_pad_ = pos == riff_end_ + 1 && !last_removed;
        // Fewer than 8 bytes left in the RIFF: the store would land behind them.
        if (pos < riff_end_) throw C2paError("WAV chunk header cut short");
        for (const auto& r : removed_) removed_size_ += r.second;
    }

    const std::optional<Bytes>& store() const override { return store_; }

    EmbedPlan plan(std::uint64_t store_size) const override {
        if (store_size > 0xffffffffULL) throw C2paError("manifest store too large for a WAV chunk");
        const std::uint64_t added = (missing_pad_ ? 1 : 0) + 8 + store_size + (store_size & 1);
        const std::uint64_t riff_size = riff_end_ - 8 - removed_size_ + added;
        if (riff_size > 0xffffffffULL) throw C2paError("the stamped WAV file would exceed 4 GiB");

        std::vector<Piece> insert;
        if (missing_pad_) insert.push_back(Piece::bytes(Bytes(1, '\0')));
        insert.push_back(Piece::store(8 + store_size, HashMode::Excluded));
        if (store_size & 1) insert.push_back(Piece::bytes(Bytes(1, '\0')));

        std::vector<Piece> body = splice_pieces(size_, removed_, riff_end_, std::move(insert));
        if (data_size_at_) {
            Bytes size;
            le_put(size, data_size_, 4);
            body = replace_source_bytes(std::move(body), data_size_at_, std::move(size));
        }
        // The RIFF header with the new size, then the rest from offset 12.
        Bytes header = "RIFF";
        le_put(header, riff_size, 4);
        header += "WAVE";
        EmbedPlan plan;
        plan.pieces.push_back(Piece::bytes(std::move(header)));
        for (auto& p : body) {
            if (p.kind == Piece::Kind::Source && p.offset < 12) {
                if (p.offset + p.length <= 12) continue;
                p.length -= 12 - p.offset;
                p.offset = 12;
            }
            plan.pieces.push_back(std::move(p));
        }
        plan.wrap = [](std::string_view s) {
            Bytes out = "C2PA";
            le_put(out, s.size(), 4);
            out.append(s);
            return out;
        };
        return plan;
    }

private:
    static constexpr std::uint64_t kUnknownSize = 0xffffffffULL;

    // The pieces with the source bytes [at, at + b.size()) given as the literal b instead.
    static std::vector<Piece> replace_source_bytes(std::vector<Piece> pieces, std::uint64_t at, Bytes b) {
        std::vector<Piece> out;
        for (auto& p : pieces) {
            const std::uint64_t end = at + b.size();
            if (p.kind != Piece::Kind::Source || p.offset + p.length <= at || p.offset >= end) {
                out.push_back(std::move(p));
                continue;
            }
            if (p.offset > at || p.offset + p.length < end) throw C2paError("WAV data size lies across pieces");
            if (p.offset < at) out.push_back(Piece::source(p.offset, at - p.offset, p.hash));
            out.push_back(Piece::bytes(b, p.hash));
            if (p.offset + p.length > end) out.push_back(Piece::source(end, p.offset + p.length - end, p.hash));
        }
        return out;
    }

    std::uint64_t size_ = 0, riff_end_ = 0, removed_size_ = 0;
    std::uint64_t data_size_at_ = 0, data_size_ = 0;  // a streamed file's data size field and its real value
    bool missing_pad_ = false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> removed_;
    std::optional<Bytes> store_;
};

}  // namespace

std::unique_ptr<AssetFormat> make_wav_format() { return std::make_unique<WavFormat>(); }

}  // namespace kestrin::c2pa
