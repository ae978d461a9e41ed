// Fixed-point bicubic resampling, with a vectorised path where the CPU has one.

#include "analysis/image/resize.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "base/app_error.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Compiles the AVX2 kernels in; whether they run is decided per pass from g_vector_kernels and the
// CPU.
#define KESTRIN_RESIZE_AVX2 1
#endif

namespace kestrin {

namespace {

// The cubic convolution kernel with a = -0.5, which is zero from distance 2 on. cubic(0) is 1,
// cubic(0.5) is 0.5625, cubic(1) is 0 and cubic(1.5) is -0.0625, so a point halfway between pixels
// gets weights that sum to 1.
double cubic(double x) {
    const double t = std::fabs(x);
    if (t < 1.0) return (1.5 * t - 2.5) * t * t + 1.0;
    if (t < 2.0) return -0.5 * (((t - 5.0) * t + 8.0) * t - 4.0);
    return 0.0;
}

// Flat form of one axis for the inner loops: weights as int32 (they fit: |w| <= 2^23).
struct Axis {
    // Output i reads count[i] inputs starting at first[i], with its weights at weights[offset[i]]
    // onwards. The first three arrays have one entry per output of the whole axis, not just of the
    // crop.
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> offset;
    std::vector<std::int32_t> weights;
};

Axis flatten(const std::vector<AxisWeights>& ws) {
    Axis a;
    a.first.reserve(ws.size());
    a.count.reserve(ws.size());
    a.offset.reserve(ws.size());
    for (const auto& w : ws) {
        a.first.push_back(w.first);
        a.count.push_back(static_cast<std::uint32_t>(w.weights.size()));
        // Taken before this output's weights are appended, so it marks where they begin.
        a.offset.push_back(static_cast<std::uint32_t>(a.weights.size()));
        for (auto v : w.weights) a.weights.push_back(static_cast<std::int32_t>(v));
    }
    return a;
}

// Expects a sum that already includes kRoundHalf. The first test catches negative sums, which the
// negative lobes of the kernel can produce, and the last line caps overshoot: a sum worth 300
// becomes 255.
inline std::uint8_t clip8(std::int32_t acc) {
    if (acc < (1 << kResizePrecisionBits)) return 0;
    const std::int32_t v = acc >> kResizePrecisionBits;
    return v > 254 ? 255 : static_cast<std::uint8_t>(v);
}

// Half of one output step. Starting the sums from it makes the right shift in clip8 round to
// nearest instead of down.
constexpr std::int32_t kRoundHalf = 1 << (kResizePrecisionBits - 1);

// Runs body(begin, end) over [0, n) on a few threads when the work is large enough.
template <typename F>
void parallel_rows(std::uint32_t n, std::uint64_t work, F&& body) {
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    // One thread per 2000000 units of work, plus one, limited by the cores, by 8 and by the rows:
    // work of 5000000 asks for 2 + 1 = 3. With n = 0 the result is 0 and the body gets an empty
    // range.
    unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>({hw, 8u, n, work / 2000000 + 1}));
    if (threads <= 1) {
        body(0u, n);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    // Rounded up so that the chunks cover all rows: 10 rows on 4 threads give 0-3, 3-6, 6-9 and
    // 9-10. With 9 rows on 8 threads the chunk is 2 and the last ranges are empty, so no thread is
    // started for them.
    const std::uint32_t chunk = (n + threads - 1) / threads;
    for (unsigned t = 1; t < threads; ++t) {
        const std::uint32_t b = std::min(n, t * chunk), e = std::min(n, b + chunk);
        // b and e are copied because they change with each turn, while body can be a reference
        // since the threads are joined before this function returns. The ranges do not overlap, so
        // bodies that write just their own rows need no lock.
        if (b < e) pool.emplace_back([&body, b, e] { body(b, e); });
    }
    // The calling thread does the first chunk itself, which is why the pool holds one thread
    // fewer.
    body(0u, std::min(n, chunk));
    for (auto& th : pool) th.join();
}

// Read once at the start of each pass. A change during a resize may switch kernels between the two
// passes, which is harmless because both kernels give the same bytes.
std::atomic<bool> g_vector_kernels{true};

// A region of the resized picture: output columns [col0, col0 + cols) and rows [row0, row0 + rows).
struct Region {
    std::uint32_t col0 = 0, cols = 0, row0 = 0, rows = 0;
};

// The horizontal pass reads input rows [in_row0, in_row0 + in_rows) of src (in_w wide) and writes
// the region's columns of each into dst (cols wide).
struct HorizontalJob {
    // The job borrows its pointers; the buffers and the Axis belong to resize_rgb_bicubic_crop and
    // outlive the pass.
    const std::uint8_t* src;
    std::uint32_t in_w;
    std::uint32_t in_row0, in_rows;
    std::uint8_t* dst;
    std::uint32_t col0, cols;
    const Axis* ax;
};

// y counts from in_row0 in the source but from 0 in dst, so the intermediate picture starts at the
// first input row that is needed.
void horizontal_rows_scalar(const HorizontalJob& j, std::uint32_t y0, std::uint32_t y1) {
    const Axis& ax = *j.ax;
    for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = j.src + static_cast<std::size_t>(j.in_row0 + y) * j.in_w * 3;
        std::uint8_t* out = j.dst + static_cast<std::size_t>(y) * j.cols * 3;
        for (std::uint32_t i = 0; i < j.cols; ++i) {
            // The axis is indexed by the column in the full result, and the output by the column
            // in the crop.
            const std::uint32_t x = j.col0 + i;
            const std::int32_t* k = ax.weights.data() + ax.offset[x];
            const std::uint8_t* p = row + static_cast<std::size_t>(ax.first[x]) * 3;
            // The sums fit 32 bits with room for negative lobes. Halfway between pixels the
            // weights' magnitudes add up to 1.25, so the largest sum is about 255 * 1.25 * 2^22,
            // or 1.34e9, below 2^31.
            std::int32_t r = kRoundHalf, g = r, b = r;
            const std::uint32_t n = ax.count[x];
            for (std::uint32_t t = 0; t < n; ++t, p += 3) {
                r += p[0] * k[t];
                g += p[1] * k[t];
                b += p[2] * k[t];
            }
            // An output without taps is written as 0.
            out[3 * i] = n ? clip8(r) : 0;
            out[3 * i + 1] = n ? clip8(g) : 0;
            out[3 * i + 2] = n ? clip8(b) : 0;
        }
    }
}

// The vertical pass reads the horizontal result (cols wide, its row 0 being input row in_row0)
// and writes the region's rows.
struct VerticalJob {
    const std::uint8_t* src;
    // Taken off the axis's absolute input rows, because src holds only the rows that the
    // horizontal pass produced.
    std::uint32_t in_row0;
    std::uint32_t cols;
    std::uint8_t* dst;
    std::uint32_t row0;
    const Axis* ax;
};

// Adds whole source rows, scaled by one weight each, into a row of sums. Memory is thus read in
// order instead of jumping down a column for each sample. Each call has its own sums, so threads
// do not share them.
void vertical_rows_scalar(const VerticalJob& j, std::uint32_t y0, std::uint32_t y1) {
    const Axis& ax = *j.ax;
    const std::size_t row_len = static_cast<std::size_t>(j.cols) * 3;
    std::vector<std::int32_t> acc(row_len);
    for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint32_t oy = j.row0 + y;
        std::fill(acc.begin(), acc.end(), kRoundHalf);
        const std::int32_t* k = ax.weights.data() + ax.offset[oy];
        const std::uint32_t n = ax.count[oy];
        for (std::uint32_t t = 0; t < n; ++t) {
            // With in_row0 100, first 103 and t 1, this is row 4 of the intermediate picture.
            const std::uint8_t* row = j.src + static_cast<std::size_t>(ax.first[oy] + t - j.in_row0) * row_len;
            const std::int32_t kw = k[t];
            std::int32_t* a = acc.data();
            for (std::size_t i = 0; i < row_len; ++i) a[i] += row[i] * kw;
        }
        std::uint8_t* out = j.dst + static_cast<std::size_t>(y) * row_len;
        for (std::size_t i = 0; i < row_len; ++i) out[i] = n ? clip8(acc[i]) : 0;
    }
}

