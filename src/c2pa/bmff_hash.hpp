#pragma once
// The box hash of ISO BMFF files (MP4, M4A): every top-level box that is not excluded, in file
// order, as its 64-bit big-endian file offset followed by its bytes.

#include <string>
#include <vector>

#include "c2pa/asset_io.hpp"
#include "c2pa/error.hpp"

namespace kestrin::c2pa {

// UUID of the box that carries a manifest store.
extern const char kC2paBoxUuid[16];

struct BmffExclusion {
    std::string xpath;  // "/uuid", "/ftyp", ...
    Bytes uuid;         // for "/uuid": the 16 bytes at offset 8 that a box must hold
};
// The exclusions the copy is hashed with.
std::vector<BmffExclusion> bmff_standard_exclusions();

// Feeds the offset marker of a hashed box.
class BmffHasher {
public:
    explicit BmffHasher(Sha256& h) : h_(h) {}
    void box_start(std::uint64_t offset);

private:
    Sha256& h_;
};

// The header of a box at pos within [pos, end); a size of 0 runs to end. Throws C2paError when
// the header is cut short or the size does not fit.
struct BmffBox {
    std::uint64_t offset = 0, size = 0;
    std::size_t header = 8;
    std::string type;
};
BmffBox read_bmff_box(const InputFile& f, std::uint64_t pos, std::uint64_t end);

// The box hash of a whole file with the standard exclusions, or with the given top-level ones.
Bytes bmff_hash_file(const InputFile& file);
Bytes bmff_hash_file(const InputFile& file, const std::vector<BmffExclusion>& exclusions);

}  // namespace kestrin::c2pa
