#include "tools/bundlegen/SceneMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "tools/bundlegen/Output.h"

namespace bundlegen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kMesh = 0.01f;  // world to mesh units

// Vertex layouts, as the draw states read them.
namespace sky { constexpr std::size_t stride = 12, pos = 0, uv = 6; }
namespace building { constexpr std::size_t stride = 16, pos = 0, uv = 6, normal = 10; }
namespace color16 { constexpr std::size_t stride = 8, pos = 0; }
namespace diffuse16 { constexpr std::size_t stride = 8, pos = 0, uv = 6; }
namespace float3 { constexpr std::size_t stride = 12, pos = 0; }

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalized(V3 a) {
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return a * (1.0f / l);
}

// A wall of a box: bottom-left corner seen from outside, the direction to its right, its normal.
struct Wall {
    V3 start, right, normal;
    float width;
};

std::vector<Wall> walls(const Box& b) {
    const float w = b.x1 - b.x0, d = b.y1 - b.y0;
    return {{{b.x0, b.y0, 0}, {1, 0, 0}, {0, -1, 0}, w},
            {{b.x1, b.y0, 0}, {0, 1, 0}, {1, 0, 0}, d},
            {{b.x1, b.y1, 0}, {-1, 0, 0}, {0, 1, 0}, w},
            {{b.x0, b.y1, 0}, {0, -1, 0}, {-1, 0, 0}, d}};
}

// A box's four walls and roof through a vertex writer (corner, uv, normal).
template <typename Put>
void boxFaces(MeshWriter& m, const Box& b, bool roof, Put put) {
    float along = 0;
    for (const Wall& wall : walls(b)) {
        const V3 bl = {wall.start.x, wall.start.y, b.z0};
        const V3 br = bl + wall.right * wall.width;
        const V3 tl = {bl.x, bl.y, b.z1};
        const V3 tr = {br.x, br.y, b.z1};
        const std::uint16_t i0 = put(bl, along, b.z0, wall.normal);
        const std::uint16_t i1 = put(br, along + wall.width, b.z0, wall.normal);
        const std::uint16_t i2 = put(tr, along + wall.width, b.z1, wall.normal);
        const std::uint16_t i3 = put(tl, along, b.z1, wall.normal);
        m.quad(i0, i1, i2, i3);
        along += wall.width;
    }
    if (!roof) return;
    const V3 up = {0, 0, 1};
    const std::uint16_t r0 = put({b.x0, b.y0, b.z1}, -1.0f, -1.0f, up);
    const std::uint16_t r1 = put({b.x1, b.y0, b.z1}, -1.0f, -1.0f, up);
    const std::uint16_t r2 = put({b.x1, b.y1, b.z1}, -1.0f, -1.0f, up);
    const std::uint16_t r3 = put({b.x0, b.y1, b.z1}, -1.0f, -1.0f, up);
    m.quad(r0, r1, r2, r3);
}

void writeBuildings(const std::filesystem::path& dir, const City& city) {
    MeshWriter m(building::stride);
    const float uScale = 1.0f / (kBay * kFacadeColumns), vScale = 1.0f / (kFloor * kFacadeRows);
    for (const Building& b : city.buildings) {
        for (std::size_t p = 0; p < b.parts.size(); ++p) {
            const float u0 = b.uOffset / kFacadeColumns + static_cast<float>(p) * 0.25f;
            const float v0 = b.vOffset / kFacadeRows;
            boxFaces(m, b.parts[p], true, [&](V3 c, float along, float z, V3 n) {
                const std::uint16_t i = m.beginVertex();
                m.half3(building::pos, c.x * kMesh, c.y * kMesh, c.z * kMesh);
                // Roofs get no window coordinates; the shader tells them by their normal.
                if (along < 0) m.half2(building::uv, 0.0f, 0.0f);
                else m.half2(building::uv, u0 + along * uScale, v0 + z * vScale);
                m.half3(building::normal, n.x, n.y, n.z);
                return i;
            });
        }
    }
    m.write(dir, "building-1");
}