#ifdef KESTRIN_RESIZE_AVX2

bool have_avx2() {
    // The CPU is asked once; later calls reuse the answer, and the first call may come from any
    // thread.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// The weights of the horizontal axis split for 16-bit multiplies: w = hi * 2048 + lo with
// 0 <= lo < 2048, both fitting 16 bits since |w| <= 2^23. Each output's taps are padded with
// zero weights to a multiple of 16. Sums of products stay exact in 32 bits, and
// 2048 * sum(p * hi) + sum(p * lo) is sum(p * w).
struct SplitAxis {
    // Unlike Axis, these arrays are indexed from the crop's first column, so entry i belongs to
    // output column col0 + i.
    std::vector<std::int16_t> hi, lo;
    std::vector<std::uint32_t> offset;  // per output, into hi and lo
    std::vector<std::uint32_t> blocks;  // per output, taps / 16
    std::uint32_t max_reach = 0;        // first + padded taps, the furthest input read
};

// hi keeps the weight without its low 11 bits: with |w| up to 2^23 it stays within -4096 to 4096.
constexpr int kSplitShift = 11;

SplitAxis split_axis(const Axis& ax, std::uint32_t col0, std::uint32_t cols) {
    SplitAxis s;
    for (std::uint32_t i = 0; i < cols; ++i) {
        const std::uint32_t x = col0 + i, n = ax.count[x];
        // 4 taps become 16 in one block, 17 become 32 in two, and 0 taps give no block at all.
        const std::uint32_t padded = (n + 15) / 16 * 16;
        s.offset.push_back(static_cast<std::uint32_t>(s.hi.size()));
        s.blocks.push_back(padded / 16);
        for (std::uint32_t t = 0; t < padded; ++t) {
            const std::int32_t w = t < n ? ax.weights[ax.offset[x] + t] : 0;
            // The right shift rounds down, which keeps lo non-negative for negative weights too:
            // -5 splits into hi = -1 and lo = 2043, and -2048 + 2043 = -5.
            s.hi.push_back(static_cast<std::int16_t>(w >> kSplitShift));
            s.lo.push_back(static_cast<std::int16_t>(w & ((1 << kSplitShift) - 1)));
        }
        // The padded taps may reach past the picture's last column. The row buffers are sized from
        // this value so that full 16-sample loads stay inside them.
        s.max_reach = std::max(s.max_reach, ax.first[x] + padded);
    }
    return s;
}

// 16 RGB pixels (48 bytes) into 16 red, green and blue 16-bit samples.
__attribute__((target("avx2"))) inline void deinterleave16(const std::uint8_t* p, std::int16_t* r, std::int16_t* g,
                                                           std::int16_t* b) {
    // Reads exactly 48 bytes, so the caller must have 16 whole pixels left in the row.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    // Byte k of channel ch sits at 3k + ch of the 48: in a for 3k + ch < 16, in c below 32, else in e.
    const __m128i r_a = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i r_c = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i r_e = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i g_a = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g_c = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i g_e = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i b_a = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b_c = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i b_e = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    // A mask index of -1 yields a zero byte, so each result byte comes from one of the three
    // registers and the ORs merge them. Green sample 5 sits at 3 * 5 + 1 = 16, which is byte 0 of
    // c.
    const __m128i rr = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, r_a), _mm_shuffle_epi8(c, r_c)),
                                    _mm_shuffle_epi8(e, r_e));
    const __m128i gg = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, g_a), _mm_shuffle_epi8(c, g_c)),
                                    _mm_shuffle_epi8(e, g_e));
    const __m128i bb = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, b_a), _mm_shuffle_epi8(c, b_c)),
                                    _mm_shuffle_epi8(e, b_e));
    // Samples are widened without sign, so 0 to 255 stay non-negative in the signed 16-bit
    // multiplies.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r), _mm256_cvtepu8_epi16(rr));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(g), _mm256_cvtepu8_epi16(gg));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b), _mm256_cvtepu8_epi16(bb));
}

