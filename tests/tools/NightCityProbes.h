// Probes of the shown scene's picture placed with the scene's own matrices: world points projected
// to pixels, pixel rays cast against the generated city so that a probe knows whether buildings
// stand in front of it, and small pixel statistics.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Scene.h"
#include "tests/tools/NightCitySupport.h"

namespace nightcity {

using P3 = std::array<float, 3>;

inline float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    const int exponent = (h >> 10) & 0x1F;
    const std::uint32_t mantissa = h & 0x3FFu;
    float magnitude;
    if (exponent == 0) magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31) magnitude = mantissa ? NAN : INFINITY;
    else magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), exponent - 25);
    std::uint32_t bits;
    std::memcpy(&bits, &magnitude, 4);
    bits |= sign;
    std::memcpy(&magnitude, &bits, 4);
    return magnitude;
}

// The triangles of a bundle mesh whose vertices start with a half-float position, in world units
// (the scene draws them at scale 100), optionally turned half a circle about z.
inline std::vector<std::array<P3, 3>> meshTriangles(const std::string& name, std::size_t stride, bool turned = false) {
    const auto vertices = readAll(kBundle / "veltora/models" / (name + "-strides.bin"));
    const auto indices = readAll(kBundle / "veltora/models" / (name + "-indices.bin"));
    auto vertex = [&](std::size_t i) {
        P3 p{};
        for (int k = 0; k < 3; ++k) {
            const std::size_t at = i * stride + static_cast<std::size_t>(k) * 2;
            p[static_cast<std::size_t>(k)] = halfToFloat(static_cast<std::uint16_t>(vertices[at] | (vertices[at + 1] << 8))) * 100.0f;
        }
        if (turned) p = {-p[0], -p[1], p[2]};
        return p;
    };
    std::vector<std::array<P3, 3>> out;
    for (std::size_t i = 0; i + 5 < indices.size(); i += 6) {
        std::array<P3, 3> t;
        for (std::size_t k = 0; k < 3; ++k) t[k] = vertex(indices[i + 2 * k] | (indices[i + 2 * k + 1] << 8));
        out.push_back(t);
    }
    return out;
}

