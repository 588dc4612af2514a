#include "tools/further/Brutalism.h"

#include <algorithm>
#include <cmath>

#include "tools/further/Content.h"

namespace further {

namespace {

constexpr std::size_t kStride = 12;  // half3 position, half2 uv at 6
// The room textures are atlases of eight tiles side by side; a panel maps one whole tile.
constexpr int kTiles = 8;
enum Tile : int { Floor, Wall, Ceiling, Column, Light, Window, Band, Wood };

// A rectangle seen from the side its normal (right x up) points to, cut into nu x nv panels that
// each show the whole tile (v = 0 at the panel's top).
void panels(MeshWriter& m, V3 origin, V3 right, V3 up, int nu, int nv, int tile) {
    const float u0 = (static_cast<float>(tile) + 0.02f) / kTiles, u1 = (static_cast<float>(tile) + 0.98f) / kTiles;
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            const V3 bl = origin + right * (static_cast<float>(i) / nu) + up * (static_cast<float>(j) / nv);
            const V3 br = bl + right * (1.0f / nu), tl = bl + up * (1.0f / nv), tr = br + up * (1.0f / nv);
            const auto first = static_cast<std::uint16_t>(m.vertexCount());
            const V3 corners[4] = {bl, br, tr, tl};
            const float uv[4][2] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
            for (int k = 0; k < 4; ++k) {
                m.beginVertex();
                m.half3(0, corners[k].x, corners[k].y, corners[k].z);
                m.half2(6, uv[k][0], uv[k][1]);
            }
            m.quad(first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                   static_cast<std::uint16_t>(first + 3));
        }
    }
}

int count(float length, float panel) { return std::max(1, static_cast<int>(std::lround(length / panel))); }

// The inside of a box: floor, four walls and (optionally) the ceiling, seen from within.
void roomShell(MeshWriter& m, V3 lo, V3 hi, bool ceiling) {
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    panels(m, lo, {dx, 0, 0}, {0, dy, 0}, count(dx, 400), count(dy, 400), Floor);
    if (ceiling) panels(m, {lo.x, hi.y, hi.z}, {dx, 0, 0}, {0, -dy, 0}, count(dx, 600), count(dy, 600), Ceiling);
    const int rows = count(dz, 300);
    panels(m, {hi.x, lo.y, lo.z}, {-dx, 0, 0}, {0, 0, dz}, count(dx, 450), rows, Wall);
    panels(m, {lo.x, hi.y, lo.z}, {dx, 0, 0}, {0, 0, dz}, count(dx, 450), rows, Wall);
    panels(m, {lo.x, lo.y, lo.z}, {0, dy, 0}, {0, 0, dz}, count(dy, 450), rows, Wall);
    panels(m, {hi.x, hi.y, lo.z}, {0, -dy, 0}, {0, 0, dz}, count(dy, 450), rows, Wall);
}

// The outside of a box, its top and bottom included.
void solid(MeshWriter& m, V3 lo, V3 hi, int tile) {
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    const int rows = count(dz, 300);
    panels(m, lo, {dx, 0, 0}, {0, 0, dz}, 1, rows, tile);
    panels(m, {hi.x, lo.y, lo.z}, {0, dy, 0}, {0, 0, dz}, 1, rows, tile);
    panels(m, {hi.x, hi.y, lo.z}, {-dx, 0, 0}, {0, 0, dz}, 1, rows, tile);
    panels(m, {lo.x, hi.y, lo.z}, {0, -dy, 0}, {0, 0, dz}, 1, rows, tile);
    panels(m, {lo.x, lo.y, hi.z}, {dx, 0, 0}, {0, dy, 0}, 1, 1, tile);
    panels(m, {lo.x, hi.y, lo.z}, {dx, 0, 0}, {0, -dy, 0}, 1, 1, tile);
}

// A ceiling light seen from below.
void lightPanel(MeshWriter& m, float x0, float y0, float x1, float y1, float z) {
    panels(m, {x0, y1, z}, {x1 - x0, 0, 0}, {0, y0 - y1, 0}, 1, 1, Light);
}

