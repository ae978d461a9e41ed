#include "analysis/image/resize.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

#include "lib/app_error.hpp"

namespace kestrin {

namespace {

double cubic(double x) {
    const double t = std::fabs(x);
    if (t < 1.0) return (1.5 * t - 2.5) * t * t + 1.0;
    if (t < 2.0) return -0.5 * (((t - 5.0) * t + 8.0) * t - 4.0);
    return 0.0;
}

// Flat form of one axis for the inner loops: weights as int32 (they fit: |w| <= 2^23).
struct Axis {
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
        a.offset.push_back(static_cast<std::uint32_t>(a.weights.size()));
        for (auto v : w.weights) a.weights.push_back(static_cast<std::int32_t>(v));
    }
    return a;
}

inline std::uint8_t clip8(std::int32_t acc) {
    if (acc < (1 << kResizePrecisionBits)) return 0;
    const std::int32_t v = acc >> kResizePrecisionBits;
    return v > 254 ? 255 : static_cast<std::uint8_t>(v);
}

// Runs body(begin, end) over [0, n) on a few threads when the work is large enough.
template <typename F>
void parallel_rows(std::uint32_t n, std::uint64_t work, F&& body) {
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>({hw, 8u, n, work / 2000000 + 1}));
    if (threads <= 1) {
        body(0u, n);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    const std::uint32_t chunk = (n + threads - 1) / threads;
    for (unsigned t = 1; t < threads; ++t) {
        const std::uint32_t b = std::min(n, t * chunk), e = std::min(n, b + chunk);
        if (b < e) pool.emplace_back([&body, b, e] { body(b, e); });
    }
    body(0u, std::min(n, chunk));
    for (auto& th : pool) th.join();
}

// src: in_w x h, dst: out_w x h.
void horizontal_pass(const std::uint8_t* src, std::uint32_t in_w, std::uint32_t h, std::uint8_t* dst, std::uint32_t out_w,
                     const Axis& ax) {
    const std::uint64_t work = static_cast<std::uint64_t>(h) * ax.weights.size();
    parallel_rows(h, work, [&](std::uint32_t y0, std::uint32_t y1) {
        for (std::uint32_t y = y0; y < y1; ++y) {
            const std::uint8_t* row = src + static_cast<std::size_t>(y) * in_w * 3;
            std::uint8_t* out = dst + static_cast<std::size_t>(y) * out_w * 3;
            for (std::uint32_t x = 0; x < out_w; ++x) {
                const std::int32_t* k = ax.weights.data() + ax.offset[x];
                const std::uint8_t* p = row + static_cast<std::size_t>(ax.first[x]) * 3;
                std::int32_t r = 1 << (kResizePrecisionBits - 1), g = r, b = r;
                const std::uint32_t n = ax.count[x];
                for (std::uint32_t j = 0; j < n; ++j, p += 3) {
                    r += p[0] * k[j];
                    g += p[1] * k[j];
                    b += p[2] * k[j];
                }
                out[3 * x] = n ? clip8(r) : 0;
                out[3 * x + 1] = n ? clip8(g) : 0;
                out[3 * x + 2] = n ? clip8(b) : 0;
            }
        }
    });
}

// src: w x in_h, dst: w x out_h. Whole rows at a time, so the inner loop runs along a row.
void vertical_pass(const std::uint8_t* src, std::uint32_t w, std::uint8_t* dst, std::uint32_t out_h, const Axis& ax) {
    const std::size_t row_len = static_cast<std::size_t>(w) * 3;
    const std::uint64_t work = static_cast<std::uint64_t>(row_len) * ax.weights.size();
    parallel_rows(out_h, work, [&](std::uint32_t y0, std::uint32_t y1) {
        std::vector<std::int32_t> acc(row_len);
        for (std::uint32_t y = y0; y < y1; ++y) {
            std::fill(acc.begin(), acc.end(), 1 << (kResizePrecisionBits - 1));
            const std::int32_t* k = ax.weights.data() + ax.offset[y];
            const std::uint32_t n = ax.count[y];
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint8_t* row = src + static_cast<std::size_t>(ax.first[y] + j) * row_len;
                const std::int32_t kw = k[j];
                std::int32_t* a = acc.data();
                for (std::size_t i = 0; i < row_len; ++i) a[i] += row[i] * kw;
            }
            std::uint8_t* out = dst + static_cast<std::size_t>(y) * row_len;
            for (std::size_t i = 0; i < row_len; ++i) out[i] = n ? clip8(acc[i]) : 0;
        }
    });
}

}  // namespace

std::vector<AxisWeights> bicubic_weights(std::uint32_t n_in, std::uint32_t n_out) {
    std::vector<AxisWeights> out;
    if (n_out == 0) return out;
    out.reserve(n_out);
    const double scale = static_cast<double>(n_in) / static_cast<double>(n_out);
    const double filter_scale = std::max(scale, 1.0);
    const double support = filter_scale * 2.0;
    std::vector<double> k;
    for (std::uint32_t i = 0; i < n_out; ++i) {
        const double centre = (i + 0.5) * scale;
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
            const double w = cubic((static_cast<double>(j + aw.first) - centre + 0.5) / filter_scale);
            k.push_back(w);
            sum += w;
        }
        if (sum != 0.0)
            for (auto& w : k) w /= sum;
        aw.weights.reserve(k.size());
        for (double v : k) {
            const double f = v * 4194304.0;
            aw.weights.push_back(static_cast<std::int64_t>(v >= 0 ? std::trunc(f + 0.5) : std::trunc(f - 0.5)));
        }
        out.push_back(std::move(aw));
    }
    return out;
}

RgbImage resize_rgb_bicubic(const RgbImage& src, std::uint32_t width, std::uint32_t height) {
    if (src.width == 0 || src.height == 0 || width == 0 || height == 0)
        throw AppError::internal("image resize: zero-sized picture");
    if (src.pixels.size() != static_cast<std::size_t>(src.width) * src.height * 3)
        throw AppError::internal("image resize: picture buffer does not match its size");
    const std::uint64_t mid = static_cast<std::uint64_t>(width) * src.height * 3;
    const std::uint64_t result = static_cast<std::uint64_t>(width) * height * 3;
    if (mid > kImageDecodeBudget || result > kImageDecodeBudget || mid + result > kImageDecodeBudget)
        throw AppError::internal("image resize: a result of " + std::to_string(width) + "x" + std::to_string(height) +
                                 " exceeds the memory limit");

    const Axis hx = flatten(bicubic_weights(src.width, width));
    const Axis vy = flatten(bicubic_weights(src.height, height));
    std::vector<std::uint8_t> tmp(static_cast<std::size_t>(mid));
    horizontal_pass(src.pixels.data(), src.width, src.height, tmp.data(), width, hx);
    RgbImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(result));
    vertical_pass(tmp.data(), width, out.pixels.data(), height, vy);
    return out;
}

}  // namespace kestrin
