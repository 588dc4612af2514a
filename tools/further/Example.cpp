/*
 * Builds the example scene's content through MeshWriter: flat-coloured landscape meshes with
 * position-only vertices, a textured cube, an animal whose positions live in a half-float
 * animation texture beside an index-only mesh, and a noisy checker texture written as ASTC mips.
 * Every random choice comes from a bundlegen::Rng with a fixed seed, so the output repeats from
 * run to run. The landscape splits its mountains and rock into bright and dark files by comparing
 * each face normal with one light direction. writeExample is the single entry point: the landscape
 * and the cube go to models, and the animal writes into both models and textures.
 */
#include "tools/further/Example.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/further/Content.h"

namespace further {

namespace {

// colourTriangle writes only a half3 position at offset 0, which is 6 bytes, so the 8-byte stride
// leaves 2 bytes after it.
constexpr std::size_t kColourStride = 8;  // half3 position
// A face whose normal has a dot product below 0.45 with this direction goes to the dark mesh.
const V3 kLight = normalized({-0.4f, -0.5f, 0.75f});

// Each triangle gets three new vertices and shares none, which keeps the shading flat. Indices are
// 16-bit, so each mesh must stay under 65536 vertices; the 200 stars, for example, use 200 × 20 ×
// 3 = 12000.
void colourTriangle(MeshWriter& m, V3 a, V3 b, V3 c) {
    const auto first = static_cast<std::uint16_t>(m.vertexCount());
    for (const V3& p : {a, b, c}) {
        m.beginVertex();
        m.half3(0, p.x, p.y, p.z);
    }
    m.triangle(first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2));
}

// A ring-shaped height field around the origin, split into its sunlit and its shaded faces.
void ring(MeshWriter* lit, MeshWriter* shaded, float inner, float outer, int around, int rings,
          const std::function<float(float angle, float f)>& height) {
    // The modulo by `around` wraps the last column back to angle 0, so the seam's points match
    // exactly. f runs from 0 at the inner edge to 1 at the outer edge, and r follows it linearly.
    auto at = [&](int i, int j) {
        const float a = 2.0f * kPi * static_cast<float>(i % around) / static_cast<float>(around);
        const float f = static_cast<float>(j) / static_cast<float>(rings);
        const float r = inner + (outer - inner) * f;
        return V3{std::cos(a) * r, std::sin(a) * r, height(a, f)};
    };
    auto put = [&](V3 a, V3 b, V3 c) {
        // When no shaded writer is given, as for the hills, every face goes to `lit`.
        MeshWriter* m = shaded && dot(faceNormal(a, b, c), kLight) < 0.45f ? shaded : lit;
        colourTriangle(*m, a, b, c);
    };
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < around; ++i) {
            // The cell's corners are (i,j), (i,j+1), (i+1,j+1) and (i+1,j), and the cell is split
            // into two triangles along the a–c diagonal.
            const V3 a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            put(a, b, c);
            put(a, c, d);
        }
}

// A flat disc facing up.
void disc(MeshWriter& m, V3 centre, float radius, int segments) {
    for (int i = 0; i < segments; ++i) {
        // The triangles fan out from the centre with increasing angle, so they wind
        // counter-clockwise as seen from +z.
        const float a0 = 2.0f * kPi * static_cast<float>(i) / segments;
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / segments;
        colourTriangle(m, centre, centre + V3{std::cos(a0) * radius, std::sin(a0) * radius, 0},
                       centre + V3{std::cos(a1) * radius, std::sin(a1) * radius, 0});
    }
}

// A disc facing the origin.
void facingDisc(MeshWriter& m, V3 centre, float radius) {
    // The disc's plane is spanned by `side` (horizontal) and `up`. Every centre passed in here
    // lies off the z axis, so the cross product with z is never zero.
    const V3 toOrigin = normalized(centre * -1.0f);
    const V3 side = normalized(cross(toOrigin, {0, 0, 1}));
    const V3 up = cross(side, toOrigin);
    constexpr int kSegments = 20;
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / kSegments;
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / kSegments;
        // a1 comes before a0 because side × up points away from the origin, so the reversed order
        // winds the triangles counter-clockwise as seen from the origin.
        colourTriangle(m, centre, centre + side * (std::cos(a1) * radius) + up * (std::sin(a1) * radius),
                       centre + side * (std::cos(a0) * radius) + up * (std::sin(a0) * radius));
    }
}