// Room 1: a low hall with four columns and a grid of ceiling lights. The camera flights run
// between the columns.
void writeRoom1(const std::filesystem::path& dir) {
    MeshWriter m(kStride);
    roomShell(m, {-1200, -2000, 0}, {2400, 1800, 900}, true);
    const float columns[4][2] = {{600, 300}, {600, 1100}, {-500, -1600}, {1300, -1400}};
    for (const auto& c : columns) solid(m, {c[0] - 110, c[1] - 110, 0}, {c[0] + 110, c[1] + 110, 900}, Column);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            const float x = -600.0f + 1200.0f * static_cast<float>(i), y = -1500.0f + 950.0f * static_cast<float>(j);
            lightPanel(m, x - 160, y - 60, x + 160, y + 60, 895);
        }
    solid(m, {-1100, 1300, 0}, {-700, 1700, 120}, Band);  // a plinth in the north-west corner
    m.write(dir, "room1");
}

constexpr float kX0 = -2200, kX1 = 1700, kY0 = -1400, kY1 = 1500, kZ0 = -200, kZ1 = 1500, kSky = 1620;
constexpr int kCellsX = 8, kCellsY = 6;

bool skylightCell(int i, int j) { return (i == 2 || i == 5) && j >= 1 && j <= 4; }

// Room 2: a tall hall whose ceiling opens into skylight shafts, with columns along the walls and
// beams under the ceiling. The structure, the hanging light strips and the skylight panes are
// three meshes, each drawn with its own texture.
void writeRoom2Structure(const std::filesystem::path& dir) {
    MeshWriter m(kStride);
    roomShell(m, {kX0, kY0, kZ0}, {kX1, kY1, kZ1}, false);
    const float cw = (kX1 - kX0) / kCellsX, ch = (kY1 - kY0) / kCellsY;
    for (int j = 0; j < kCellsY; ++j) {
        for (int i = 0; i < kCellsX; ++i) {
            const float x = kX0 + cw * static_cast<float>(i), y = kY0 + ch * static_cast<float>(j);
            if (!skylightCell(i, j)) {
                panels(m, {x, y + ch, kZ1}, {cw, 0, 0}, {0, -ch, 0}, 1, 1, Ceiling);
                continue;
            }
            // The shaft's four walls, seen from inside it.
            const float d = kSky - kZ1;
            panels(m, {x + cw, y, kZ1}, {-cw, 0, 0}, {0, 0, d}, 1, 1, Wall);
            panels(m, {x, y + ch, kZ1}, {cw, 0, 0}, {0, 0, d}, 1, 1, Wall);
            panels(m, {x, y, kZ1}, {0, ch, 0}, {0, 0, d}, 1, 1, Wall);
            panels(m, {x + cw, y + ch, kZ1}, {0, -ch, 0}, {0, 0, d}, 1, 1, Wall);
        }
    }
    const float columns[6][2] = {{-1900, -1150}, {-1900, 1250}, {1400, -1150}, {1400, 1250}, {-300, 1250}, {-300, -1150}};
    for (const auto& c : columns) solid(m, {c[0] - 90, c[1] - 90, kZ0}, {c[0] + 90, c[1] + 90, kZ1}, Column);
    for (float x : {-1250.0f, -300.0f, 650.0f}) solid(m, {x - 40, kY0, 1380}, {x + 40, kY1, kZ1}, Band);
    m.write(dir, "room2-optimized0");
}

void writeRoom2Lights(const std::filesystem::path& dir) {
    MeshWriter m(kStride);
    for (float y : {-700.0f, 0.0f, 700.0f}) solid(m, {-1800, y - 30, 1100}, {1300, y + 30, 1120}, Light);
    m.write(dir, "room2-optimized1");
}

void writeRoom2Skylights(const std::filesystem::path& dir) {
    MeshWriter m(kStride);
    const float cw = (kX1 - kX0) / kCellsX, ch = (kY1 - kY0) / kCellsY;
    for (int j = 0; j < kCellsY; ++j) {
        for (int i = 0; i < kCellsX; ++i) {
            if (!skylightCell(i, j)) continue;
            const float x = kX0 + cw * static_cast<float>(i), y = kY0 + ch * static_cast<float>(j);
            const auto first = static_cast<std::uint16_t>(m.vertexCount());
            const V3 corners[4] = {{x, y + ch, kSky}, {x + cw, y + ch, kSky}, {x + cw, y, kSky}, {x, y, kSky}};
            const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (int k = 0; k < 4; ++k) {
                m.beginVertex();
                m.half3(0, corners[k].x, corners[k].y, corners[k].z);
                m.half2(6, uv[k][0], uv[k][1]);
            }
            m.quad(first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                   static_cast<std::uint16_t>(first + 3));
        }
    }
    m.write(dir, "room2-optimized2");
}