__attribute__((target("avx2"))) void horizontal_rows_avx2(const HorizontalJob& j, const SplitAxis& s,
                                                          std::uint32_t y0, std::uint32_t y1) {
    // One row as three planes of 16-bit samples, zero past its end for the padded taps.
    const std::size_t plane = (std::max(j.in_w, s.max_reach) + 16) / 16 * 16;
    // Allocated once per call and reused for each row. Only the first in_w samples are
    // overwritten, so the zeros behind them last.
    std::vector<std::int16_t> planes(plane * 3, 0);
    std::int16_t* pr = planes.data();
    std::int16_t* pg = pr + plane;
    std::int16_t* pb = pg + plane;
    const Axis& ax = *j.ax;
    for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = j.src + static_cast<std::size_t>(j.in_row0 + y) * j.in_w * 3;
        std::uint32_t x = 0;
        for (; x + 16 <= j.in_w; x += 16) deinterleave16(row + 3 * x, pr + x, pg + x, pb + x);
        // The last in_w % 16 pixels go one at a time, because a full load would read beyond the
        // row and, on the last row, perhaps beyond the picture.
        for (; x < j.in_w; ++x) {
            pr[x] = row[3 * x];
            pg[x] = row[3 * x + 1];
            pb[x] = row[3 * x + 2];
        }
        std::uint8_t* out = j.dst + static_cast<std::size_t>(y) * j.cols * 3;
        for (std::uint32_t i = 0; i < j.cols; ++i) {
            // first comes from the whole axis and is indexed by the full column, while the split
            // weights use the crop's column i.
            const std::uint32_t first = ax.first[j.col0 + i];
            const std::int16_t* wh = s.hi.data() + s.offset[i];
            const std::int16_t* wl = s.lo.data() + s.offset[i];
            __m256i hr = _mm256_setzero_si256(), hg = hr, hb = hr, lr = hr, lg = hr, lb = hr;
            for (std::uint32_t blk = 0; blk < s.blocks[i]; ++blk) {
                const std::size_t t = static_cast<std::size_t>(blk) * 16;
                const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wh + t));
                const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wl + t));
                const __m256i vr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pr + first + t));
                const __m256i vg = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pg + first + t));
                const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + first + t));
                // madd multiplies 16 pairs and adds neighbours into eight 32-bit sums. Those pairs
                // belong to the same channel, since the planes are separate, so the order of
                // adding does not matter.
                hr = _mm256_add_epi32(hr, _mm256_madd_epi16(vr, h));
                lr = _mm256_add_epi32(lr, _mm256_madd_epi16(vr, l));
                hg = _mm256_add_epi32(hg, _mm256_madd_epi16(vg, h));
                lg = _mm256_add_epi32(lg, _mm256_madd_epi16(vg, l));
                hb = _mm256_add_epi32(hb, _mm256_madd_epi16(vb, h));
                lb = _mm256_add_epi32(lb, _mm256_madd_epi16(vb, l));
            }
            // Puts the split weights together again. For a sample of 200 and the weight -5, hi
            // gives -200 * 2048 = -409600 and lo gives 200 * 2043 = 408600, which add up to -1000.
            const __m256i sr = _mm256_add_epi32(_mm256_slli_epi32(hr, kSplitShift), lr);
            const __m256i sg = _mm256_add_epi32(_mm256_slli_epi32(hg, kSplitShift), lg);
            const __m256i sb = _mm256_add_epi32(_mm256_slli_epi32(hb, kSplitShift), lb);
            // [r0123 g0123 b0123 b0123 | r4567 g4567 b4567 b4567], then the halves added.
            const __m256i t = _mm256_hadd_epi32(_mm256_hadd_epi32(sr, sg), _mm256_hadd_epi32(sb, sb));
            // Lanes 0, 1 and 2 now hold the red, green and blue totals; lane 3 repeats blue and is
            // not read.
            const __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
            const bool any = ax.count[j.col0 + i] != 0;
            // Rounding is added at the end here and at the start in the scalar pass. The sums are
            // exact integers, so the bytes are the same.
            out[3 * i] = any ? clip8(_mm_cvtsi128_si32(sum) + kRoundHalf) : 0;
            out[3 * i + 1] = any ? clip8(_mm_extract_epi32(sum, 1) + kRoundHalf) : 0;
            out[3 * i + 2] = any ? clip8(_mm_extract_epi32(sum, 2) + kRoundHalf) : 0;
        }
    }
}