void writeDistantBuildings(const std::filesystem::path& dir) {
    // Half a ring; the scene draws it twice, the second copy turned by 180 degrees.
    MeshWriter m(diffuse16::stride);
    Rng rng(0x5EED0002);
    auto toSigned = [](float v) {
        const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f);
        return static_cast<std::uint8_t>(static_cast<std::int8_t>(q));
    };
    for (float a = 0.02f; a < kPi; a += rng.range(0.018f, 0.035f)) {
        const float r = rng.range(1550, 3300);
        const float w = rng.range(60, 150), d = rng.range(60, 150);
        const float cluster = 0.5f + 0.5f * std::sin(a * 5.0f + 1.3f);
        float h = 50.0f + rng.uniform() * rng.uniform() * (150.0f + 250.0f * cluster);
        h = std::round(h / kFloor) * kFloor;
        const float cx = r * std::cos(a), cy = r * std::sin(a);
        const Box box{cx - w * 0.5f, cy - d * 0.5f, cx + w * 0.5f, cy + d * 0.5f, -10.0f, h};
        const float perimeter = 2 * (w + d);
        const float u0 = -1.0f + std::floor(rng.uniform() * std::max(0.0f, 2.0f - perimeter / 320.0f) * 32.0f) / 32.0f;
        boxFaces(m, box, true, [&](V3 c, float along, float z, V3) {
            const std::uint16_t i = m.beginVertex();
            m.half3(diffuse16::pos, c.x * kMesh, c.y * kMesh, c.z * kMesh);
            if (along < 0) m.byte2(diffuse16::uv, toSigned(-1.0f), toSigned(-1.0f));
            else m.byte2(diffuse16::uv, toSigned(u0 + along / 320.0f), toSigned(-1.0f + std::max(0.0f, z) / 384.0f));
            return i;
        });
    }
    m.write(dir, "buildings-distant");
}

// A lamp is a small round beacon (a double cone over an octagon) on a thin post: flat red, the
// hot middle of the glow the signs' draw adds round it (writeLampGlows) and under the bloom's
// glow, whose lights sit on it. Half-float positions snap far lamps by up to 1.5 world units,
// which only shows as a blunter beacon a few pixels across.
constexpr int kLampSides = 8;

// The triangle a b c as seen from outside a convex body around `inside`.
void outwardTriangle(MeshWriter& m, const std::uint16_t (&i)[3], const V3 (&p)[3], V3 inside) {
    const V3 n = cross(p[1] - p[0], p[2] - p[0]);
    const V3 out = p[0] - inside;
    if (n.x * out.x + n.y * out.y + n.z * out.z >= 0) m.triangle(i[0], i[1], i[2]);
    else m.triangle(i[0], i[2], i[1]);
}

void writeRedLamps(const std::filesystem::path& dir, const City& city) {
    MeshWriter m(color16::stride);
    auto vertex = [&](V3 c) {
        const std::uint16_t i = m.beginVertex();
        m.half3(color16::pos, c.x * kMesh, c.y * kMesh, c.z * kMesh);
        return i;
    };
    for (const RoofLamp& lamp : city.lamps) {
        const V3 centre{lamp.x, lamp.y, lamp.z};
        const V3 apexes[2] = {centre + V3{0, 0, kLampRadius * 1.2f}, centre - V3{0, 0, kLampRadius}};
        V3 rim[kLampSides];
        for (int k = 0; k < kLampSides; ++k) {
            const float a = 2 * kPi * (static_cast<float>(k) + 0.5f) / kLampSides;
            rim[k] = centre + V3{std::cos(a) * kLampRadius, std::sin(a) * kLampRadius, 0};
        }
        for (const V3& apex : apexes) {
            for (int k = 0; k < kLampSides; ++k) {
                const V3 p[3] = {apex, rim[k], rim[(k + 1) % kLampSides]};
                const std::uint16_t i[3] = {vertex(p[0]), vertex(p[1]), vertex(p[2])};
                outwardTriangle(m, i, p, centre);
            }
        }
        const float postBottom = lamp.roof, postTop = lamp.z - kLampRadius;
        if (postTop - postBottom > 0.5f) {
            const float r = 0.4f;
            const Box post{lamp.x - r, lamp.y - r, lamp.x + r, lamp.y + r, postBottom, postTop};
            boxFaces(m, post, false, [&](V3 c, float, float, V3) { return vertex(c); });
        }
    }
    m.write(dir, "red-lamps");
}

