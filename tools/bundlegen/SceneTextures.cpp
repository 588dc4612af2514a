#include "tools/bundlegen/SceneTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/bundlegen/City.h"
#include "tools/bundlegen/Output.h"

namespace bundlegen {

namespace {

constexpr float kPi = 3.14159265f;

std::uint32_t hash(std::uint32_t a, std::uint32_t b, std::uint32_t salt) {
    std::uint32_t h = a * 0x8DA6B343u ^ b * 0xD8163841u ^ salt * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
float hash01(std::uint32_t a, std::uint32_t b, std::uint32_t salt) {
    return static_cast<float>(hash(a, b, salt) >> 8) * (1.0f / 16777216.0f);
}

float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The scene's fog colour: the sky meets it at the horizon.
constexpr Rgba kFog{0.145f, 0.137f, 0.141f, 1};

// The night sky without the city's glow: deep blue, darker towards the zenith. The distant blocks'
// walls are about its low colour, so that a fogged block and the sky behind it agree.
Rgba nightSky(float elevation) {
    const Rgba low{0.018f, 0.024f, 0.048f, 1};
    const Rgba high{0.004f, 0.009f, 0.03f, 1};
    return mix(low, high, smooth(10, 70, elevation));
}

// The glow of the city: the share of fog colour in the sky at an elevation, as the fog shaders
// thin their fog with the height of the view ray (exp of -10 times its slope).
float horizonHaze(float elevation) {
    if (elevation <= 0) return 1.0f;
    return std::exp(-10.0f * std::tan(std::min(elevation, 89.0f) * kPi / 180.0f));
}

// Night sky colour by elevation in degrees: the fog colour at and below the horizon, darkening upwards.
Rgba skyColor(float elevation) { return mix(nightSky(elevation), kFog, horizonHaze(elevation)); }

Image skyTexture() {
    return paint(16, 256, [](float, float v) {
        // The dome's v is t with elevation = -12 + 102 t^2 degrees.
        return skyColor(-12.0f + 102.0f * v * v);
    });
}

// 16 x 16 blue noise by void and cluster: each rank goes to the emptiest place left.
Image blueNoise() {
    constexpr int N = 16;
    std::vector<int> rank(N * N, -1);
    std::vector<float> energy(N * N, 0.0f);
    auto splat = [&](int px, int py) {
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                int dx = std::abs(x - px), dy = std::abs(y - py);
                dx = std::min(dx, N - dx);
                dy = std::min(dy, N - dy);
                energy[y * N + x] += std::exp(-static_cast<float>(dx * dx + dy * dy) / (2 * 1.9f * 1.9f));
            }
        }
    };
    Rng rng(0x5EED0004);
    for (int r = 0; r < N * N; ++r) {
        int best = -1;
        float bestEnergy = 1e30f;
        const int start = rng.below(N * N);
        for (int k = 0; k < N * N; ++k) {
            const int i = (start + k) % (N * N);
            if (rank[i] < 0 && energy[i] < bestEnergy) {
                bestEnergy = energy[i];
                best = i;
            }
        }
        rank[best] = r;
        splat(best % N, best / N);
    }
    Image image(N, N);
    for (int i = 0; i < N * N; ++i) {
        const float g = (static_cast<float>(rank[i]) + 0.5f) / (N * N);
        image.pixels[i] = {g, g, g, 1};
    }
    return image;
}

struct WindowCell {
    bool glass;     // inside the window pane
    int column, row;
    float fx, fy;   // position inside the bay
};

WindowCell facadeCell(float u, float v) {
    const float x = u * kFacadeColumns, y = v * kFacadeRows;
    WindowCell c;
    c.column = static_cast<int>(x);
    c.row = static_cast<int>(y);
    c.fx = x - static_cast<float>(c.column);
    c.fy = y - static_cast<float>(c.row);
    const bool mullion = std::abs(c.fx - 0.5f) < 0.025f;
    c.glass = c.fx > 0.1f && c.fx < 0.9f && c.fy > 0.24f && c.fy < 0.88f && !mullion;
    return c;
}

Image facadeDiffuse() {
    // rgb: wall colour; alpha: glass (how much the environment reflects).
    return paint(2048, 1024, [](float u, float v) {
        const WindowCell c = facadeCell(u, v);
        const float grain = 0.9f + 0.1f * hash01(static_cast<std::uint32_t>(u * 2048), static_cast<std::uint32_t>(v * 1024), 7);
        if (c.glass) {
            const float tint = hash01(c.column, c.row, 11) * 0.03f;
            return Rgba{0.05f + tint, 0.06f + tint, 0.08f + tint, 1.0f};
        }
        const float band = c.fy < 0.16f ? 0.82f : 1.0f;  // slab edge between storeys
        const float k = grain * band;
        return Rgba{0.36f * k, 0.35f * k, 0.37f * k, 0.0f};
    });
}

Image facadeEmission() {
    // rgb: light from the window; alpha: the window's rank for switching lights off (0 = unlit).
    const Rgba palette[] = {{1.0f, 0.74f, 0.42f, 1}, {1.0f, 0.86f, 0.58f, 1}, {0.82f, 0.88f, 1.0f, 1},
                            {0.95f, 0.55f, 0.25f, 1}, {0.45f, 0.6f, 0.95f, 1}, {1.0f, 0.8f, 0.5f, 1}};
    return paint(2048, 1024, [&](float u, float v) {
        const WindowCell c = facadeCell(u, v);
        if (!c.glass) return Rgba{0, 0, 0, 0};
        const std::uint32_t col = static_cast<std::uint32_t>(c.column), row = static_cast<std::uint32_t>(c.row);
        // Lit windows come in runs along storeys and in columns, as in real blocks at night.
        const float storey = hash01(row, 0, 21), stack = hash01(col, 0, 22), own = hash01(col, row, 23);
        const float p = 0.08f + 0.4f * storey * storey * storey + 0.18f * stack * stack;
        if (own > p) return Rgba{0, 0, 0, 0};
        const Rgba base = palette[hash(col, row, 24) % 6];
        float k = 0.3f + 0.3f * hash01(col, row, 25);
        k *= 0.8f + 0.2f * smooth(0.24f, 0.88f, c.fy);              // brighter under the ceiling
        if (hash01(col, row, 26) < 0.25f && std::fmod(c.fy * 22.0f, 1.0f) < 0.35f) k *= 0.45f;  // blinds
        const float rankValue = 0.02f + 0.96f * hash01(col, row, 27);  // below 1: lights 0 turns every window off
        return Rgba{base.r * k, base.g * k, base.b * k, rankValue};
    });
}

Image distantTexture() {
    // 32 x 32 bays of 8 texels, drawn unlit: walls about as dark as the sky above the glow, and a
    // few faint windows scattered over them, more on some storeys than on others.
    return paint(256, 256, [](float u, float v) {
        const float x = u * 32, y = v * 32;
        const int cx = static_cast<int>(x), cy = static_cast<int>(y);
        const float fx = x - static_cast<float>(cx), fy = y - static_cast<float>(cy);
        const bool pane = fx > 0.2f && fx < 0.8f && fy > 0.3f && fy < 0.8f;
        const Rgba wall = nightSky(0);
        if (!pane) return wall;
        const float lit = hash01(cx, cy, 31);
        const float storey = hash01(cy, 0, 32);
        if (lit > 0.04f + 0.12f * storey * storey) return Rgba{wall.r * 0.8f, wall.g * 0.8f, wall.b * 0.8f, 1};
        const float k = 0.18f + 0.22f * hash01(cx, cy, 33);
        return Rgba{1.0f * k, 0.8f * k, 0.55f * k, 1};
    });
}

// Neon signs: glowing strokes in 4 x 8 cells of 128 x 64 texels. Cells 24 to 31 are the upright
// signs', whose u runs up the sign: their strokes are laid out in the sign's own frame (64 across,
// 256 down from the top, about square in world units) with the letters stacked upright.
// - The tubes stay below 0.72 in every channel (whiter along their middle) and the glow layer at 0.35 at most: the picture adds the
//   sign, the wall behind it and the bloom, and a sign that saturates turns white and loses its
//   letters under the glow.
// - The glow around a tube is narrow in the sign itself; the bloom makes the wide one.
constexpr int kUprightCell = 24;
constexpr float kUprightStretch = 2.0f;  // sign-frame units per texel along u
constexpr float kTube = 0.58f, kTubeWhite = 0.04f, kHotWhite = 0.1f, kHalo = 0.2f, kGlowGain = 4.0f, kGlowCap = 0.35f;

struct Stroke {
    float x0, y0, x1, y1;
};

float strokeDistance(float px, float py, const Stroke& s) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const float len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    const float ex = s.x0 + t * dx - px, ey = s.y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Seven-segment letters read as lettering from a distance.
void addGlyph(std::vector<Stroke>& out, float x, float y, float w, float h, unsigned segments) {
    const float m = y + h * 0.5f;
    const Stroke segs[7] = {{x, y, x + w, y},         {x + w, y, x + w, m},     {x + w, m, x + w, y + h},
                            {x, y + h, x + w, y + h}, {x, m, x, y + h},         {x, y, x, m},
                            {x, m, x + w, m}};
    for (int i = 0; i < 7; ++i) {
        if (segments & (1u << i)) out.push_back(segs[i]);
    }
}

std::vector<Stroke> signStrokes(int cell, Rng& rng) {
    std::vector<Stroke> s;
    static const unsigned letters[] = {0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71, 0x3D, 0x76, 0x06, 0x1E,
                                       0x38, 0x54, 0x3F, 0x73, 0x50, 0x6D, 0x78, 0x3E, 0x6E, 0x5B};
    if (cell >= kUprightCell) {  // letters stacked down the sign, in its own frame
        const int n = 3 + rng.below(4);
        const float slot = 232.0f / static_cast<float>(n);
        const float h = std::min(slot * 0.72f, 52.0f), w = std::min(34.0f, h * 0.75f);
        for (int i = 0; i < n; ++i)
            addGlyph(s, 32 - w * 0.5f, 12 + static_cast<float>(i) * slot + (slot - h) * 0.5f, w, h, letters[rng.below(20)]);
        return s;
    }
    switch (cell % 4) {
        case 0: {  // framed word
            s.push_back({10, 10, 118, 10});
            s.push_back({118, 10, 118, 54});
            s.push_back({118, 54, 10, 54});
            s.push_back({10, 54, 10, 10});
            const int n = 3 + rng.below(3);
            const float w = 80.0f / static_cast<float>(n);
            for (int i = 0; i < n; ++i) addGlyph(s, 24 + static_cast<float>(i) * w, 20, w * 0.6f, 24, letters[rng.below(20)]);
            break;
        }
        case 1: {  // word
            const int n = 3 + rng.below(4);
            const float w = 104.0f / static_cast<float>(n);
            for (int i = 0; i < n; ++i) addGlyph(s, 12 + static_cast<float>(i) * w, 12, w * 0.62f, 40, letters[rng.below(20)]);
            break;
        }
        case 2: {  // ring and bars
            constexpr int kSides = 20;
            for (int i = 0; i < kSides; ++i) {
                const float a0 = 2 * kPi * static_cast<float>(i) / kSides, a1 = 2 * kPi * static_cast<float>(i + 1) / kSides;
                s.push_back({32 + 20 * std::cos(a0), 32 + 20 * std::sin(a0), 32 + 20 * std::cos(a1), 32 + 20 * std::sin(a1)});
            }
            s.push_back({64, 22, 116, 22});
            s.push_back({64, 32, 104, 32});
            s.push_back({64, 42, 112, 42});
            break;
        }
        default: {  // chevrons
            for (int i = 0; i < 4; ++i) {
                const float x = 14 + static_cast<float>(i) * 26;
                s.push_back({x, 12, x + 16, 32});
                s.push_back({x + 16, 32, x, 52});
            }
            break;
        }
    }
    return s;
}

Image neonAtlas() {
    const Rgba colours[] = {{1.0f, 0.2f, 0.7f, 1}, {0.2f, 0.9f, 1.0f, 1}, {0.65f, 0.3f, 1.0f, 1}, {0.3f, 1.0f, 0.45f, 1},
                            {1.0f, 0.55f, 0.15f, 1}, {1.0f, 0.15f, 0.22f, 1}, {0.3f, 0.5f, 1.0f, 1}, {1.0f, 0.85f, 0.2f, 1}};
    Rng rng(0x5EED0005);
    std::vector<std::vector<Stroke>> strokes;
    std::vector<Rgba> tint;
    for (int cell = 0; cell < 32; ++cell) {
        strokes.push_back(signStrokes(cell, rng));
        tint.push_back(colours[(cell * 5 + 3) % 8]);
    }
    Image image(512, 512);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const int cell = (y / 64) * 4 + x / 128;
            const float px = static_cast<float>(x % 128) + 0.5f, py = static_cast<float>(y % 64) + 0.5f;
            // The point in the frame its strokes are drawn in.
            const bool upright = cell >= kUprightCell;
            const float sx = upright ? py : px, sy = upright ? (128.0f - px) * kUprightStretch : py;
            float d = 1e9f;
            for (const Stroke& s : strokes[static_cast<std::size_t>(cell)]) d = std::min(d, strokeDistance(sx, sy, s));
            const float core = 1.0f - smooth(1.3f, 2.8f, d), hot = 1.0f - smooth(0.3f, 1.3f, d);
            const float halo = std::exp(-d / 3.0f) * kHalo * (1.0f - core);
            const float edge = smooth(0, 5, std::min({px, py, 128 - px, 64 - py}));
            const Rgba c = tint[static_cast<std::size_t>(cell)];
            auto channel = [&](float tint) { return ((tint * kTube + kTubeWhite) * core + kHotWhite * hot + tint * halo) * edge; };
            image.at(x, y) = {channel(c.r), channel(c.g), channel(c.b), 1};
        }
    }
    // The lamps' glow colours, one 4 x 4 block each (lampGlowShells).
    for (const LampGlowShell& shell : lampGlowShells()) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) image.at(shell.texelX + x, shell.texelY + y) = {shell.red, shell.green, shell.blue, 1};
        }
    }
    return image;
}