// 32-bit accumulators per sample, 8 at a time: the products of 8-bit samples and weights of
// at most 2^23 are exact, and so are their sums, as in the scalar pass.
__attribute__((target("avx2"))) void vertical_rows_avx2(const VerticalJob& j, std::uint32_t y0, std::uint32_t y1) {
    const Axis& ax = *j.ax;
    const std::size_t row_len = static_cast<std::size_t>(j.cols) * 3;
    const __m256i half = _mm256_set1_epi32(kRoundHalf);
    for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint32_t oy = j.row0 + y;
        const std::int32_t* k = ax.weights.data() + ax.offset[oy];
        const std::uint32_t n = ax.count[oy];
        const std::uint8_t* base = j.src + static_cast<std::size_t>(ax.first[oy] - j.in_row0) * row_len;
        std::uint8_t* out = j.dst + static_cast<std::size_t>(y) * row_len;
        std::size_t i = 0;
        // Works on 32 neighbouring samples at once, whatever their channel, since the vertical
        // weights are the same for all. Outputs without taps skip this loop and get their zeros
        // from the one below.
        for (; n != 0 && i + 32 <= row_len; i += 32) {
            __m256i a0 = half, a1 = half, a2 = half, a3 = half;
            const std::uint8_t* p = base + i;
            // Each tap moves p down one row at the same 32 samples. The loop condition keeps the
            // load inside the row, so the last row is not overrun.
            for (std::uint32_t t = 0; t < n; ++t, p += row_len) {
                const __m256i w = _mm256_set1_epi32(k[t]);
                const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
                const __m128i lo = _mm256_castsi256_si128(px), hi = _mm256_extracti128_si256(px, 1);
                a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(lo), w));
                // The widening takes the low 8 bytes of its input, so the upper 8 are shifted down
                // first.
                a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8)), w));
                a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(hi), w));
                a3 = _mm256_add_epi32(a3, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8)), w));
            }
            // clip8 on each lane: below 2^22 is 0, above 255 * 2^22 + (2^22 - 1) is 255.
            const __m256i v0 = _mm256_srai_epi32(_mm256_max_epi32(a0, _mm256_setzero_si256()), kResizePrecisionBits);
            const __m256i v1 = _mm256_srai_epi32(_mm256_max_epi32(a1, _mm256_setzero_si256()), kResizePrecisionBits);
            const __m256i v2 = _mm256_srai_epi32(_mm256_max_epi32(a2, _mm256_setzero_si256()), kResizePrecisionBits);
            const __m256i v3 = _mm256_srai_epi32(_mm256_max_epi32(a3, _mm256_setzero_si256()), kResizePrecisionBits);
            // Signed saturation to 16 then unsigned to 8 bits clamps to 0..255; packs work per
            // 128-bit lane, so the order is restored with a permute.
            const __m256i w01 = _mm256_packs_epi32(v0, v1), w23 = _mm256_packs_epi32(v2, v3);
            // Per lane, the packs leave the 4-byte groups as the low halves of v0, v1, v2, v3 and
            // then their high halves. Taking groups 0, 4, 1, 5 and so on puts each low half next
            // to its high half.
            const __m256i b = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w01, w23),
                                                          _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), b);
        }
        // Finishes the up to 31 samples that do not fill a vector, or the whole row when there are
        // no taps.
        for (; i < row_len; ++i) {
            std::int32_t acc = kRoundHalf;
            for (std::uint32_t t = 0; t < n; ++t) acc += base[static_cast<std::size_t>(t) * row_len + i] * k[t];
            out[i] = n ? clip8(acc) : 0;
        }
    }
}

