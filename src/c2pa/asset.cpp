/*
 * Chooses the handler for a media type and does the range arithmetic for planning a copy and
 * hashing a file. splice_pieces turns removed ranges and one insertion into an ordered list of
 * pieces, while hash_file_excluding walks a file past its excluded ranges. read_found_store checks
 * the size before it allocates anything.
 */
#include "c2pa/asset.hpp"

#include <algorithm>

#include "c2pa/cose.hpp"

namespace kestrin::c2pa {

std::unique_ptr<AssetFormat> asset_format_for(std::string_view media_type) {
    if (media_type == "image/jpeg") return make_jpeg_format();
    if (media_type == "image/png") return make_png_format();
    if (media_type == "audio/wav") return make_wav_format();
    if (media_type == "audio/mpeg") return make_mp3_format();
    if (media_type == "video/mp4" || media_type == "audio/mp4") return make_bmff_format();
    return nullptr;
}

void check_found_store_size(std::uint64_t length) {
    if (length > kMaxFoundStore)
        throw C2paError("the file already carries a manifest store of " + std::to_string(length) +
                        " bytes, more than the " + std::to_string(kMaxFoundStore >> 20) + " MiB that can be carried over");
}

Bytes read_found_store(const InputFile& file, std::uint64_t offset, std::uint64_t length) {
    check_found_store_size(length);
    return file.read(offset, static_cast<std::size_t>(length));
}

std::vector<Piece> splice_pieces(std::uint64_t source_size,
                                 const std::vector<std::pair<std::uint64_t, std::uint64_t>>& removed,
                                 std::uint64_t insert_at, std::vector<Piece> insert) {
    std::vector<Piece> out;
    std::uint64_t pos = 0;
    bool inserted = false;
    // Keeps source bytes from pos to end and places the insert when insert_at falls in that
    // stretch, both ends included. With 100 source bytes, (20, 10) removed and insert_at 20, the
    // result is source 0..20, the insert, then source 30..100.
    auto keep_to = [&](std::uint64_t end) {
        if (!inserted && insert_at >= pos && insert_at <= end) {
            if (insert_at > pos) out.push_back(Piece::source(pos, insert_at - pos));
            for (auto& p : insert) out.push_back(std::move(p));
            inserted = true;
            pos = insert_at;
        }
        if (end > pos) out.push_back(Piece::source(pos, end - pos));
        pos = end;
    };
    for (const auto& [start, len] : removed) {
        keep_to(start);
        pos = start + len;
    }
    keep_to(source_size);
    if (!inserted) throw C2paError("store position lies inside a removed range");
    return out;
}

Bytes hash_file_excluding(const InputFile& file, std::vector<std::pair<std::uint64_t, std::uint64_t>> ex) {
    // pos only moves forward, so the ranges have to come in order of their start.
    std::sort(ex.begin(), ex.end());
    Sha256 h;
    std::string buf(SequentialSource::kBlock, '\0');
    std::uint64_t pos = 0;
    auto hash_to = [&](std::uint64_t end) {
        end = std::min(end, file.size());
        while (pos < end) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(end - pos, buf.size()));
            const std::size_t got = file.read_some(pos, buf.data(), want);
            if (got == 0) return;
            h.update(std::string_view(buf.data(), got));
            pos += got;
        }
    };
    for (const auto& [start, len] : ex) {
        hash_to(start);
        // A range end that would overflow is capped at UINT64_MAX, and max keeps pos from stepping
        // back when ranges overlap.
        pos = std::max(pos, len > UINT64_MAX - start ? UINT64_MAX : start + len);
    }
    hash_to(UINT64_MAX);
    return finish_bytes(h);
}

}  // namespace kestrin::c2pa