inline P3 sub(P3 a, P3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline P3 crossP(P3 a, P3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
inline float dotP(P3 a, P3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Everything that writes depth and can stand between the camera and the sky: the city blocks and
// both copies of the distant ring.
class Occluders {
public:
    Occluders() {
        triangles_ = meshTriangles("building-1", 16);
        nearCount_ = triangles_.size();
        for (bool turned : {false, true}) {
            auto ring = meshTriangles("buildings-distant", 8, turned);
            triangles_.insert(triangles_.end(), ring.begin(), ring.end());
        }
        // Bounds of runs of consecutive triangles (a block's walls and roof come together), so that
        // a ray skips most of the city at the cost of one box test.
        for (std::size_t i = 0; i < triangles_.size(); i += kRun) {
            Bounds b{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
            for (std::size_t j = i; j < std::min(i + kRun, triangles_.size()); ++j)
                for (const P3& v : triangles_[j])
                    for (std::size_t k = 0; k < 3; ++k) {
                        b.lo[k] = std::min(b.lo[k], v[k]);
                        b.hi[k] = std::max(b.hi[k], v[k]);
                    }
            bounds_.push_back(b);
        }
    }
    bool empty() const { return triangles_.empty() || nearCount_ == triangles_.size(); }

    struct Hit {
        float along;   // in units of the direction's length
        bool distant;  // one of the distant ring's blocks
    };
    // The first triangle met from `from` along `dir` (not normalised) before `from` + dir * limit.
    std::optional<Hit> first(P3 from, P3 dir, float limit = 1e9f) const {
        std::optional<Hit> best;
        for (std::size_t i = 0; i < triangles_.size(); ++i) {
            if (i % kRun == 0 && !bounds_[i / kRun].crossed(from, dir, best ? best->along : limit)) {
                i += kRun - 1;
                continue;
            }
            const auto& t = triangles_[i];
            const P3 e1 = sub(t[1], t[0]), e2 = sub(t[2], t[0]);
            const P3 p = crossP(dir, e2);
            const float det = dotP(e1, p);
            if (std::fabs(det) < 1e-9f) continue;
            const float inv = 1.0f / det;
            const P3 s = sub(from, t[0]);
            const float u = dotP(s, p) * inv;
            if (u < 0 || u > 1) continue;
            const P3 q = crossP(s, e1);
            const float v = dotP(dir, q) * inv;
            if (v < 0 || u + v > 1) continue;
            const float along = dotP(e2, q) * inv;
            if (along > 1e-4f && along < limit && (!best || along < best->along)) best = Hit{along, i >= nearCount_};
        }
        return best;
    }
    bool blocked(P3 from, P3 dir, float limit = 1.0f) const { return first(from, dir, limit).has_value(); }

private:
    static constexpr std::size_t kRun = 10;
    struct Bounds {
        P3 lo, hi;
        // Whether the segment from `from` along `dir` up to `limit` passes through the box.
        bool crossed(P3 from, P3 dir, float limit) const {
            float t0 = 0, t1 = limit;
            for (std::size_t k = 0; k < 3; ++k) {
                if (std::fabs(dir[k]) < 1e-12f) {
                    if (from[k] < lo[k] || from[k] > hi[k]) return false;
                    continue;
                }
                float a = (lo[k] - from[k]) / dir[k], b = (hi[k] - from[k]) / dir[k];
                if (a > b) std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
                if (t0 > t1) return false;
            }
            return true;
        }
    };
    std::vector<std::array<P3, 3>> triangles_;
    std::vector<Bounds> bounds_;
    std::size_t nearCount_ = 0;
};

struct Pixel {
    float x, y;  // from the top left, in pixels
    float depth; // clip w: distance along the view
};

// A world point through the scene's current projection and view; none behind the camera.
inline std::optional<Pixel> project(const engine::Scene& scene, P3 p) {
    const auto& v = scene.matView;
    const auto& pr = scene.matProjection;
    float eye[4], clip[4];
    for (int r = 0; r < 4; ++r) eye[r] = v[r] * p[0] + v[4 + r] * p[1] + v[8 + r] * p[2] + v[12 + r];
    for (int r = 0; r < 4; ++r) clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
    if (clip[3] <= 0) return std::nullopt;
    const float nx = clip[0] / clip[3], ny = clip[1] / clip[3];
    return Pixel{(nx * 0.5f + 0.5f) * static_cast<float>(scene.viewportWidth),
                 (0.5f - ny * 0.5f) * static_cast<float>(scene.viewportHeight), clip[3]};
}

// The world direction through a pixel centre, from the inverse of the view and projection.
inline P3 pixelRay(const engine::Scene& scene, float px, float py) {
    const auto& v = scene.matView;
    const auto& pr = scene.matProjection;
    const float nx = px / static_cast<float>(scene.viewportWidth) * 2.0f - 1.0f;
    const float ny = 1.0f - py / static_cast<float>(scene.viewportHeight) * 2.0f;
    // Eye space: x = nx / P00, y = ny / P11, z = -1 (the projection is a plain perspective).
    const P3 e{nx / pr[0], ny / pr[5], -1.0f};
    // The view's rotation is orthonormal: world = R^T e.
    return {v[0] * e[0] + v[1] * e[1] + v[2] * e[2], v[4] * e[0] + v[5] * e[1] + v[6] * e[2],
            v[8] * e[0] + v[9] * e[1] + v[10] * e[2]};
}

// RGBA rows from the top, as the headless run reads them.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    const std::uint8_t* at(int x, int y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
    float luma(int x, int y) const {
        const std::uint8_t* p = at(x, y);
        return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
    }
    // Median luma of the pixels whose distance from (cx, cy) is in [r0, r1).
    float ringMedian(float cx, float cy, float r0, float r1) const {
        std::vector<float> values;
        for (int y = static_cast<int>(cy - r1); y <= static_cast<int>(cy + r1); ++y) {
            for (int x = static_cast<int>(cx - r1); x <= static_cast<int>(cx + r1); ++x) {
                const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                if (d >= r0 && d < r1 && inside(x, y)) values.push_back(luma(x, y));
            }
        }
        if (values.empty()) return 0;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    }
    // Median luma of the rectangle of (2 rx + 1) x (2 ry + 1) pixels around a pixel.
    float stripMedian(int cx, int cy, int rx, int ry) const {
        std::vector<float> values;
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x)
                if (inside(x, y)) values.push_back(luma(x, y));
        if (values.empty()) return 0;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
        return values[values.size() / 2];
    }
    float peak(float cx, float cy, float r) const {
        float best = 0;
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if (inside(x, y)) best = std::max(best, luma(x, y));
        return best;
    }
};

}  // namespace nightcity