void writeRedLights(const std::filesystem::path& dir, const City& city) {
    // Three lights on each lamp, around its middle: from afar they fall on one spot of the bloom
    // (the flare is dim enough that three stay red there), close up they spread its glow over the
    // lamp and around it.
    const V3 spread[3] = {{kLampRadius, 0, 0.4f * kLampRadius},
                          {-0.5f * kLampRadius, 0.87f * kLampRadius, -0.2f * kLampRadius},
                          {-0.5f * kLampRadius, -0.87f * kLampRadius, -0.2f * kLampRadius}};
    MeshWriter m(float3::stride);
    for (const RoofLamp& lamp : city.lamps) {
        for (const V3& d : spread) {
            const std::uint16_t i = m.beginVertex();
            m.float3(float3::pos, (lamp.x + d.x) * kMesh, (lamp.y + d.y) * kMesh, (lamp.z + d.z) * kMesh);
            m.index(i);
        }
    }
    m.write(dir, "red-lights");
}

// Smooth value noise in [0, 1] on a lattice of `cell` world units.
float valueNoise(float x, float y, float cell, std::uint32_t salt) {
    const float gx = x / cell, gy = y / cell;
    const float fx0 = std::floor(gx), fy0 = std::floor(gy);
    const float fx = gx - fx0, fy = gy - fy0;
    const auto corner = [&](int dx, int dy) {
        const auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(fx0) + dx + 4096);
        const auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(fy0) + dy + 4096);
        std::uint32_t h = ix * 0x8DA6B343u ^ iy * 0xD8163841u ^ salt * 0xCB1AB31Fu;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 13;
        return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

float distanceToBuildings(const City& city, float x, float y) {
    float best = 1e9f;
    for (const Building& b : city.buildings) {
        const Box& f = b.parts.front();
        const float dx = std::max({f.x0 - x, 0.0f, x - f.x1}), dy = std::max({f.y0 - y, 0.0f, y - f.y1});
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

// Ground height of an island at a point `inside` world units in from its shore: a beach rising from
// the water, flat ground where the blocks stand, hills in the open parts away from the blocks and
// the camera paths (which fly as low as 24).
float groundHeight(const City& city, float x, float y, float inside) {
    float h = 0.4f + 2.2f * std::clamp(inside / 10.0f, 0.0f, 1.0f);
    const auto step = [](float e0, float e1, float v) {
        const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
        return t * t * (3 - 2 * t);
    };
    const float open = step(8, 70, distanceToBuildings(city, x, y)) * step(16, 60, inside);
    const float low = step(40, 160, distanceToEyePaths(x, y));
    const float hills = valueNoise(x, y, 110, 1) * 0.7f + valueNoise(x, y, 37, 2) * 0.3f;
    h += open * (2.0f + (4.0f + 10.0f * low) * hills);
    return h + 0.8f * valueNoise(x, y, 19, 3);
}

void writeIslands(const std::filesystem::path& dir, const City& city) {
    // Each island a polar grid from a skirt under the water in to its middle; the ground shader
    // tells the beach from the rest by height, and shades the relief by the facets' slopes.
    MeshWriter m(color16::stride);
    constexpr int kShore = 72;
    constexpr int kRings = 12;
    for (const Island& island : city.islands) {
        std::vector<std::vector<std::uint16_t>> rings;
        for (int ring = -1; ring < kRings; ++ring) {
            std::vector<std::uint16_t> row;
            for (int k = 0; k < kShore; ++k) {
                const float a = 2 * kPi * static_cast<float>(k) / kShore;
                const float r = island.shore(a);
                float inside, z;
                if (ring < 0) {
                    inside = -8.0f;
                    z = -5.0f;
                } else {
                    // Denser rings at the shore, where the beach and the slope change quickly.
                    const float t = static_cast<float>(ring) / kRings;
                    inside = r * t * t;
                    z = 0;
                }
                const float x = island.cx + (r - inside) * std::cos(a), y = island.cy + (r - inside) * std::sin(a);
                if (ring >= 0) z = ring == 0 ? 0.35f : groundHeight(city, x, y, inside);
                row.push_back(m.beginVertex());
                m.half3(color16::pos, x * kMesh, y * kMesh, z * kMesh);
            }
            rings.push_back(std::move(row));
        }
        const std::uint16_t centre = m.beginVertex();
        m.half3(color16::pos, island.cx * kMesh, island.cy * kMesh,
                groundHeight(city, island.cx, island.cy, island.radius) * kMesh);
        for (std::size_t ring = 0; ring + 1 < rings.size(); ++ring) {
            for (int k = 0; k < kShore; ++k) {
                const int n = (k + 1) % kShore;
                m.quad(rings[ring][k], rings[ring][n], rings[ring + 1][n], rings[ring + 1][k]);
            }
        }
        for (int k = 0; k < kShore; ++k) m.triangle(centre, rings.back()[k], rings.back()[(k + 1) % kShore]);
    }
    m.write(dir, "islands");
}

void writeWater(const std::filesystem::path& dir) {
    MeshWriter m(color16::stride);
    constexpr int kCells = 24;
    constexpr float kExtent = 9000.0f;
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            m.beginVertex();
            const float x = -kExtent + 2 * kExtent * static_cast<float>(i) / kCells;
            const float y = -kExtent + 2 * kExtent * static_cast<float>(j) / kCells;
            m.half3(color16::pos, x * kMesh, y * kMesh, 0.0f);
        }
    }
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const auto at = [](int x, int y) { return static_cast<std::uint16_t>(y * (kCells + 1) + x); };
            m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    m.write(dir, "water");
}