void writeLandscape(const std::filesystem::path& dir) {
    MeshWriter mountainsLit(kColourStride), mountainsShaded(kColourStride);
    // sin(f·π) is 0 at f = 0 and f = 1, so both edges of the ring sit at -40, the height of
    // ground_1. At mid-ring the height is -40 + 160 ± 110.
    ring(&mountainsLit, &mountainsShaded, 1000, 1700, 64, 4, [](float a, float f) {
        const float ridge = std::sin(f * kPi);
        return -40.0f + ridge * (160.0f + 110.0f * ripples(std::cos(a) * 3.0f, std::sin(a) * 3.0f, 1.0f));
    });
    mountainsLit.write(dir, "mountains_bright");
    mountainsShaded.write(dir, "mountains_dark");

    MeshWriter rockLit(kColourStride), rockShaded(kColourStride);
    for (int i = 0; i < 9; ++i) {
        // Builds a nine-sided pyramid whose base radius is 55 ± 12 with three lobes, around (40,
        // 60, -40), and whose apex sits 70 higher.
        const float a0 = 2.0f * kPi * static_cast<float>(i) / 9.0f, a1 = 2.0f * kPi * static_cast<float>(i + 1) / 9.0f;
        const float r0 = 55.0f + 12.0f * std::sin(3.0f * a0), r1 = 55.0f + 12.0f * std::sin(3.0f * a1);
        const V3 base{40, 60, -40}, top = base + V3{5, -4, 70};
        const V3 p0 = base + V3{std::cos(a0) * r0, std::sin(a0) * r0, 0}, p1 = base + V3{std::cos(a1) * r1, std::sin(a1) * r1, 0};
        colourTriangle(dot(faceNormal(p0, p1, top), kLight) < 0.45f ? rockShaded : rockLit, p0, p1, top);
    }
    rockLit.write(dir, "center_rock_bright");
    rockShaded.write(dir, "center_rock_dark");

    MeshWriter ground1(kColourStride);
    // The layers rise in small steps so each lies above the one below it: ground_1 at -40,
    // ground_2 at -38, water at -36 and highlights at -35.5.
    disc(ground1, {0, 0, -40}, 2000, 48);
    ground1.write(dir, "ground_1");
    MeshWriter ground2(kColourStride);
    disc(ground2, {0, -230, -38}, 300, 36);
    ground2.write(dir, "ground_2");
    // Hills between the flights and the mountains.
    MeshWriter hills(kColourStride);
    ring(&hills, nullptr, 700, 950, 48, 2,
         [](float a, float f) { return -40.0f + std::sin(f * kPi) * (30.0f + 25.0f * std::sin(5.0f * a)); });
    hills.write(dir, "hills");

    MeshWriter water(kColourStride);
    disc(water, {0, -230, -36}, 190, 40);
    water.write(dir, "water");
    MeshWriter highlights(kColourStride);
    // The highlights and then the stars draw from this one Rng in that order, so adding a draw to
    // the highlight loop would move every star.
    bundlegen::Rng rng(0x5EA);
    for (int k = 0; k < 14; ++k) {
        const float a = rng.range(0.0f, 2.0f * kPi), r = rng.range(20.0f, 160.0f);
        const V3 c{std::cos(a) * r, -230.0f + std::sin(a) * r, -35.5f};
        const float w = rng.range(6.0f, 14.0f);
        // Each highlight is a flat rectangle 2w wide and 3 deep, made of two triangles.
        colourTriangle(highlights, c + V3{-w, -1.5f, 0}, c + V3{w, -1.5f, 0}, c + V3{w, 1.5f, 0});
        colourTriangle(highlights, c + V3{-w, -1.5f, 0}, c + V3{w, 1.5f, 0}, c + V3{-w, 1.5f, 0});
    }
    highlights.write(dir, "water_highlights");

    MeshWriter sun(kColourStride), sunSmall(kColourStride), stars(kColourStride);
    facingDisc(sun, {400, 2600, 700}, 110);
    facingDisc(sunSmall, {-900, 2300, 450}, 35);
    for (int k = 0; k < 200; ++k) {
        // A uniform z with a uniform angle spreads the directions evenly over the band of the unit
        // sphere between z = 0.15 and z = 0.95; multiplying by 3000 places each star on the dome.
        const float a = rng.range(0.0f, 2.0f * kPi), z = rng.range(0.15f, 0.95f), r = std::sqrt(1.0f - z * z);
        facingDisc(stars, V3{std::cos(a) * r, std::sin(a) * r, z} * 3000.0f, 5.0f);
    }
    sun.write(dir, "sun");
    sunSmall.write(dir, "sun_small");
    stars.write(dir, "stars");
}

// The textured test cube: float3 position and float2 uv, stride 20.
void writeStatic(const std::filesystem::path& dir) {
    // The stride is 20 bytes: 12 for the float3 position and 8 for the float2 uv.
    MeshWriter m(20);
    const V3 c[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                     {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // Each face lists four corner indices into c. Every face gets four vertices of its own so that
    // it can carry its own uvs.
    const int faces[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}, {3, 2, 1, 0}};
    // The uv for corner k of every face: the first two corners get v = 1 and the last two get v =
    // 0.
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const auto& f : faces) {
        const auto first = static_cast<std::uint16_t>(m.vertexCount());
        for (int k = 0; k < 4; ++k) {
            const V3& p = c[f[k]];
            m.beginVertex();
            m.float3(0, p.x, p.y, p.z);
            // The float2 uv at 12, written as the tail of a float3 at 8 that repeats z.
            m.float3(8, p.z, uv[k][0], uv[k][1]);
        }
        m.quad(first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
               static_cast<std::uint16_t>(first + 3));
    }
    m.write(dir, "static");
}

