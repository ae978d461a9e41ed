// MP3: the store is a GEOB frame, first in the ID3v2 tag at the start of the file (a new v2.4
// tag, or merged into the file's v2.3 or v2.4 tag). The hard binding excludes only the store.

#include "c2pa/asset.hpp"
#include "c2pa/cose.hpp"

namespace kestrin::c2pa {

namespace {

constexpr std::string_view kMime = "application/c2pa";
constexpr std::string_view kOldMime = "application/x-c2pa-manifest-store";

// Reads four big-endian bytes that carry seven bits each: 00 00 02 01 gives 2 * 128 + 1 = 257. The
// caller must make sure that four bytes are there from at on. A byte with its top bit set is
// refused rather than masked, as it would give a wrong length.
std::uint64_t synchsafe_read(std::string_view d, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(d[at + i]);
        if (b & 0x80) throw C2paError("ID3 size is not synchsafe");
        v = v << 7 | b;
    }
    return v;
}

void synchsafe_put(Bytes& out, std::uint64_t v) {
    // Four bytes of seven bits hold at most 2^28 - 1; the check keeps higher bits from being
    // dropped silently by the shifts below.
    if (v >= (1ULL << 28)) throw C2paError("ID3 tag would be larger than 256 MiB");
    for (int s = 21; s >= 0; s -= 7) out.push_back(static_cast<char>((v >> s) & 0x7f));
}

// The end of a text terminated for the given ID3 encoding, starting at pos; npos when absent.
std::size_t text_end(std::string_view d, std::size_t pos, unsigned char encoding) {
    // Encodings 1 and 2 are UTF-16, ended by two zero bytes. The search moves in whole code units
    // from pos, because the little-endian bytes 41 00 00 01 hold a zero pair that belongs to two
    // different characters.
    if (encoding == 1 || encoding == 2) {
        for (std::size_t i = pos; i + 1 < d.size(); i += 2)
            if (d[i] == '\0' && d[i + 1] == '\0') return i + 2;
        return std::string_view::npos;
    }
    const auto nul = d.find('\0', pos);
    return nul == std::string_view::npos ? nul : nul + 1;
}

class Mp3Format : public AssetFormat {
public:
    Binding binding() const override { return Binding::DataHash; }

    void scan(const InputFile& f) override {
        size_ = f.size();
        if (size_ < 10) throw C2paError("not an MP3 file");
        const Bytes head = f.read(0, 10);
        // Without a tag, version_ and tag_end_ stay 0, which plan takes as the sign to make a new
        // tag at offset 0. The audio must then start with an MPEG frame sync, eleven set bits.
        if (head.compare(0, 3, "ID3") != 0) {
            // No tag: a new one goes in front of the audio.
            const auto b0 = static_cast<unsigned char>(head[0]), b1 = static_cast<unsigned char>(head[1]);
            if (!(b0 == 0xFF && (b1 & 0xE0) == 0xE0)) throw C2paError("not an MP3 file");
            return;
        }
        version_ = static_cast<unsigned char>(head[3]);
        if (version_ != 3 && version_ != 4) throw C2paError("ID3v2." + std::to_string(version_) + " tags are not supported");
        const auto flags = static_cast<unsigned char>(head[5]);
        // The three refused flags each change how the bytes of the tag are laid out, which the
        // frame walk below and the header written by plan do not allow for.
        if (flags & 0x80) throw C2paError("ID3 tags with unsynchronisation are not supported");
        if (flags & 0x40) throw C2paError("ID3 tags with an extended header are not supported");
        if (flags & 0x10) throw C2paError("ID3 tags with a footer are not supported");
        // The size in the header leaves out the header's own 10 bytes, so a size of 257 puts the
        // first byte after the tag at offset 267.
        tag_end_ = 10 + synchsafe_read(head, 6);
        if (tag_end_ > size_) throw C2paError("ID3 tag runs past the end of the file");
        flags_ = flags;
        if (tag_end_ - 10 > (1ULL << 28)) throw C2paError("ID3 tag too large");
        const Bytes frames = f.read(10, static_cast<std::size_t>(tag_end_ - 10));
        std::size_t pos = 0;
        // A zero byte where a frame ID should start means padding, which ends the walk, as do
        // fewer than 10 remaining bytes.
        while (pos + 10 <= frames.size() && frames[pos] != '\0') {
            // Version 2.4 stores frame sizes synchsafe and version 2.3 as plain 32-bit numbers: 00
            // 00 02 01 is 257 in the first and 513 in the second.
            const std::uint64_t len = version_ == 4 ? synchsafe_read(frames, pos + 4) : be_read(frames, pos + 4, 4);
            if (pos + 10 + len > frames.size()) throw C2paError("ID3 frame runs past the end of its tag");
            if (frames.compare(pos, 4, "GEOB") == 0) {
                const std::string_view body = std::string_view(frames).substr(pos + 10, static_cast<std::size_t>(len));
                if (auto data_at = c2pa_data_offset(body)) {
                    // The first store found is the one reported, but every store frame is listed
                    // for removal, so the planned file ends up with just the new one.
                    if (!store_) {
                        check_found_store_size(body.size() - *data_at);
                        store_ = Bytes(body.substr(*data_at));
                    }
                    // pos counts from the end of the tag header, hence the 10 added for a file
                    // offset; the other 10 is the frame header. A first frame with a 500-byte body
                    // is listed as (10, 510).
                    removed_.emplace_back(10 + pos, 10 + len);
                }
            }
            pos += static_cast<std::size_t>(10 + len);
        }
    }