void writeSky(const std::filesystem::path& dir) {
    // A dome seen from inside; v climbs from below the horizon (0) to the zenith (1).
    MeshWriter m(sky::stride);
    constexpr int kAround = 48, kUp = 20;
    constexpr float kRadius = 15000.0f, kLowest = -12.0f;
    for (int j = 0; j <= kUp; ++j) {
        const float t = static_cast<float>(j) / kUp;
        const float elevation = (kLowest + (90.0f - kLowest) * t * t) * kPi / 180.0f;
        for (int i = 0; i <= kAround; ++i) {
            const float azimuth = 2 * kPi * static_cast<float>(i) / kAround;
            m.beginVertex();
            m.half3(sky::pos, kRadius * kMesh * std::cos(elevation) * std::cos(azimuth),
                    kRadius * kMesh * std::cos(elevation) * std::sin(azimuth), kRadius * kMesh * std::sin(elevation));
            m.half2(sky::uv, static_cast<float>(i) / kAround, t);
        }
    }
    const auto at = [](int i, int j) { return static_cast<std::uint16_t>(j * (kAround + 1) + i); };
    for (int j = 0; j < kUp; ++j) {
        for (int i = 0; i < kAround; ++i) m.quad(at(i + 1, j), at(i, j), at(i, j + 1), at(i + 1, j + 1));
    }
    m.write(dir, "sky");
}

void writeStars(const std::filesystem::path& dir) {
    // Small discs facing the centre (a 12-sided fan each, so they stay round however large the
    // screen draws them); the draw scales the mesh by 0.055. At 1080p a pixel spans about 5.3
    // units at this distance: about half the stars are little more than a pixel across (their edge
    // coverage dims them), the others two to six pixels.
    MeshWriter m(float3::stride);
    Rng rng(0x5EED0003);
    constexpr float kScale = 1.0f / 0.055f;
    constexpr float kRadius = 13000.0f;
    constexpr int kSides = 12;
    for (int s = 0; s < 2200; ++s) {
        const float z = rng.range(0.05f, 0.98f);
        const float a = rng.range(0, 2 * kPi);
        const float rxy = std::sqrt(1 - z * z);
        const V3 dirv = {rxy * std::cos(a), rxy * std::sin(a), z};
        const V3 right = normalized(cross(dirv, {0, 0, 1}));
        const V3 up = cross(right, dirv);
        const float kind = rng.uniform();
        const float size = kind < 0.55f ? rng.range(3.4f, 4.4f)
                         : kind < 0.85f ? rng.range(6.0f, 8.0f)
                         : kind < 0.97f ? rng.range(9.5f, 12.0f)
                                        : rng.range(13.5f, 16.0f);
        const float radius = size * kScale;
        const V3 c = dirv * (kRadius * kScale);
        const std::uint16_t centre = m.beginVertex();
        m.float3(float3::pos, c.x, c.y, c.z);
        std::uint16_t rim[kSides];
        for (int k = 0; k < kSides; ++k) {
            const float t = 2 * kPi * static_cast<float>(k) / kSides;
            const V3 p = c + right * (radius * std::cos(t)) + up * (radius * std::sin(t));
            rim[k] = m.beginVertex();
            m.float3(float3::pos, p.x, p.y, p.z);
        }
        for (int k = 0; k < kSides; ++k) m.triangle(centre, rim[k], rim[(k + 1) % kSides]);
    }
    m.write(dir, "stars");
}