#endif  // KESTRIN_RESIZE_AVX2

void horizontal_pass(const HorizontalJob& j) {
    // Work is counted in taps per row times rows, which parallel_rows uses to decide how many
    // threads pay off.
    std::uint64_t taps = 0;
    for (std::uint32_t i = 0; i < j.cols; ++i) taps += j.ax->count[j.col0 + i];
    const std::uint64_t work = static_cast<std::uint64_t>(j.in_rows) * taps;
#ifdef KESTRIN_RESIZE_AVX2
    if (g_vector_kernels.load() && have_avx2()) {
        // Built once before the threads start, and only read by them.
        const SplitAxis s = split_axis(*j.ax, j.col0, j.cols);
        parallel_rows(j.in_rows, work, [&](std::uint32_t y0, std::uint32_t y1) { horizontal_rows_avx2(j, s, y0, y1); });
        return;
    }
#endif
    parallel_rows(j.in_rows, work, [&](std::uint32_t y0, std::uint32_t y1) { horizontal_rows_scalar(j, y0, y1); });
}

// Splits the output rows among threads. They all read the finished intermediate picture, so the
// horizontal pass must be complete before this starts.
void vertical_pass(const VerticalJob& j, std::uint32_t rows) {
    std::uint64_t taps = 0;
    for (std::uint32_t y = 0; y < rows; ++y) taps += j.ax->count[j.row0 + y];
    const std::uint64_t work = static_cast<std::uint64_t>(j.cols) * 3 * taps;
#ifdef KESTRIN_RESIZE_AVX2
    if (g_vector_kernels.load() && have_avx2()) {
        parallel_rows(rows, work, [&](std::uint32_t y0, std::uint32_t y1) { vertical_rows_avx2(j, y0, y1); });
        return;
    }
#endif
    parallel_rows(rows, work, [&](std::uint32_t y0, std::uint32_t y1) { vertical_rows_scalar(j, y0, y1); });
}

}  // namespace