Image neonGlow(const Image& atlas) {
    // The atlas at 32 x 32, a little brighter and capped: the bloom layer of the same signs.
    Image small = atlas;
    while (small.width > 32) small = downsample(small);
    for (Rgba& p : small.pixels) {
        p.r = std::min(kGlowCap, p.r * kGlowGain);
        p.g = std::min(kGlowCap, p.g * kGlowGain);
        p.b = std::min(kGlowCap, p.b * kGlowGain);
    }
    return small;
}

Image lampFlare(int size) {
    // Nearly flat and dim: the lights of a lamp add up on one spot of the bloom from afar and must
    // stay red there (their colour's green and blue saturate last), while each still lights its
    // whole round sprite.
    return paint(size, size, [](float u, float v) {
        const float dx = u - 0.5f, dy = v - 0.5f;
        const float r2 = (dx * dx + dy * dy) * 4.0f;
        const float k = (0.48f + 0.17f * std::exp(-r2 * 3.0f)) * (1.0f - smooth(0.8f, 1.0f, std::sqrt(r2)));
        return Rgba{k, k, k, k};
    });
}

Image pointLight(int size) {
    // A light seen from afar: a saturated core a sixth of the sprite across (the point-size
    // uniform's width), a halo falling off around it, nothing at the rim.
    return paint(size, size, [](float u, float v) {
        const float r = 2.0f * std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        const float core = 1.0f - smooth(0.12f, 0.2f, r);
        const float halo = 0.55f * std::exp(-r * r * 9.0f) + 0.12f * std::exp(-r * 4.0f);
        const float k = std::min(1.0f, core + halo * (1.0f - smooth(0.75f, 1.0f, r)));
        return Rgba{k, k, k, 1};
    });
}