// The lamps' glows in the signs' mesh (lampGlowShells): each shell a sphere of 10 x 5 facets
// sharing their corners, facing outwards, every vertex on the middle of the shell's colour patch.
template <typename Byte>
void writeLampGlows(MeshWriter& m, const City& city, Byte byte) {
    constexpr int kAround = 10, kStacks = 5;
    for (const RoofLamp& lamp : city.lamps) {
        const V3 centre{lamp.x, lamp.y, lamp.z};
        for (const LampGlowShell& shell : lampGlowShells()) {
            const std::uint8_t u = byte(static_cast<float>(shell.texelX) + 2.0f);
            const std::uint8_t v = byte(static_cast<float>(shell.texelY) + 2.0f);
            // Corner (stack, k): the poles once, each ring of kAround between them.
            std::array<V3, 2 + (kStacks - 1) * kAround> at{};
            std::array<std::uint16_t, at.size()> index{};
            const auto slot = [&](int stack, int k) -> std::size_t {
                if (stack == 0) return 0;
                if (stack == kStacks) return 1;
                return 2 + static_cast<std::size_t>((stack - 1) * kAround + (k % kAround));
            };
            for (int stack = 0; stack <= kStacks; ++stack) {
                for (int k = 0; k < ((stack == 0 || stack == kStacks) ? 1 : kAround); ++k) {
                    const float polar = kPi * static_cast<float>(stack) / kStacks;
                    const float a = 2 * kPi * static_cast<float>(k) / kAround;
                    const V3 c = centre + V3{std::sin(polar) * std::cos(a), std::sin(polar) * std::sin(a), std::cos(polar)} *
                                              shell.radius;
                    const std::size_t s = slot(stack, k);
                    at[s] = c;
                    index[s] = m.beginVertex();
                    m.half3(diffuse16::pos, c.x * kMesh, c.y * kMesh, c.z * kMesh);
                    m.byte2(diffuse16::uv, u, v);
                }
            }
            const auto triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
                const std::uint16_t i[3] = {index[a], index[b], index[c]};
                const V3 p[3] = {at[a], at[b], at[c]};
                outwardTriangle(m, i, p, centre);
            };
            for (int stack = 0; stack < kStacks; ++stack) {
                for (int k = 0; k < kAround; ++k) {
                    // The rows at the poles are fans: one triangle per facet there.
                    if (stack != 0) triangle(slot(stack, k), slot(stack + 1, k), slot(stack, k + 1));
                    if (stack != kStacks - 1) triangle(slot(stack + 1, k), slot(stack + 1, k + 1), slot(stack, k + 1));
                }
            }
        }
    }
}

