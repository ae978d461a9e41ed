// Image decoding by format, within the pixel budget, for analysis and previews.

#include "analysis/image/decode.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>

#include "analysis/image/decoders.hpp"
#include "base/app_error.hpp"
#include "platform/files.hpp"

namespace kestrin {

namespace {

// The mutex guards used, the bytes held by all leases together; freed is signalled when some are
// given back.
struct MemoryPool {
    std::mutex mutex;
    std::condition_variable freed;
    std::uint64_t used = 0;
};

MemoryPool& memory_pool() {
    static MemoryPool pool;
    return pool;
}

std::atomic<std::int64_t> g_wait_ms{std::chrono::milliseconds(kImageMemoryDefaultWait).count()};

}  // namespace

std::chrono::milliseconds image_memory_wait_limit() { return std::chrono::milliseconds(g_wait_ms.load()); }
// A new limit applies to waits that start later; a running wait_for has already taken the old one.
void set_image_memory_wait_limit(std::chrono::milliseconds limit) { g_wait_ms.store(limit.count()); }

std::uint64_t image_memory_in_use() {
    MemoryPool& pool = memory_pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.used;
}

ImageMemoryLease::~ImageMemoryLease() { give_back(held_); }

// held_ and timed_out_ are also read without the mutex, so a lease must not be used by two threads
// at once.
bool ImageMemoryLease::take(std::uint64_t bytes) {
    if (timed_out_) return false;
    MemoryPool& pool = memory_pool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    if (held_ == 0) {
        // Everything in use belongs to other leases; a decode alone always goes ahead.
        const auto room = [&] {
            // used can exceed the pool, because later takes of a lease do not wait; min then makes
            // the room 0 instead of letting the subtraction wrap. With 500000000 in use, 36870912
            // bytes are left.
            return pool.used == 0 || bytes <= kImageMemoryPool - std::min(pool.used, kImageMemoryPool);
        };
        // The lock is released while waiting and held again on return, so the room found is still
        // there when used is raised below.
        if (!pool.freed.wait_for(lock, image_memory_wait_limit(), room)) {
            timed_out_ = true;
            return false;
        }
    }
    pool.used += bytes;
    held_ += bytes;
    return true;
}

void ImageMemoryLease::give_back(std::uint64_t bytes) {
    bytes = std::min(bytes, held_);
    if (bytes == 0) return;
    MemoryPool& pool = memory_pool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.used -= bytes;
        held_ -= bytes;
    }
    // All waiters are woken, since they want different amounts and the one picked by notify_one
    // might still not fit. The mutex is released first so that they can take it at once.
    pool.freed.notify_all();
}

namespace image_detail {

void fail(const std::string& message) { throw ImageDecodeError(message); }

Budget::~Budget() {
    // Returns what keep did not exempt. After a failed decode nothing was kept, so all that it
    // reserved goes back.
    if (lease_) lease_->give_back(leased_);
}

// Only the budget forgets these bytes; the lease goes on holding them until it gives them back.
// With 400 reserved, keep(300) leaves 100 for the destructor.
void Budget::keep(std::uint64_t bytes) { leased_ -= std::min(bytes, leased_); }

void Budget::take(std::uint64_t bytes) {
    if (lease_) {
        // The lease comes first: when its wait fails, neither counter has changed. The failure
        // leaves as a decode error, which rethrow_wait turns into the wait's own error.
        if (!lease_->take(bytes)) fail(kImageMemoryWaitText);
        leased_ += bytes;
    }
    used_ += bytes;
}

void Budget::check_dimensions(std::uint64_t width, std::uint64_t height) const {
    if (width == 0 || height == 0) fail("image has a zero width or height");
    if (limits_.max_width != 0 && width > limits_.max_width)
        fail("image width " + std::to_string(width) + " exceeds the limit of " + std::to_string(limits_.max_width));
    if (limits_.max_height != 0 && height > limits_.max_height)
        fail("image height " + std::to_string(height) + " exceeds the limit of " +
             std::to_string(limits_.max_height));
}

void Budget::reserve_pixels(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel) {
    check_dimensions(width, height);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Testing by division finds an overflow without causing one. height is not zero after
    // check_dimensions, and the second product is made only if the first fits; bytes_per_pixel
    // must not be zero.
    if (width > max / height || width * height > max / bytes_per_pixel)
        fail("image of " + std::to_string(width) + "x" + std::to_string(height) + " exceeds the memory limit");
    const std::uint64_t bytes = width * height * bytes_per_pixel;
    if (bytes > remaining())
        fail("image of " + std::to_string(width) + "x" + std::to_string(height) + " needs " + std::to_string(bytes) +
             " bytes, over the memory limit of " + std::to_string(limits_.max_bytes));
    take(bytes);
}

void Budget::reserve(std::uint64_t bytes) {
    if (bytes > remaining()) fail("decoding needs more than the memory limit of " + std::to_string(limits_.max_bytes) + " bytes");
    take(bytes);
}

RgbImage make_rgb(std::uint32_t width, std::uint32_t height) {
    RgbImage img;
    img.width = width;
    img.height = height;
    // Widening width first avoids a 32-bit product where size_t is wider. The bytes start at zero,
    // which decode_rle relies on for pixels it skips. Nothing is booked here, so the caller
    // reserves beforehand.
    img.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    return img;
}

std::uint8_t scale_float(float v) {
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v >= 1.0f) return 255;
    // 0.5 gives 127.5, which lround takes to 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace image_detail

using namespace image_detail;

ImageFormat sniff_image_format(std::span<const std::uint8_t> b) {
    auto starts = [&](std::initializer_list<int> magic, std::size_t at = 0) {
        if (b.size() < at + magic.size()) return false;
        std::size_t i = at;
        for (int m : magic)
            if (b[i++] != static_cast<std::uint8_t>(m)) return false;
        return true;
    };
    if (starts({0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::Png;
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) return ImageFormat::Gif;
    // RIFF holds other kinds of file too, so the type at byte 8 has to match as well; bytes 4 to 7
    // are a length.
    if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) return ImageFormat::Webp;
    if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A}) || starts({'I', 'I', 0x2B, 0x00}) ||
        starts({'M', 'M', 0x00, 0x2B}))
        return ImageFormat::Tiff;
    if (starts({0x76, 0x2F, 0x31, 0x01})) return ImageFormat::OpenExr;
    if (starts({'B', 'M'}) && b.size() >= 26) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

