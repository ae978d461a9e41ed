// JPEG: the store travels in APP11 (JPEG XT JUMBF) segments placed after the leading APP0/APP1
// segments; the hard binding excludes the whole run of those segments.

#include <algorithm>
#include <map>

#include "c2pa/asset.hpp"
#include "c2pa/cose.hpp"
#include "c2pa/jumbf.hpp"

namespace kestrin::c2pa {

namespace {

constexpr std::size_t kSegmentHeader = 2 + 2 + 2 + 2 + 4;  // marker, length, CI, En, Z
constexpr std::size_t kMaxData = 65535 - (kSegmentHeader - 2);
constexpr std::uint16_t kBoxInstance = 0x0211;

struct App11 {
    std::uint64_t offset = 0, size = 0;
    std::uint16_t en = 0;
    std::uint32_t z = 0;
};

class JpegFormat : public AssetFormat {
public:
    Binding binding() const override { return Binding::DataHash; }

    void scan(const InputFile& f) override {
        size_ = f.size();
        if (size_ < 4 || f.read(0, 2) != "\xFF\xD8") throw C2paError("not a JPEG file");
        std::uint64_t pos = 2;
        bool leading = true;
        insert_at_ = 2;
        std::vector<App11> c2pa_segments;
        std::map<std::uint16_t, bool> c2pa_instances;
        for (;;) {
            if (pos + 2 > size_) throw C2paError("JPEG ends before its image data");
            Bytes m = f.read(pos, 2);
            if (static_cast<unsigned char>(m[0]) != 0xFF) throw C2paError("JPEG marker expected at offset " + std::to_string(pos));
            const auto marker = static_cast<unsigned char>(m[1]);
            if (marker == 0xFF) {  // fill byte
                ++pos;
                continue;
            }
            if (marker == 0xDA || marker == 0xD9) break;  // image data or end: copied as they are
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                pos += 2;
                continue;
            }
            if (pos + 4 > size_) throw C2paError("JPEG segment cut short");
            const auto len = be_read(f.read(pos + 2, 2), 0, 2);
            if (len < 2 || pos + 2 + len > size_) throw C2paError("JPEG segment length out of range");
            const std::uint64_t seg_size = 2 + len;
            bool is_c2pa = false;
            if (marker == 0xEB && len >= 2 + 2 + 2 + 4 + 8) {
                const Bytes head = f.read(pos + 4, static_cast<std::size_t>(std::min<std::uint64_t>(len - 2, 40)));
                if (head.compare(0, 2, "JP") == 0 && head.compare(12, 4, "jumb") == 0) {
                    const auto en = static_cast<std::uint16_t>(be_read(head, 2, 2));
                    const auto z = static_cast<std::uint32_t>(be_read(head, 4, 4));
                    const bool first_of_store =
                        head.size() >= 40 && head.compare(20, 4, "jumd") == 0 && head.compare(24, 16, jumbf_type_uuid("c2pa")) == 0;
                    if (first_of_store) c2pa_instances[en] = true;
                    if (first_of_store || c2pa_instances.count(en)) {
                        is_c2pa = true;
                        c2pa_segments.push_back({pos, seg_size, en, z});
                    }
                }
            }
            if (is_c2pa) {
                removed_.emplace_back(pos, seg_size);
            } else if (leading && (marker == 0xE0 || marker == 0xE1)) {
                insert_at_ = pos + seg_size;
            } else {
                leading = false;
            }
            pos += seg_size;
        }
        read_store(f, c2pa_segments);
    }

    const std::optional<Bytes>& store() const override { return store_; }

    EmbedPlan plan(std::uint64_t store_size) const override {
        if (store_size < 8) throw C2paError("manifest store too small");
        const std::uint64_t rest = store_size > kMaxData ? store_size - kMaxData : 0;
        const std::uint64_t cont = (rest + (kMaxData - 8) - 1) / (kMaxData - 8);
        const std::uint64_t wrapped = kSegmentHeader * (1 + cont) + store_size + 8 * cont;
        EmbedPlan plan;
        plan.pieces = splice_pieces(size_, removed_, insert_at_, {Piece::store(wrapped, HashMode::Excluded)});
        plan.wrap = [wrapped](std::string_view s) {
            Bytes out;
            out.reserve(static_cast<std::size_t>(wrapped));
            std::size_t at = 0;
            for (std::uint32_t z = 1; at < s.size(); ++z) {
                const std::size_t room = z == 1 ? kMaxData : kMaxData - 8;
                const std::size_t n = std::min(room, s.size() - at);
                out += "\xFF\xEB";
                be_put(out, (kSegmentHeader - 2) + n + (z == 1 ? 0 : 8), 2);
                out += "JP";
                be_put(out, kBoxInstance, 2);
                be_put(out, z, 4);
                if (z != 1) out.append(s.substr(0, 8));
                out.append(s.substr(at, n));
                at += n;
            }
            if (out.size() != wrapped) throw C2paError("APP11 layout does not match its plan");
            return out;
        };
        return plan;
    }

private:
    void read_store(const InputFile& f, std::vector<App11> segs) {
        if (segs.empty()) return;
        // The first instance that starts a store is the store; its segments in sequence order.
        const std::uint16_t en = segs.front().en;
        std::vector<App11> mine;
        for (const auto& s : segs)
            if (s.en == en) mine.push_back(s);
        std::stable_sort(mine.begin(), mine.end(), [](const App11& a, const App11& b) { return a.z < b.z; });
        auto skip_of = [](std::size_t i) -> std::uint64_t { return kSegmentHeader + (i == 0 ? 0 : 8); };
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            if (mine[i].size < skip_of(i)) throw C2paError("APP11 segment too short");
            total += mine[i].size - skip_of(i);
        }
        check_found_store_size(total);
        Bytes store;
        for (std::size_t i = 0; i < mine.size(); ++i)
            store += f.read(mine[i].offset + skip_of(i), static_cast<std::size_t>(mine[i].size - skip_of(i)));
        const auto declared = jumbf_box_size(store);
        if (!declared || *declared > store.size()) throw C2paError("manifest store in the JPEG is cut short");
        store.resize(static_cast<std::size_t>(*declared));
        store_ = std::move(store);
    }

    std::uint64_t size_ = 0;
    std::uint64_t insert_at_ = 2;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> removed_;
    std::optional<Bytes> store_;
};

}  // namespace

std::unique_ptr<AssetFormat> make_jpeg_format() { return std::make_unique<JpegFormat>(); }

}  // namespace kestrin::c2pa