void writeNeonSigns(const std::filesystem::path& dir, const City& city) {
    // Atlas of 4 x 8 cells (each 128 x 64 texels of 512 x 512); rows 6 and 7 hold the upright signs,
    // whose cell runs along the sign's height. The lamps' glows follow the signs.
    MeshWriter m(diffuse16::stride);
    auto byte = [](float texel) { return static_cast<std::uint8_t>(std::lround(texel / 512.0f * 255.0f)); };
    for (const NeonSign& s : city.signs) {
        V3 right{};
        switch (s.facing) {
            case Facing::PosX: right = {0, 1, 0}; break;
            case Facing::NegX: right = {0, -1, 0}; break;
            case Facing::PosY: right = {-1, 0, 0}; break;
            case Facing::NegY: right = {1, 0, 0}; break;
        }
        const V3 centre{s.x, s.y, s.z};
        const V3 up{0, 0, 1};
        const V3 corners[4] = {centre - right * (s.width * 0.5f) - up * (s.height * 0.5f),
                               centre + right * (s.width * 0.5f) - up * (s.height * 0.5f),
                               centre + right * (s.width * 0.5f) + up * (s.height * 0.5f),
                               centre - right * (s.width * 0.5f) + up * (s.height * 0.5f)};
        const float cu = static_cast<float>(s.cell % 4) * 128.0f, cv = static_cast<float>(s.cell / 4) * 64.0f;
        // Texel corners per quad corner: bottom-left, bottom-right, top-right, top-left.
        const bool upright = s.cell >= 24;
        float us[4], vs[4];
        if (!upright) {
            us[0] = cu + 4; vs[0] = cv + 60;
            us[1] = cu + 124; vs[1] = cv + 60;
            us[2] = cu + 124; vs[2] = cv + 4;
            us[3] = cu + 4; vs[3] = cv + 4;
        } else {
            // Up the sign runs along the cell's u.
            us[0] = cu + 4; vs[0] = cv + 4;
            us[1] = cu + 4; vs[1] = cv + 60;
            us[2] = cu + 124; vs[2] = cv + 60;
            us[3] = cu + 124; vs[3] = cv + 4;
        }
        std::uint16_t idx[4];
        for (int k = 0; k < 4; ++k) {
            idx[k] = m.beginVertex();
            m.half3(diffuse16::pos, corners[k].x * kMesh, corners[k].y * kMesh, corners[k].z * kMesh);
            m.byte2(diffuse16::uv, byte(us[k]), byte(vs[k]));
        }
        m.quad(idx[0], idx[1], idx[2], idx[3]);
    }
    writeLampGlows(m, city, byte);
    m.write(dir, "neon-signs");
}

}  // namespace

void writeVignetteModel(const std::filesystem::path& root) {
    // A clip-space grid; the byte is 1 in the middle and falls to 0 towards the corners. The pass
    // multiplies the picture by the vignette's colour, which is the centre colour (white) where
    // the byte is 1: a triangle whose three corners all have 1 would change no pixel, so the grid
    // leaves it out and the middle of the screen is not drawn over at all.
    MeshWriter m(8);
    constexpr int kCells = 24;
    std::array<std::uint8_t, (kCells + 1) * (kCells + 1)> weights{};
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            const float x = -1.0f + 2.0f * static_cast<float>(i) / kCells;
            const float y = -1.0f + 2.0f * static_cast<float>(j) / kCells;
            const float r = std::sqrt(x * x + y * y);
            float t = std::clamp((r - 0.45f) / (1.4142f - 0.45f), 0.0f, 1.0f);
            t = t * t * (3 - 2 * t);
            const std::uint16_t v = m.beginVertex();
            weights[v] = static_cast<std::uint8_t>(std::lround((1.0f - t) * 255.0f));
            m.half2(0, x, y);
            m.byte1(6, weights[v]);
        }
    }
    const auto at = [](int i, int j) { return static_cast<std::uint16_t>(j * (kCells + 1) + i); };
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            // The quad's two triangles, counter-clockwise as MeshWriter::quad makes them.
            const std::uint16_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            for (const std::array<std::uint16_t, 3>& t : {std::array{a, b, c}, std::array{a, c, d}}) {
                if (weights[t[0]] != 255 || weights[t[1]] != 255 || weights[t[2]] != 255) m.triangle(t[0], t[1], t[2]);
            }
        }
    }
    m.write(root / "models", "vignette-round-vntao");
}

void writeSceneMeshes(const std::filesystem::path& sceneRoot, const City& city) {
    const std::filesystem::path dir = sceneRoot / "models";
    writeSky(dir);
    writeStars(dir);
    writeBuildings(dir, city);
    writeDistantBuildings(dir);
    writeRedLamps(dir, city);
    writeIslands(dir, city);
    writeWater(dir);
    writeNeonSigns(dir, city);
    writeRedLights(dir, city);
}

}  // namespace bundlegen