    const std::optional<Bytes>& store() const override { return store_; }

    // Relies on what scan recorded, so scan has to run first. The sizes of the frame and the tag
    // are fixed here from store_size alone, before the store's bytes exist.
    EmbedPlan plan(std::uint64_t store_size) const override {
        // GEOB body: encoding, MIME, file name, description, then the store.
        Bytes preamble;
        // Encoding 0 means that each text ends in a single zero byte, as c2pa_data_offset expects
        // when the file is read back. The preamble comes to 43 bytes.
        preamble.push_back('\0');
        preamble.append(kMime);
        preamble.push_back('\0');
        preamble += "c2pa";
        preamble.push_back('\0');
        preamble += "c2pa manifest store";
        preamble.push_back('\0');
        const std::uint64_t frame_body = preamble.size() + store_size;
        // An existing tag keeps its version, because the sizes inside its kept frames are encoded
        // for that version.
        const unsigned char version = version_ ? version_ : 4;

        Bytes frame_head = "GEOB";
        if (version == 4) {
            synchsafe_put(frame_head, frame_body);
        } else {
            if (frame_body > 0xffffffffULL) throw C2paError("manifest store too large for an ID3 frame");
            be_put(frame_head, frame_body, 4);
        }
        frame_head += Bytes(2, '\0');  // frame flags
        frame_head += preamble;

        // Counts the old tag's frames and padding without its header. With 1000 bytes there and a
        // removed frame of 510, 490 stay; a store of 2000 then gives a tag size of 53 + 2000 + 490
        // = 2543.
        std::uint64_t kept_frames = tag_end_ > 10 ? tag_end_ - 10 : 0;
        for (const auto& r : removed_) kept_frames -= r.second;
        const std::uint64_t tag_size = frame_head.size() + store_size + kept_frames;
        Bytes tag_head = "ID3";
        tag_head.push_back(static_cast<char>(version));
        tag_head.push_back('\0');
        tag_head.push_back(static_cast<char>(version_ ? flags_ : 0));
        synchsafe_put(tag_head, tag_size);

        std::vector<Piece> insert;
        insert.push_back(Piece::bytes(tag_head + frame_head));
        insert.push_back(Piece::store(store_size, HashMode::Excluded));

        // The old tag header (10 bytes) gives way to the new one; its frames and padding follow
        // the new frame, less any earlier store.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> removed;
        std::uint64_t insert_at = 0;
        if (version_) {
            removed.emplace_back(0, 10);
            insert_at = 10;
        }
        // These ranges lie behind the old header, so the list stays in ascending file order.
        for (const auto& r : removed_) removed.push_back(r);
        EmbedPlan plan;
        plan.pieces = splice_pieces(size_, removed, insert_at, std::move(insert));
        // The frame header and preamble are already literal bytes in the plan, so the store goes
        // in unchanged.
        plan.wrap = [](std::string_view s) { return Bytes(s); };
        return plan;
    }

private:
    // Where the data of a manifest-store GEOB body starts; nullopt for other objects.
    static std::optional<std::size_t> c2pa_data_offset(std::string_view body) {
        if (body.empty()) return std::nullopt;
        const auto enc = static_cast<unsigned char>(body[0]);
        // The MIME type ends in a single zero byte whatever the encoding; only the file name and
        // description follow the encoding byte. For a frame written by plan, mime_end is 17,
        // name_end 23 and desc_end 43.
        const auto mime_end = body.find('\0', 1);
        if (mime_end == std::string_view::npos) return std::nullopt;
        const std::string_view mime = body.substr(1, mime_end - 1);
        if (mime != kMime && mime != kOldMime) return std::nullopt;
        const std::size_t name_end = text_end(body, mime_end + 1, enc);
        if (name_end == std::string_view::npos) return std::nullopt;
        const std::size_t desc_end = text_end(body, name_end, enc);
        if (desc_end == std::string_view::npos) return std::nullopt;
        return desc_end;
    }

    std::uint64_t size_ = 0, tag_end_ = 0;
    // Version 0 stands for a file without a tag.
    unsigned char version_ = 0, flags_ = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> removed_;  // earlier store frames
    std::optional<Bytes> store_;
};

}  // namespace

std::unique_ptr<AssetFormat> make_mp3_format() { return std::make_unique<Mp3Format>(); }

}  // namespace kestrin::c2pa