namespace {

RgbImage decode_any(std::span<const std::uint8_t> bytes, Budget& budget) {
    switch (sniff_image_format(bytes)) {
        case ImageFormat::Jpeg: return decode_jpeg(bytes, budget, false);
        case ImageFormat::Png: return decode_png(bytes, budget);
        case ImageFormat::Gif: return decode_gif(bytes, budget);
        case ImageFormat::Webp: return decode_webp(bytes, budget);
        case ImageFormat::Tiff: return decode_tiff(bytes, budget);
        case ImageFormat::Bmp: return decode_bmp(bytes, budget);
        case ImageFormat::OpenExr: return decode_exr(bytes, budget);
        case ImageFormat::Unknown: break;
    }
    fail("the image format could not be determined");
}

// A decode failure that came from the lease's wait is the wait's own error.
void rethrow_wait(const ImageMemoryLease* lease) {
    if (lease && lease->timed_out()) throw AppError::analysis_failed(kImageMemoryWaitText);
}

}  // namespace

RgbImage decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, ImageMemoryLease* lease) {
    Budget budget(limits, lease);
    try {
        RgbImage out = decode_any(bytes, budget);
        // Must come after the decode has succeeded: the picture stays counted in the lease while
        // the budget's destructor returns the rest.
        budget.keep(out.pixels.size());
        return out;
    } catch (const ImageDecodeError&) {
        rethrow_wait(lease);
        throw;
    }
}

std::optional<RgbImage> decode_jpeg_rgb(std::span<const std::uint8_t> bytes, ImageMemoryLease* lease) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    Budget budget{DecodeLimits{}, lease};
    try {
        RgbImage out = decode_jpeg(bytes, budget, true);
        budget.keep(out.pixels.size());
        return out;
    } catch (const ImageDecodeError&) {
        // A timeout has to leave as an exception: with nullopt, decode_rgb_image would go on to
        // the general decoder.
        rethrow_wait(lease);
        return std::nullopt;
    }
}

ReducedImage decode_image_for_target(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                     const TargetSize& target) {
    if (sniff_image_format(bytes) != ImageFormat::Jpeg) {
        ReducedImage r;
        r.picture = decode_image(bytes, limits);
        r.stored_width = r.picture.width;
        r.stored_height = r.picture.height;
        return r;
    }
    Budget budget(limits);
    JpegReduction reduction{&target};
    ReducedImage r;
    r.picture = decode_jpeg(bytes, budget, false, &reduction);
    // decode_jpeg fills in the stored size, which differs from the picture's when it decodes at a
    // smaller scale.
    r.stored_width = reduction.stored_width;
    r.stored_height = reduction.stored_height;
    return r;
}

std::vector<std::uint8_t> read_image_file(const std::filesystem::path& path) {
    // Non-blocking open so a FIFO cannot stall us; only regular files are read.
    const platform::OpenedFile f = platform::open_regular_nonblocking(path);
    if (f.error != 0) throw AppError::from_errno(f.error);
    const platform::FileStatus st = f.status();
    // Tested before the descriptor, so that a folder is reported as EISDIR and not as missing.
    if (st.directory) throw AppError::from_errno(EISDIR);
    if (!f.fd) throw AppError::file_not_found(path.string());
    std::vector<std::uint8_t> data;
    // Only a hint: the loop reads until a read returns 0 bytes, so a file that has grown is still
    // read to its end.
    data.reserve(static_cast<std::size_t>(st.size));
    std::uint8_t buf[1 << 16];
    for (;;) {
        std::size_t n = 0;
        if (const int err = platform::read_some(f.fd.get(), buf, sizeof buf, n)) throw AppError::from_errno(err);
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    return data;
}

RgbImage load_rgb_image(const std::filesystem::path& path, ImageMemoryLease* lease) {
    return decode_rgb_image(read_image_file(path), lease);
}

RgbImage decode_rgb_image(std::span<const std::uint8_t> bytes, ImageMemoryLease* lease) {
    // If this attempt fails, its budget has already returned its bytes, so a fresh lease is empty
    // again and the general decoder waits for room like a first decode.
    if (auto jpeg = decode_jpeg_rgb(bytes, lease)) return std::move(*jpeg);
    try {
        return decode_image(bytes, {}, lease);
    } catch (const ImageDecodeError& e) {
        throw AppError::internal(std::string("image decode: ") + e.what());
    }
}

}  // namespace kestrin