// ---------------------------------------------------------------------------------------------
// Textures

float hash(float x, float y) {
    const float s = std::sin(x * 12.9898f + y * 78.233f) * 43758.5453f;
    return s - std::floor(s);
}

Rgba grey(float g, float warm = 0.0f) { return {g + warm, g + 0.5f * warm, g - 0.3f * warm, 1.0f}; }

// One tile of the concrete atlas at (s, t) in the tile, with the texture's texel size for grain.
Rgba atlasTile(int tile, float s, float t, float gx, float gy) {
    const float grain = 0.05f * (hash(std::floor(gx), std::floor(gy)) - 0.5f) +
                        0.04f * ripples(s * 4.0f, t * 4.0f, static_cast<float>(tile));
    const float edge = std::min({s, 1.0f - s, t, 1.0f - t});
    switch (tile) {
        case Floor: return grey(0.62f + grain - (edge < 0.01f ? 0.12f : 0.0f), 0.02f);
        case Wall: return grey(0.55f + grain - (std::fmod(t * 8.0f, 1.0f) < 0.04f ? 0.08f : 0.0f));
        case Ceiling: return grey(0.5f + grain - (edge < 0.08f ? 0.1f : 0.0f));
        case Column: return grey(0.58f + grain);
        case Light: return edge < 0.05f ? grey(0.3f) : Rgba{1.0f, 0.96f, 0.86f, 1.0f};
        case Window: return Rgba{0.78f, 0.88f, 1.0f, 1.0f};
        case Band: return grey(0.36f + grain);
        default: return Rgba{0.45f + grain, 0.3f + grain, 0.18f, 1.0f};
    }
}

Image atlas(int width, int height) {
    Image image(width, height);
    const int tileWidth = width / kTiles;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int tile = x / tileWidth;
            const float s = (static_cast<float>(x % tileWidth) + 0.5f) / static_cast<float>(tileWidth);
            const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            image.at(x, y) = atlasTile(tile, s, t, static_cast<float>(x), static_cast<float>(y));
        }
    return image;
}

// The glow of the atlas: only the lights and windows shine.
Image glow(int width, int height) {
    return bundlegen::paint(width, height, [](float u, float) {
        const int tile = std::min(kTiles - 1, static_cast<int>(u * kTiles));
        if (tile == Light) return Rgba{1.0f, 0.94f, 0.8f, 1.0f};
        if (tile == Window) return Rgba{0.7f, 0.82f, 1.0f, 1.0f};
        return Rgba{0.0f, 0.0f, 0.0f, 1.0f};
    });
}

// Daylight through a skylight pane: bright, with the shadow of its mullions.
Image daylight(int size) {
    return bundlegen::paint(size, size, [](float u, float v) {
        const bool mullion = std::fmod(u * 4.0f, 1.0f) < 0.04f || std::fmod(v * 3.0f, 1.0f) < 0.05f;
        const float g = mullion ? 0.45f : 0.9f + 0.1f * v;
        return Rgba{g, g, std::min(1.0f, g + 0.05f), 1.0f};
    });
}

}  // namespace

void writeBrutalism(const std::filesystem::path& root, unsigned threads) {
    const std::filesystem::path models = root / "models";
    writeRoom1(models);
    writeRoom2Structure(models);
    writeRoom2Lights(models);
    writeRoom2Skylights(models);

    const std::filesystem::path textures = root / "textures";
    const bundlegen::AstcOptions astc{4, 4, threads};
    // Wide strips keep the mip chains of 11 and 12 levels small.
    bundlegen::writeAstcMips(textures, "room1", atlas(2048, 256), 11, astc);
    bundlegen::writeAstcMips(textures, "room20", atlas(4096, 256), 12, astc);
    bundlegen::writeAstc(textures, "room21", glow(512, 64), astc);
    bundlegen::writeAstc(textures, "room22", daylight(256), astc);
}

}  // namespace further
