#pragma once
// The box hash of ISO BMFF files (MP4, M4A): every top-level box that is not excluded, in file
// order, as its 64-bit big-endian file offset followed by its bytes.

#include <string>
#include <vector>

#include "platform/c2pa/asset_io.hpp"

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

// The box hash of a whole file with the standard exclusions, or with the given top-level ones.
Bytes bmff_hash_file(const InputFile& file);
Bytes bmff_hash_file(const InputFile& file, const std::vector<BmffExclusion>& exclusions);

}  // namespace kestrin::c2pa
