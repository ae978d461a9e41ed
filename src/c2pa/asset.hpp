#pragma once
// Media formats that carry a manifest store: finding an embedded store, and planning a copy
// with a new store in place of any earlier one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "c2pa/asset_io.hpp"
#include "c2pa/error.hpp"

namespace kestrin::c2pa {

enum class Binding { DataHash, Bmff };

// How a piece of the copy enters the hard-binding hash.
enum class HashMode {
    Hashed,       // its bytes are hashed
    Excluded,     // left out (the store of a data-hash format)
    ExcludedBox,  // a top-level box left out by a box-hash exclusion
};

using Emit = std::function<void(std::string_view)>;

// One stretch of the copy, in output order.
struct Piece {
    enum class Kind { Source, Literal, Store, Transform };
    Kind kind = Kind::Source;
    std::uint64_t offset = 0;  // Source, Transform: where in the source
    std::uint64_t length = 0;  // bytes in the copy (Source and Transform keep their length)
    Bytes literal;             // Literal
    HashMode hash = HashMode::Hashed;
    bool box_start = false;  // box hash: a hashed top-level box starts here
    // Transform: reads `length` source bytes from the reader and emits as many.
    std::function<void(SequentialSource&, std::uint64_t length, const Emit&)> transform;

    static Piece source(std::uint64_t offset, std::uint64_t length, HashMode h = HashMode::Hashed) {
        Piece p;
        p.offset = offset;
        p.length = length;
        p.hash = h;
        return p;
    }
    static Piece bytes(Bytes b, HashMode h = HashMode::Hashed) {
        Piece p;
        p.kind = Kind::Literal;
        p.length = b.size();
        p.literal = std::move(b);
        p.hash = h;
        return p;
    }
    // The store's place in the copy.
    static Piece store(std::uint64_t length, HashMode h) {
        Piece p;
        p.kind = Kind::Store;
        p.length = length;
        p.hash = h;
        return p;
    }
};

struct EmbedPlan {
    std::vector<Piece> pieces;  // exactly one of Kind::Store
    // The bytes of the store piece for a store of the planned size.
    std::function<Bytes(std::string_view store)> wrap;
};

class AssetFormat {
public:
    virtual ~AssetFormat() = default;
    virtual Binding binding() const = 0;
    // Reads the file's structure (not its media data). Throws C2paError when it is not a file
    // of this format, is damaged, or carries a store over kMaxFoundStore.
    virtual void scan(const InputFile& file) = 0;
    // The manifest store found by scan, if any.
    virtual const std::optional<Bytes>& store() const = 0;
    // The copy with a store of store_size bytes, any earlier store removed.
    virtual EmbedPlan plan(std::uint64_t store_size) const = 0;
};

// The largest manifest store a file may already carry. A larger one is refused by scan before
// it is read.
inline constexpr std::uint64_t kMaxFoundStore = 64ULL << 20;
// Throws C2paError for a store of `length` bytes over kMaxFoundStore.
void check_found_store_size(std::uint64_t length);
// The store of `length` bytes at `offset`, checked by check_found_store_size first.
Bytes read_found_store(const InputFile& file, std::uint64_t offset, std::uint64_t length);

// "image/jpeg", "image/png", "audio/mpeg", "audio/wav", "video/mp4", "audio/mp4"; nullptr otherwise.
std::unique_ptr<AssetFormat> asset_format_for(std::string_view media_type);

std::unique_ptr<AssetFormat> make_jpeg_format();
std::unique_ptr<AssetFormat> make_png_format();
std::unique_ptr<AssetFormat> make_wav_format();
std::unique_ptr<AssetFormat> make_mp3_format();
std::unique_ptr<AssetFormat> make_bmff_format();

// The source's bytes minus the removed ranges (sorted, disjoint), with `insert` placed at
// source offset insert_at (which lies outside every removed range).
std::vector<Piece> splice_pieces(std::uint64_t source_size,
                                 const std::vector<std::pair<std::uint64_t, std::uint64_t>>& removed,
                                 std::uint64_t insert_at, std::vector<Piece> insert);

// SHA-256 of a file with the given [start, start+length) ranges left out.
Bytes hash_file_excluding(const InputFile& file, std::vector<std::pair<std::uint64_t, std::uint64_t>> exclusions);

}  // namespace kestrin::c2pa