Rgba environment(const std::array<float, 3>& w) {
    // Night sky above, the lit shore all around the horizon, dark water below.
    const float len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const float elevation = std::asin(w[2] / len) * 180.0f / kPi;
    const float azimuth = std::atan2(w[1], w[0]);
    Rgba c = skyColor(elevation);
    if (elevation < 0) c = mix(Rgba{0.03f, 0.04f, 0.05f, 1}, c, std::exp(elevation / 2.0f));
    if (elevation > -2 && elevation < 7) {
        const std::uint32_t ax = static_cast<std::uint32_t>((azimuth + kPi) * 60.0f);
        const std::uint32_t ey = static_cast<std::uint32_t>((elevation + 2) * 6.0f);
        const float block = hash01(ax / 3, 0, 41);
        if (elevation < 1 + 6 * block && hash01(ax, ey, 42) < 0.35f) {
            const float k = 0.5f + 0.5f * hash01(ax, ey, 43);
            c = {c.r + 0.9f * k, c.g + 0.7f * k, c.b + 0.45f * k, 1};
        }
    }
    return c;
}

}  // namespace

std::array<float, 3> cubeToWorld(const std::array<float, 3>& cube) { return {cube[0], -cube[2], cube[1]}; }

void writeSceneTextures(const std::filesystem::path& sceneRoot, unsigned threads) {
    const std::filesystem::path dir = sceneRoot / "textures";
    const AstcOptions fine{4, 4, threads};
    const AstcOptions coarse{8, 8, threads};

    writeAstc(dir, "sky-night", skyTexture(), fine);
    writeAstc(dir, "blue-noise-16", blueNoise(), fine);
    writeAstcMips(dir, "diffuse2", facadeDiffuse(), 11, coarse);
    writeAstcMips(dir, "emission2", facadeEmission(), 11, coarse);
    for (int face = 0; face < 6; ++face) {
        const Image image = paint(64, 64, [face](float s, float t) { return environment(cubeToWorld(cubeDirection(face, s, t))); });
        writeAstc(dir, std::string("cubemaps/1/sky") + kCubeFaceSuffixes[static_cast<std::size_t>(face)], image, fine);
    }
    writeAstcMips(dir, "distant", distantTexture(), 8, fine);
    const Image atlas = neonAtlas();
    writeAstcMips(dir, "neon", atlas, 9, fine);
    writeAstcMips(dir, "flare", lampFlare(8), 3, fine);
    writeAstc(dir, "dust", pointLight(64), fine);
    writeAstcMips(dir, "neon2", neonGlow(atlas), 5, fine);
}

}  // namespace bundlegen
