#include "tools/bundlegen/SceneMeshes.h"

#include <algorithm>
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

void writeRedLamps(const std::filesystem::path& dir, const City& city) {
    MeshWriter m(color16::stride);
    for (const auto& lamp : city.lamps) {
        const float s = 2.6f;
        const Box b{lamp[0] - s, lamp[1] - s, lamp[0] + s, lamp[1] + s, lamp[2] - s, lamp[2] + s};
        boxFaces(m, b, true, [&](V3 c, float, float, V3) {
            const std::uint16_t i = m.beginVertex();
            m.half3(color16::pos, c.x * kMesh, c.y * kMesh, c.z * kMesh);
            return i;
        });
    }
    m.write(dir, "red-lamps");
}

void writeRedLights(const std::filesystem::path& dir, const City& city) {
    MeshWriter m(float3::stride);
    for (const auto& lamp : city.lamps) {
        const std::uint16_t i = m.beginVertex();
        m.float3(float3::pos, lamp[0] * kMesh, lamp[1] * kMesh, (lamp[2] + 1.0f) * kMesh);
        m.index(i);
    }
    m.write(dir, "red-lights");
}

void writeIslands(const std::filesystem::path& dir, const City& city) {
    MeshWriter m(color16::stride);
    constexpr int kShore = 72;
    for (const Island& island : city.islands) {
        const std::uint16_t centre = m.beginVertex();
        m.half3(color16::pos, island.cx * kMesh, island.cy * kMesh, 3.0f * kMesh);
        std::vector<std::uint16_t> top, bottom;
        for (int k = 0; k < kShore; ++k) {
            const float a = 2 * kPi * static_cast<float>(k) / kShore;
            const float r = island.shore(a);
            const float x = island.cx + r * std::cos(a), y = island.cy + r * std::sin(a);
            top.push_back(m.beginVertex());
            m.half3(color16::pos, x * kMesh, y * kMesh, 2.0f * kMesh);
            bottom.push_back(m.beginVertex());
            m.half3(color16::pos, (island.cx + (r + 6) * std::cos(a)) * kMesh,
                    (island.cy + (r + 6) * std::sin(a)) * kMesh, -6.0f * kMesh);
        }
        for (int k = 0; k < kShore; ++k) {
            const int n = (k + 1) % kShore;
            m.triangle(centre, top[k], top[n]);
            m.quad(bottom[k], bottom[n], top[n], top[k]);
        }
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
    // Small quads facing the centre; the draw scales the mesh by 0.055.
    MeshWriter m(float3::stride);
    Rng rng(0x5EED0003);
    constexpr float kScale = 1.0f / 0.055f;
    constexpr float kRadius = 13000.0f;
    for (int s = 0; s < 1600; ++s) {
        const float z = rng.range(0.05f, 0.98f);
        const float a = rng.range(0, 2 * kPi);
        const float rxy = std::sqrt(1 - z * z);
        const V3 dirv = {rxy * std::cos(a), rxy * std::sin(a), z};
        const V3 right = normalized(cross(dirv, {0, 0, 1}));
        const V3 up = cross(right, dirv);
        const float bright = rng.uniform();
        const float half = (6.0f + 12.0f * bright * bright * bright) * kScale;
        const V3 c = dirv * (kRadius * kScale);
        const V3 corners[4] = {c - right * half - up * half, c + right * half - up * half, c + right * half + up * half,
                               c - right * half + up * half};
        std::uint16_t idx[4];
        for (int k = 0; k < 4; ++k) {
            idx[k] = m.beginVertex();
            m.float3(float3::pos, corners[k].x, corners[k].y, corners[k].z);
        }
        m.quad(idx[0], idx[1], idx[2], idx[3]);
    }
    m.write(dir, "stars");
}

void writeNeonSigns(const std::filesystem::path& dir, const City& city) {
    // Atlas of 4 x 8 cells (each 128 x 64 texels of 512 x 512); rows 6 and 7 hold the upright signs,
    // whose cell runs along the sign's height.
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
    m.write(dir, "neon-signs");
}

}  // namespace

void writeVignetteModel(const std::filesystem::path& root) {
    // A clip-space grid; the byte is 1 in the middle and falls to 0 towards the corners.
    MeshWriter m(8);
    constexpr int kCells = 24;
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            const float x = -1.0f + 2.0f * static_cast<float>(i) / kCells;
            const float y = -1.0f + 2.0f * static_cast<float>(j) / kCells;
            const float r = std::sqrt(x * x + y * y);
            float t = std::clamp((r - 0.45f) / (1.4142f - 0.45f), 0.0f, 1.0f);
            t = t * t * (3 - 2 * t);
            m.beginVertex();
            m.half2(0, x, y);
            m.byte1(6, static_cast<std::uint8_t>(std::lround((1.0f - t) * 255.0f)));
        }
    }
    const auto at = [](int i, int j) { return static_cast<std::uint16_t>(j * (kCells + 1) + i); };
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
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