std::vector<AxisWeights> bicubic_weights(std::uint32_t n_in, std::uint32_t n_out) {
    std::vector<AxisWeights> out;
    if (n_out == 0) return out;
    out.reserve(n_out);
    const double scale = static_cast<double>(n_in) / static_cast<double>(n_out);
    // When shrinking, the kernel is stretched by the scale so that all covered inputs contribute;
    // when enlarging it keeps its width of 2 on each side.
    const double filter_scale = std::max(scale, 1.0);
    const double support = filter_scale * 2.0;
    std::vector<double> k;
    for (std::uint32_t i = 0; i < n_out; ++i) {
        const double centre = (i + 0.5) * scale;
        // The range is cut to the picture, so positions near an edge have fewer taps instead of
        // repeating edge pixels.
        double first_d = std::trunc(centre - support + 0.5);
        if (first_d < 0) first_d = 0;
        double end_d = std::trunc(centre + support + 0.5);
        if (end_d > n_in) end_d = n_in;
        AxisWeights aw;
        aw.first = static_cast<std::uint32_t>(first_d);
        const auto end = static_cast<std::int64_t>(end_d);
        const std::int64_t count = end - static_cast<std::int64_t>(aw.first);
        k.clear();
        double sum = 0.0;
        for (std::int64_t j = 0; j < count; ++j) {
            // The distance from the output's centre to the centre of the input pixel, hence the
            // 0.5, in units of the stretched kernel.
            const double w = cubic((static_cast<double>(j + aw.first) - centre + 0.5) / filter_scale);
            k.push_back(w);
            sum += w;
        }
        // Makes the weights sum to 1, including where the edge cut some off, so a flat area keeps
        // its value.
        if (sum != 0.0)
            for (auto& w : k) w /= sum;
        aw.weights.reserve(k.size());
        for (double v : k) {
            // Scales by 2^22 and rounds half away from zero: 0.5625 becomes 2359296 and -0.0625
            // becomes -262144.
            const double f = v * 4194304.0;
            aw.weights.push_back(static_cast<std::int64_t>(v >= 0 ? std::trunc(f + 0.5) : std::trunc(f - 0.5)));
        }
        out.push_back(std::move(aw));
    }
    return out;
}