// An animal of six boxes (body, neck and head, four legs) lowering its head to graze; the mesh
// holds only the indices, the positions are in its animation texture.
void writeAlpaca(const std::filesystem::path& models, const std::filesystem::path& textures) {
    struct Part {
        V3 lo, hi;
        int kind;  // 0 body, 1 head, 2 front leg, 3 hind leg
    };
    // Each part is an axis-aligned box from lo to hi, with its kind choosing how it moves.
    const Part parts[] = {{{-10, -4, 10}, {10, 4, 18}, 0}, {{8, -2.5f, 16}, {13, 2.5f, 30}, 1},
                          {{6, -4, 0}, {9, -1, 10}, 2},     {{6, 1, 0}, {9, 4, 10}, 2},
                          {{-9, -4, 0}, {-6, -1, 10}, 3},   {{-9, 1, 0}, {-6, 4, 10}, 3}};
    std::vector<V3> rest;
    std::vector<int> kinds;
    for (const Part& p : parts) {
        const V3 c[8] = {{p.lo.x, p.lo.y, p.lo.z}, {p.hi.x, p.lo.y, p.lo.z}, {p.hi.x, p.hi.y, p.lo.z},
                         {p.lo.x, p.hi.y, p.lo.z}, {p.lo.x, p.lo.y, p.hi.z}, {p.hi.x, p.lo.y, p.hi.z},
                         {p.hi.x, p.hi.y, p.hi.z}, {p.lo.x, p.hi.y, p.hi.z}};
        const int faces[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}, {3, 2, 1, 0}};
        for (const auto& f : faces) {
            // Each box face becomes six unshared vertices, so there are 6 parts × 6 faces × 6 =
            // 216 vertices in all, one texel column each, which fits within kWidth.
            for (int t : {0, 1, 2, 0, 2, 3}) {
                rest.push_back(c[f[t]]);
                kinds.push_back(p.kind);
            }
        }
    }
    constexpr int kWidth = 362, kFrames = 18;
    // Holds kFrames + 1 rows, one per frame row written below.
    AnimationFrames texels(kWidth, kFrames + 1);
    for (int f = 0; f <= kFrames; ++f) {
        // The min makes the last row (f = 18) repeat the phase of frame 17. graze is 0 at f = 0
        // and reaches 1 at f = 9, where the phase is π and the head is fully down.
        const float phase = 2.0f * kPi * static_cast<float>(std::min(f, kFrames - 1)) / kFrames;
        const float graze = 0.5f - 0.5f * std::cos(phase);
        for (std::size_t v = 0; v < rest.size(); ++v) {
            V3 p = rest[v];
            if (kinds[v] == 1) {  // the head swings down about the shoulder
                // Rotates the point about the pivot (9, 17) in the x–z plane by up to 1.1 radians.
                const float angle = 1.1f * graze, dx = p.x - 9.0f, dz = p.z - 17.0f;
                p = {9.0f + dx * std::cos(angle) + dz * std::sin(angle), p.y, 17.0f - dx * std::sin(angle) + dz * std::cos(angle)};
            } else if (kinds[v] >= 2 && p.z < 1.0f) {
                p.x += (kinds[v] == 2 ? 1.0f : -1.0f) * 1.5f * std::sin(phase);
            }
            // The head is written with shade 0.9 and every other vertex with 1.0.
            texels.set(static_cast<int>(v), f, p, kinds[v] == 1 ? 0.9f : 1.0f);
        }
    }
    writeRawHalf(textures / "Alpaca/Eating/animal.rgba.fp16", kWidth, kFrames + 1, texels.texels);
    std::vector<std::uint8_t> indices;
    // Writes the little-endian 16-bit indices 0 to 215, so vertex v reads column v of the
    // animation texture.
    for (std::size_t v = 0; v < rest.size(); ++v)
        indices.insert(indices.end(), {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)});
    // The strides file is written empty, since the mesh carries no vertex attributes.
    bundlegen::writeFile(models / "Alpaca-Idle-strides.bin", {});
    bundlegen::writeFile(models / "Alpaca-Idle-indices.bin", indices);
}

// The test texture: a checker under television-like static.
Image staticImage(int size) {
    // With a fixed seed and one draw per pixel, the noise is identical on every run.
    bundlegen::Rng rng(0x57A71C);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Uses squares of 64 pixels, which gives 8 × 8 squares at size 512.
            const bool checker = ((x / 64) + (y / 64)) % 2 == 0;
            const float n = rng.uniform();
            // The grey is 0.7 or 0.3, plus noise within ±0.125.
            const float g = (checker ? 0.7f : 0.3f) + 0.25f * (n - 0.5f);
            image.at(x, y) = {g, g, g, 1.0f};
        }
    return image;
}

}  // namespace

void writeExample(const std::filesystem::path& root, unsigned threads) {
    const std::filesystem::path models = root / "models";
    const std::filesystem::path textures = root / "textures";
    writeLandscape(models);
    writeStatic(models);
    writeAlpaca(models, textures);
    bundlegen::writeAstcMips(textures, "static", staticImage(512), 9, bundlegen::AstcOptions{4, 4, threads});
}

}  // namespace further