RgbImage resize_rgb_bicubic(const RgbImage& src, std::uint32_t width, std::uint32_t height) {
    return resize_rgb_bicubic_crop(src, width, height, 0, 0, width, height);
}

RgbImage resize_rgb_bicubic_crop(const RgbImage& src, std::uint32_t width, std::uint32_t height, std::uint32_t left,
                                 std::uint32_t top, std::uint32_t crop_width, std::uint32_t crop_height) {
    if (src.width == 0 || src.height == 0 || width == 0 || height == 0)
        throw AppError::internal("image resize: zero-sized picture");
    // The kernels read rows by width and height without further checks, so a shorter buffer would
    // be read past its end.
    if (src.pixels.size() != static_cast<std::size_t>(src.width) * src.height * 3)
        throw AppError::internal("image resize: picture buffer does not match its size");
    // The limit is judged on the whole resized picture even for a small crop. From 1920 x 1080 to
    // 782 x 440, that is 2533680 bytes between the passes plus 1032240 for the result.
    const std::uint64_t mid = static_cast<std::uint64_t>(width) * src.height * 3;
    const std::uint64_t result = static_cast<std::uint64_t>(width) * height * 3;
    if (mid > kImageDecodeBudget || result > kImageDecodeBudget || mid + result > kImageDecodeBudget)
        throw AppError::internal("image resize: a result of " + std::to_string(width) + "x" + std::to_string(height) +
                                 " exceeds the memory limit");
    if (crop_width == 0 || crop_height == 0 || left > width - crop_width || top > height - crop_height)
        throw AppError::internal("image resize: the crop lies outside the result");

    // Weights are computed for the full result and the crop merely selects positions from them,
    // which is what makes a crop equal to the same area of the whole resize.
    const Axis hx = flatten(bicubic_weights(src.width, width));
    const Axis vy = flatten(bicubic_weights(src.height, height));
    // Only the input rows that the crop's output rows read are resized across.
    std::uint32_t in_first = src.height, in_end = 0;
    // Shrinking 1080 rows to 440 with top 28 and 384 crop rows, the first output row starts
    // reading at input row 65 and the last one stops before 1015, so 950 rows are resized across
    // instead of 1080.
    for (std::uint32_t y = top; y < top + crop_height; ++y) {
        if (vy.count[y] == 0) continue;
        in_first = std::min(in_first, vy.first[y]);
        in_end = std::max(in_end, vy.first[y] + vy.count[y]);
    }
    // If no output row has taps, in_first is still src.height; both are reset so that the row
    // count is 0 instead of wrapping.
    if (in_first > in_end) in_first = in_end = 0;
    const std::uint32_t in_rows = in_end - in_first;

    // Holds the crop's columns for the needed input rows, and is the source of the vertical pass.
    std::vector<std::uint8_t> tmp(static_cast<std::size_t>(crop_width) * in_rows * 3);
    if (in_rows > 0)
        horizontal_pass({src.pixels.data(), src.width, in_first, in_rows, tmp.data(), left, crop_width, &hx});
    RgbImage out;
    out.width = crop_width;
    out.height = crop_height;
    out.pixels.resize(static_cast<std::size_t>(crop_width) * crop_height * 3);
    // in_first tells the pass which input row is row 0 of tmp; it must be the value that the
    // horizontal pass was given.
    vertical_pass({tmp.data(), in_first, crop_width, out.pixels.data(), top, &vy}, crop_height);
    return out;
}

// Applies to the whole process. With false, both passes use the scalar kernels; with true, AVX2 is
// used where the CPU has it.
void set_resize_vector_kernels(bool enabled) { g_vector_kernels.store(enabled); }

}  // namespace kestrin
