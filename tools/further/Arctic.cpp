/*
 * Generates the arctic bay's models and textures: terrain, distant ring of peaks, sky dome, stars,
 * cloud layer, water disc, suns, a ship, sleeping-animal mounds and the animated bird, penguin and
 * seal. Static palette meshes carry a half position and a palette u, so one 16-texel palette strip
 * colours them, and the four day-time palettes reuse the same indices. Each animal is split into
 * an index-and-uv mesh plus a texture whose rows are posed frames, baked here from rest positions
 * by a pose function. writeArctic is the only entry point and calls each writer once, each with
 * its own MeshWriter.
 */
#include "tools/further/Arctic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "tools/further/Content.h"

namespace further {

namespace {

// Palette strip entries, shared by every palette-coloured model of the bay.
enum Colour : int {
    // Order matters: terrainColour adds a shade of 0 to 2 to SnowLit and RockLit, so each Lit,
    // Mid, Shade triple must stay consecutive; dayPalette lists its colours in this same order,
    // and kColours is both the entry count and the palette width.
    SnowLit, SnowMid, SnowShade, RockLit, RockMid, RockShade, IceLit, IceShade,
    Hull, Cabin, Deck, Black, White, Beak, SealGrey, Sun, kColours
};

// Each stride must equal the bytes the matching vertex function writes; here six bytes of half3
// plus the two palette-u bytes at offset 6 make 8.
constexpr std::size_t kPaletteStride = 8;   // half3 position, half palette u at 6
constexpr std::size_t kDiffuseStride = 16;  // float3 position, half2 uv at 12
constexpr std::size_t kWaterStride = 12;    // half3 position, half2 uv at 6
constexpr std::size_t kCloudStride = 16;    // float3 position, normalised byte cover at 12
constexpr std::size_t kAnimatedStride = 4;  // half2 uv

// World units; z is up. Everything lies inside the sky dome, and the dome lies within the far
// plane (115000) of every camera, which stays within 52000 of the origin.
constexpr float kDomeRadius = 60000.0f;
// Unit direction toward the sun, so a dot with a unit normal gives the cosine used for terrain
// colour and baked animal shading.
const V3 kLight = normalized({0.45f, -0.55f, 0.7f});

// Converts the palette u to half-float bits and stores them as two bytes, low byte first, at
// offset 6.
void paletteVertex(MeshWriter& m, V3 p, int colour) {
    m.beginVertex();
    m.half3(0, p.x, p.y, p.z);
    const std::uint16_t u = bundlegen::toHalf(paletteU(colour, kColours));
    m.byte2(6, static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8));
}

void paletteTriangle(MeshWriter& m, V3 a, V3 b, V3 c, int colour) {
    // Indices are 16-bit, so a mesh must stay below 65536 vertices for these casts to keep their
    // value; every triangle gets three unshared vertices, which keeps each face one flat colour.
    const auto i = static_cast<std::uint16_t>(m.vertexCount());
    paletteVertex(m, a, colour);
    paletteVertex(m, b, colour);
    paletteVertex(m, c, colour);
    m.triangle(i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2));
}

// A terrain face's colour from its height and how much it faces the low sun.
int terrainColour(V3 a, V3 b, V3 c, float snowLine) {
    // Worked case: a flat face has n = (0,0,1), so lit is about 0.70 and shade is 0. Below z 400
    // such a face becomes IceLit; ice has only two tones, so shades 1 and 2 both give IceShade.
    const V3 n = faceNormal(a, b, c);
    const float lit = dot(n, kLight);
    const float z = (a.z + b.z + c.z) / 3.0f;
    const int shade = lit > 0.55f ? 0 : (lit > 0.2f ? 1 : 2);
    if (n.z > 0.97f && z < 400.0f) return shade == 0 ? IceLit : IceShade;
    // Snow needs the face's mean height above the snow line and a slope below 60 degrees (n.z >
    // 0.5); steeper faces stay rock at any height.
    if (z > snowLine && n.z > 0.5f) return SnowLit + shade;
    return RockLit + shade;
}

// A square patch of terrain over a height function, leaving out the cells below the water.
void terrainPatch(MeshWriter& m, float cx, float cy, float half, int cells, float snowLine,
                  const std::function<float(float, float)>& height) {
    // The grid spans 2 * half in cells steps; for a massif with half 9000 and 28 cells, step is
    // about 643 units. Corners are recomputed for every cell, so height is evaluated up to four
    // times per point.
    const float step = 2.0f * half / static_cast<float>(cells);
    auto at = [&](int i, int j) {
        const float x = cx - half + step * static_cast<float>(i);
        const float y = cy - half + step * static_cast<float>(j);
        return V3{x, y, height(x, y)};
    };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const V3 p00 = at(i, j), p10 = at(i + 1, j), p11 = at(i + 1, j + 1), p01 = at(i, j + 1);
            // A cell is dropped only when all four corners lie below -20, so cells that straddle
            // the shoreline are kept whole.
            if (std::max({p00.z, p10.z, p11.z, p01.z}) < -20.0f) continue;
            paletteTriangle(m, p00, p10, p11, terrainColour(p00, p10, p11, snowLine));
            paletteTriangle(m, p00, p11, p01, terrainColour(p00, p11, p01, snowLine));
        }
    }
}

// d is the distance in radii. At the centre the height is peak * rough; at d = 1 the first term is
// 0, leaving -150. Beyond that it keeps falling, so a patch corner at d = 1.41 sits near -212 and
// its cell is skipped. At d = 0.5 with peak 4800, the first term is about 1819 * rough.
float massif(float x, float y, float cx, float cy, float radius, float peak, float seed) {
    const float d = std::hypot(x - cx, y - cy) / radius;
    const float rough = 0.75f + 0.25f * ripples(x / 2500.0f, y / 2500.0f, seed);
    return peak * std::pow(std::max(0.0f, 1.0f - d), 1.4f) * rough - 150.0f * d;
}

// A flat ice shelf with a steep edge into the water.
float shelf(float x, float y, float cx, float cy, float radius, float top) {
    // Flat at top inside radius, then a linear drop that reaches exactly -60 at 1.25 * radius; for
    // radius 1500 and top 33.5, z is -60 at d = 1875.
    const float d = std::hypot(x - cx, y - cy);
    if (d <= radius) return top;
    return top - (d - radius) * (top + 60.0f) / (0.25f * radius);
}

void writeMountains(const std::filesystem::path& dir) {
    MeshWriter m(kPaletteStride);
    struct Massif {
        float x, y, radius, peak, seed;
    };
    // Clear of the ship routes and of every camera flight.
    const Massif massifs[] = {{17000, -23000, 9000, 4800, 1.0f},  {21000, 21000, 9500, 5200, 2.0f},
                              {0, 48000, 6500, 3800, 3.0f},       {-32000, -36000, 8000, 4200, 4.0f},
                              {38000, -2000, 7000, 3600, 5.0f}};
    for (const Massif& s : massifs) {
        // Each patch's half-width equals the massif radius, so the grid just covers the area where
        // the massif rises above the water.
        terrainPatch(m, s.x, s.y, s.radius, 28, 1800.0f,
                     [&](float x, float y) { return massif(x, y, s.x, s.y, s.radius, s.peak, s.seed); });
    }
    // The penguins' two terraces, the seals' floe and the shelf the southern flights look at.
    terrainPatch(m, -10900, 7900, 2600, 26, 1e9f, [](float x, float y) {
        // The max of two shelves joins them into one surface. A snow line of 1e9 means these
        // patches never get snow: flat faces below 400 become ice and the steep edges become rock.
        return std::max(shelf(x, y, -11500, 7300, 1500, 33.5f), shelf(x, y, -10200, 8600, 1000, 66.0f));
    });
    // This shelf's top at 160 is the height the seal mounds in writeSleeping sit at.
    terrainPatch(m, -10800, -10500, 4200, 28, 1e9f, [](float x, float y) { return shelf(x, y, -10800, -10500, 3300, 160.0f); });
    terrainPatch(m, 9700, -10800, 3800, 24, 1e9f, [](float x, float y) { return shelf(x, y, 9700, -10800, 3000, 150.0f); });
    m.write(dir, "mountains1");
}

void writeDistantMountains(const std::filesystem::path& dir) {
    MeshWriter m(kPaletteStride);
    // Four rings from radius 53000 to 58500, all inside the 60000 dome. The outer two rings sit at
    // -150 under the water, and the middle two carry ridges.
    constexpr int kAround = 120;
    const float radii[] = {53000, 55000, 56500, 58500};
    auto at = [&](int i, int ring) {
        // i % kAround makes i = 120 reuse angle 0, so the last column of quads closes the ring.
        const float a = 2.0f * kPi * static_cast<float>(i % kAround) / kAround;
        const float r = radii[ring];
        float h = -150.0f;
        if (ring == 1 || ring == 2) {
            // Sampling ripples on a circle of radius 6 keeps the ridge continuous all the way
            // around; the seed differs between rings 1 and 2.
            const float ridge = 0.5f + 0.5f * ripples(std::cos(a) * 6.0f, std::sin(a) * 6.0f, 7.0f + ring);
            h = (ring == 1 ? 1800.0f : 3200.0f) + 2600.0f * ridge;
        }
        return V3{std::cos(a) * r, std::sin(a) * r, h};
    };
    for (int i = 0; i < kAround; ++i) {
        for (int ring = 0; ring < 3; ++ring) {
            const V3 a = at(i, ring), b = at(i, ring + 1), c = at(i + 1, ring + 1), d = at(i + 1, ring);
            // Seen from the bay, inside the ring.
            paletteTriangle(m, a, b, c, terrainColour(a, b, c, 3400.0f));
            // A snow line of 3400 puts snow only on the upper part of the taller ring.
            paletteTriangle(m, a, c, d, terrainColour(a, c, d, 3400.0f));
        }
    }
    m.write(dir, "mountains_distant1");
}

// float3 at offset 0 takes 12 bytes and half2 at 12 takes 4, which fills kDiffuseStride.
void diffuseVertex(MeshWriter& m, V3 p, float u, float v) {
    m.beginVertex();
    m.float3(0, p.x, p.y, p.z);
    m.half2(12, u, v);
}

// A disc facing the origin, sampling one palette texel.
void writeDisc(const std::filesystem::path& dir, const std::string& name, V3 centre, float radius) {
    MeshWriter m(kDiffuseStride);
    // The centre must not lie on the z axis, because cross(toOrigin, z) would then be zero and
    // could not be normalised; both suns passed in writeArctic are off the axis.
    const V3 toOrigin = normalized(centre * -1.0f);
    const V3 side = normalized(cross(toOrigin, {0, 0, 1}));
    const V3 up = cross(side, toOrigin);
    // Every vertex samples the Sun texel, so the disc takes whatever colour each palette sets for
    // Sun, and tinted replaces that entry per time of day.
    const float u = paletteU(Sun, kColours);
    // Vertex 0 is the centre and vertices 1 to 32 are the rim, so the index loop below builds a
    // fan.
    diffuseVertex(m, centre, u, 0.5f);
    constexpr int kSegments = 32;
    for (int i = 0; i < kSegments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / kSegments;
        diffuseVertex(m, centre + side * (std::cos(a) * radius) + up * (std::sin(a) * radius), u, 0.5f);
    }
    for (int i = 0; i < kSegments; ++i) {
        // Counter-clockwise as seen from the origin.
        m.triangle(0, static_cast<std::uint16_t>(1 + (i + 1) % kSegments), static_cast<std::uint16_t>(1 + i));
    }
    m.write(dir, name);
}

void writeSky(const std::filesystem::path& dir) {
    MeshWriter m(kDiffuseStride);
    constexpr int kAround = 48, kRings = 16;
    // From the zenith (v = 0) to a little below the horizon (v = 1), where the water meets it.
    const float lowest = 0.5f * kPi + 0.06f;
    // Each ring has kAround + 1 vertices, so the seam is duplicated and u runs from 0 to 1 without
    // wrapping: 17 rows of 49 gives 833 vertices. Row 0 collapses to the zenith point with
    // distinct u values.
    for (int j = 0; j <= kRings; ++j) {
        const float polar = lowest * static_cast<float>(j) / kRings;
        for (int i = 0; i <= kAround; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / kAround;
            const V3 p{std::sin(polar) * std::cos(a) * kDomeRadius, std::sin(polar) * std::sin(a) * kDomeRadius,
                       std::cos(polar) * kDomeRadius};
            diffuseVertex(m, p, static_cast<float>(i) / kAround, static_cast<float>(j) / kRings);
        }
    }
    auto at = [](int i, int j) { return static_cast<std::uint16_t>(j * (kAround + 1) + i); };
    // Seen from inside.
    for (int j = 0; j < kRings; ++j)
        for (int i = 0; i < kAround; ++i) m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    m.write(dir, "sky");
}

void writeStars(const std::filesystem::path& dir) {
    // Position-only vertices, a float3 of 12 bytes.
    MeshWriter m(12);
    // A fixed seed makes the star field identical on every run.
    bundlegen::Rng rng(0xA5C71C);
    const float radius = kDomeRadius - 1500.0f;
    for (int s = 0; s < 700; ++s) {
        const float a = rng.range(0.0f, 2.0f * kPi);
        // Uniform z with r = sqrt(1 - z^2) spreads stars evenly over the spherical cap, which
        // starts about 4.6 degrees above the horizon.
        const float z = rng.range(0.08f, 1.0f);
        const float r = std::sqrt(1.0f - z * z);
        const V3 c{std::cos(a) * r * radius, std::sin(a) * r * radius, z * radius};
        const V3 in = normalized(c * -1.0f);
        // When the star is near the zenith, cross with z would be nearly zero, so the x axis is
        // used as the helper instead.
        const V3 side = normalized(cross(in, std::abs(in.z) > 0.9f ? V3{1, 0, 0} : V3{0, 0, 1}));
        const V3 up = cross(side, in);
        const float size = rng.range(90.0f, 200.0f);
        // Corners at 90, 210 and 330 degrees around the centre, using 0.87 as cos 30, give a
        // near-equilateral triangle in the plane facing the origin.
        const V3 p[3] = {c + up * size, c + side * (-0.87f * size) + up * (-0.5f * size),
                         c + side * (0.87f * size) + up * (-0.5f * size)};
        const auto i = static_cast<std::uint16_t>(m.vertexCount());
        for (const V3& q : p) {
            m.beginVertex();
            m.float3(0, q.x, q.y, q.z);
        }
        // The vertices are listed in reversed order, i, i+2, i+1, which sets the winding the star
        // is seen with.
        m.triangle(i, static_cast<std::uint16_t>(i + 2), static_cast<std::uint16_t>(i + 1));
    }
    m.write(dir, "stars");
}

void writeClouds(const std::filesystem::path& dir) {
    MeshWriter m(kCloudStride);
    constexpr int kAround = 72, kRings = 12;
    // An annulus from 12000 to 48000 at height 9000, offset by up to 300 times the ripple value.
    constexpr float kInner = 12000.0f, kOuter = 48000.0f, kHeight = 9000.0f;
    for (int j = 0; j <= kRings; ++j) {
        const float r = kInner + (kOuter - kInner) * static_cast<float>(j) / kRings;
        for (int i = 0; i <= kAround; ++i) {
            // i % kAround gives the last column the same angle as the first, so position and cover
            // match exactly at the seam.
            const float a = 2.0f * kPi * static_cast<float>(i % kAround) / kAround;
            const float x = std::cos(a) * r, y = std::sin(a) * r;
            // Dense banks that thin out at both edges of the layer.
            float cover = 0.55f + 0.45f * ripples(x / 9000.0f, y / 9000.0f, 11.0f);
            // Zero cover on the first and last rings makes the layer fade out at both its inner
            // and outer edges.
            if (j == 0 || j == kRings) cover = 0.0f;
            m.beginVertex();
            m.float3(0, x, y, kHeight + 300.0f * ripples(x / 5000.0f, y / 5000.0f, 13.0f));
            // Cover is clamped to 0 to 1 and scaled to a byte; for example 0.55 becomes 140.
            m.byte1(12, static_cast<std::uint8_t>(std::lround(std::clamp(cover, 0.0f, 1.0f) * 255.0f)));
        }
    }
    auto at = [](int i, int j) { return static_cast<std::uint16_t>(j * (kAround + 1) + i); };
    // Seen from below.
    for (int j = 0; j < kRings; ++j)
        for (int i = 0; i < kAround; ++i) m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    m.write(dir, "clouds");
}

void writeWater(const std::filesystem::path& dir) {
    MeshWriter m(kWaterStride);
    constexpr int kAround = 64, kRings = 10;
    // The water extends 500 units past the dome, so it meets the sky's lowest ring. At 60500 it
    // lies under the half-float maximum of 65504, where half spacing is 32 units.
    const float radius = kDomeRadius + 500.0f;
    m.beginVertex();
    m.half3(0, 0, 0, 0);
    m.half2(6, 0.5f, 0.5f);
    for (int j = 1; j <= kRings; ++j) {
        // Rings closer together near the middle of the bay, where the cameras fly.
        const float f = static_cast<float>(j) / kRings;
        // r grows with f squared: ring 1 is at 605 and ring 10 at 60500. The uv below grows
        // linearly with f, so texture density is highest near the centre.
        const float r = radius * f * f;
        for (int i = 0; i < kAround; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / kAround;
            m.beginVertex();
            m.half3(0, std::cos(a) * r, std::sin(a) * r, 0.0f);
            // The uvs fill a disc of radius 0.5 around (0.5, 0.5), so the outermost ring touches
            // the texture's edges.
            m.half2(6, 0.5f + 0.5f * f * std::cos(a), 0.5f + 0.5f * f * std::sin(a));
        }
    }
    // Vertex 0 is the centre and ring j starts at 1 + (j - 1) * 64, which gives 641 vertices in
    // all; i % kAround closes each ring.
    auto at = [](int i, int j) { return static_cast<std::uint16_t>(1 + (j - 1) * kAround + i % kAround); };
    for (int i = 0; i < kAround; ++i) m.triangle(0, at(i, 1), at(i + 1, 1));
    for (int j = 1; j < kRings; ++j)
        for (int i = 0; i < kAround; ++i) m.quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    m.write(dir, "water_test");
}

// A closed convex-ish solid from faces given counter-clockwise from outside.
void paletteBox(MeshWriter& m, V3 lo, V3 hi, int colour) {
    const V3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                     {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Five faces, the four sides and the top; no face is emitted at lo.z.
    const int faces[5][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    for (const auto& f : faces) {
        paletteTriangle(m, c[f[0]], c[f[1]], c[f[2]], colour);
        paletteTriangle(m, c[f[0]], c[f[2]], c[f[3]], colour);
    }
}

void writeShip(const std::filesystem::path& dir) {
    MeshWriter m(kPaletteStride);
    // Hull: a deck outline pointed at +x, narrowing to a keel line.
    const V3 deck[6] = {{260, 0, 40}, {140, 55, 40}, {-200, 55, 40}, {-220, 0, 40}, {-200, -55, 40}, {140, -55, 40}};
    const V3 keel[6] = {{230, 0, -15}, {120, 25, -15}, {-180, 25, -15}, {-200, 0, -15}, {-180, -25, -15}, {120, -25, -15}};
    // Each of the six side strips joins keel edge i..n to deck edge i..n with two triangles, and n
    // wraps from 5 back to 0. The keel outline itself gets no faces.
    for (int i = 0; i < 6; ++i) {
        const int n = (i + 1) % 6;
        paletteTriangle(m, keel[i], keel[n], deck[n], Hull);
        paletteTriangle(m, keel[i], deck[n], deck[i], Hull);
    }
    // A fan from deck[0] over points 1 to 5 gives four triangles that cover the hexagonal deck.
    for (int i = 1; i < 5; ++i) paletteTriangle(m, deck[0], deck[i], deck[i + 1], Deck);
    paletteBox(m, {-150, -40, 40}, {-20, 40, 110}, Cabin);
    paletteBox(m, {-100, -12, 110}, {-70, 12, 170}, Hull);
    m.write(dir, "ship");
}

// ---------------------------------------------------------------------------------------------
// Animated animals: the meshes hold indices (and for the textured ones, palette uvs); the frames
// of the animation textures hold the positions.

// Triangles of unshared vertices, each with its palette colour; positions come per frame.
struct AnimatedModel {
    // Vertex v's column in the animation texture is v itself, and its colour is colours[v / 3].
    std::vector<V3> rest;  // three per triangle
    std::vector<int> colours;

    void triangle(V3 a, V3 b, V3 c, int colour) {
        rest.insert(rest.end(), {a, b, c});
        colours.push_back(colour);
    }
    int vertexCount() const { return static_cast<int>(rest.size()); }
};

// A double pyramid around the z axis: `ring` points at height zMid between a bottom and a top.
void spindle(AnimatedModel& model, V3 base, float zLow, float zMid, float zTop, float rx, float ry, int sides,
             const std::function<int(float angle, bool upper)>& colour) {
    // Each side adds two triangles: a lower one from bottom to the ring and an upper one from the
    // ring to top. The colour callback gets the segment's mid angle and which half it is in.
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / sides;
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / sides;
        const V3 p0 = base + V3{std::cos(a0) * rx, std::sin(a0) * ry, zMid};
        const V3 p1 = base + V3{std::cos(a1) * rx, std::sin(a1) * ry, zMid};
        const V3 bottom = base + V3{0, 0, zLow}, top = base + V3{0, 0, zTop};
        const float mid = 0.5f * (a0 + a1);
        model.triangle(bottom, p1, p0, colour(mid, false));
        model.triangle(p0, p1, top, colour(mid, true));
    }
}

using Pose = std::function<V3(V3 rest, int frame)>;

void writeAnimation(const std::filesystem::path& path, const AnimatedModel& model, int width, int frames, const Pose& pose) {
    // There is one row per frame plus a spare row. frames must be at least 1, or the frame index
    // becomes -1.
    AnimationFrames texels(width, frames + 1);
    for (int f = 0; f <= frames; ++f) {
        const int frame = std::min(f, frames - 1);  // the spare row repeats the last frame
        // Each vertex's column is its index, so width must be at least vertexCount. The bird's 18,
        // the penguin's 72 and the seal's 78 all fit the widths passed in writeAnimals.
        for (int t = 0; t < model.vertexCount() / 3; ++t) {
            V3 p[3];
            for (int k = 0; k < 3; ++k) p[k] = pose(model.rest[static_cast<std::size_t>(3 * t + k)], frame);
            // Shade comes from the posed face normal of each frame and ranges from 0.55 for faces
            // turned away from the light up to 1.0.
            const float shade = 0.55f + 0.45f * std::max(0.0f, dot(faceNormal(p[0], p[1], p[2]), kLight));
            for (int k = 0; k < 3; ++k) texels.set(3 * t + k, f, p[k], shade);
        }
    }
    writeRawHalf(path, width, frames + 1, texels.texels);
}

void writeAnimatedMesh(const std::filesystem::path& dir, const std::string& name, const AnimatedModel& model,
                       bool withUv) {
    // Without uvs, the indices are simply 0 to n-1, written as 16-bit values with the low byte
    // first.
    if (!withUv) {
        // No vertex layout: an empty vertex file and the indices alone.
        std::vector<std::uint8_t> indices;
        for (int v = 0; v < model.vertexCount(); ++v)
            indices.insert(indices.end(), {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)});
        bundlegen::writeFile(dir / (name + "-strides.bin"), {});
        bundlegen::writeFile(dir / (name + "-indices.bin"), indices);
        return;
    }
    MeshWriter m(kAnimatedStride);
    for (int v = 0; v < model.vertexCount(); ++v) {
        m.beginVertex();
        // All three vertices of triangle v / 3 take that triangle's palette u.
        m.half2(0, paletteU(model.colours[static_cast<std::size_t>(v / 3)], kColours), 0.5f);
        m.index(static_cast<std::uint16_t>(v));
    }
    m.write(dir, name);
}

AnimatedModel penguin() {
    AnimatedModel p;
    // With six sides the segment mid angles are 30, 90, ..., 330 degrees. Only 30 and 330 have cos
    // > 0.2, so a white front faces +x and the rest is black.
    auto body = [](float angle, bool) { return std::cos(angle) > 0.2f ? White : Black; };
    spindle(p, {0, 0, 0}, 0.0f, 30.0f, 62.0f, 16.0f, 14.0f, 6, body);
    // The head spans z 56 to 80, offset 2 toward +x; the body spans 0 to 62, widest at z 30.
    spindle(p, {2, 0, 0}, 56.0f, 68.0f, 80.0f, 9.0f, 8.0f, 5, [](float, bool) { return Black; });
    // The two beak triangles meet at the tip (18, 0, 68), one above and one below it.
    p.triangle({9, -2, 70}, {18, 0, 68}, {9, 2, 70}, Beak);
    p.triangle({9, 2, 66}, {18, 0, 68}, {9, -2, 66}, Beak);
    return p;
}

AnimatedModel seal() {
    AnimatedModel s;
    // Lying along x, head at +x; one model unit is about 20 world units at the tables' scales.
    spindle(s, {0, 0, 0}, 0.0f, 1.6f, 3.2f, 5.5f, 2.2f, 8, [](float, bool upper) { return upper ? SealGrey : RockMid; });
    // The head runs from about x 3.7 to 7.3, in front of the body's tip at 5.5.
    spindle(s, {5.5f, 0, 0}, 0.6f, 2.4f, 3.8f, 1.8f, 1.4f, 5, [](float, bool) { return SealGrey; });
    return s;
}

AnimatedModel bird() {
    AnimatedModel b;
    // Each part is emitted twice with opposite winding, so it shows from both sides. The colour 0
    // is never used, because the bird mesh is written without uvs.
    b.triangle({8, 0, 0}, {-6, 1.5f, 0}, {-6, -1.5f, 0}, 0);
    b.triangle({8, 0, 0}, {-6, -1.5f, 0}, {-6, 1.5f, 0}, 0);
    // Wings: root along the body, tip far out on either side.
    b.triangle({3, 1, 0}, {-3, 1, 0}, {-1, 20, 0}, 0);
    b.triangle({3, 1, 0}, {-1, 20, 0}, {-3, 1, 0}, 0);
    b.triangle({-3, -1, 0}, {3, -1, 0}, {-1, -20, 0}, 0);
    b.triangle({-3, -1, 0}, {-1, -20, 0}, {3, -1, 0}, 0);
    return b;
}

// One full sine cycle over frames; frame == frames gives sin(2 pi), about 0, so the loop closes.
float wave(int frame, int frames) { return std::sin(2.0f * kPi * static_cast<float>(frame) / static_cast<float>(frames)); }

void writeAnimals(const std::filesystem::path& models, const std::filesystem::path& textures) {
    const AnimatedModel b = bird();
    writeAnimatedMesh(models, "bird1", b, false);
    // Three wing positions: up, level, down.
    writeAnimation(textures / "bird.rgba.fp16", b, 133, 3, [](V3 p, int frame) {
        // Frame 0 lifts the wing by 0.6 * |y|, frame 1 is level and frame 2 lowers it. The span is
        // scaled by 0.9 at frames 0 and 2, so a wingtip at y 20 goes to (y 18, z +12) at frame 0.
        const float lift = (1.0f - static_cast<float>(frame)) * 0.6f * std::abs(p.y);
        return V3{p.x, p.y * (1.0f - 0.1f * std::abs(1.0f - static_cast<float>(frame))), p.z + lift};
    });

    const AnimatedModel p = penguin();
    writeAnimatedMesh(models, "penguin-idle", p, true);
    writeAnimatedMesh(models, "penguin-idle2", p, true);
    // Idle: a slow sway; the second idle: a look around with the head and a bob.
    writeAnimation(textures / "penguin/idle/animal.rgba.fp16", p, 341, 15, [](V3 q, int frame) {
        // The sway grows with height: 0 at the feet and at most 4.8 units in x at z 80.
        const float sway = 0.12f * wave(frame, 15) * q.z / 80.0f;
        return V3{q.x + sway * 40.0f, q.y, q.z};
    });
    writeAnimation(textures / "penguin/idle2/animal.rgba.fp16", p, 238, 10, [](V3 q, int frame) {
        // Only points above z 55 turn (the head, beak and top of the body), by up to 0.6 passed to
        // rotatedZ. The bob uses only the positive half of the wave, up to 3 units.
        const float turn = q.z > 55.0f ? 0.6f * wave(frame, 10) : 0.0f;
        V3 r = rotatedZ(q, turn);
        r.z += 3.0f * std::max(0.0f, wave(frame, 10));
        return r;
    });

    const AnimatedModel s = seal();
    writeAnimatedMesh(models, "seal-idle", s, true);
    writeAnimation(textures / "seal/idle/animal.rgba.fp16", s, 263, 9, [](V3 q, int frame) {
        // Only points past x 3.5 rise, in proportion to the distance; the head tip at 7.3 peaks at
        // about 4.6.
        const float raise = q.x > 3.5f ? 1.2f * std::max(0.0f, wave(frame, 9)) * (q.x - 3.5f) : 0.0f;
        return V3{q.x, q.y, q.z + raise};
    });
    // Walking: the body humps in a wave running from tail to head.
    writeAnimation(textures / "seal/walk/animal.rgba.fp16", s, 263, 12, [](V3 q, int frame) {
        // Because phase falls with x and rises with frame, a crest moves toward +x over time. At
        // frame 0, x = -2.75 gives phase pi/2 and the full lift. Points at z 0.5 or below get 0.3
        // of the lift.
        const float phase = 2.0f * kPi * (static_cast<float>(frame) / 12.0f - q.x / 11.0f);
        return V3{q.x, q.y, q.z + 0.6f * std::max(0.0f, std::sin(phase)) * (q.z > 0.5f ? 1.0f : 0.3f)};
    });
}

// Sleeping animals at night: low mounds where the colonies stand by day.
void writeSleeping(const std::filesystem::path& dir) {
    MeshWriter m(kDiffuseStride);
    // Each mound is a seven-sided fan from an apex h above the given point.
    auto mound = [&](V3 at, float rx, float ry, float h, int colour) {
        const float u = paletteU(colour, kColours);
        const auto first = static_cast<std::uint16_t>(m.vertexCount());
        diffuseVertex(m, at + V3{0, 0, h}, u, 0.5f);
        constexpr int kSides = 7;
        for (int i = 0; i < kSides; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / kSides;
            diffuseVertex(m, at + V3{std::cos(a) * rx, std::sin(a) * ry, 0}, u, 0.5f);
        }
        for (int i = 0; i < kSides; ++i)
            m.triangle(first, static_cast<std::uint16_t>(first + 1 + i),
                       static_cast<std::uint16_t>(first + 1 + (i + 1) % kSides));
    };
    const V3 penguins[] = {{-10800, 7230, 37.26f}, {-12330, 6800, 33.5f}, {-10150, 8800, 69.5f}, {-11300, 8100, 33.5f}};
    for (const V3& p : penguins) mound(p, 45, 40, 35, Black);
    // These sit at z 160, the top of the shelf centred at (-10800, -10500) in writeMountains, and
    // within its 3300 radius.
    const V3 seals[] = {{-10197, -11412, 160}, {-11490, -10868, 160}, {-8848, -10551, 160}, {-9098, -9784, 160}};
    for (const V3& s : seals) mound(s, 130, 60, 55, SealGrey);
    m.write(dir, "animals_sleeping");
}

// ---------------------------------------------------------------------------------------------
// Textures

using Palette = std::array<Rgba, kColours>;

// Maps 0 to 255 channels onto 0 to 1, always opaque.
Rgba rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

Palette dayPalette() {
    // 16 entries in Colour enum order; kColours fixes the array size.
    return {rgb(245, 250, 255), rgb(214, 228, 242), rgb(168, 190, 216), rgb(122, 120, 128), rgb(92, 90, 100),
            rgb(62, 60, 72),    rgb(232, 242, 250), rgb(184, 204, 224), rgb(66, 42, 36),    rgb(236, 236, 230),
            rgb(152, 112, 72),  rgb(28, 28, 36),    rgb(242, 242, 240), rgb(242, 152, 42),  rgb(112, 106, 102),
            rgb(255, 250, 228)};
}

Palette tinted(Rgba tint, Rgba sun) {
    Palette p = dayPalette();
    // Multiplies every entry by the tint, then sets Sun on its own so the sun disc is not darkened
    // by the tint.
    for (Rgba& c : p) c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, 1.0f};
    p[Sun] = sun;
    return p;
}

void writePalette(const std::filesystem::path& path, const Palette& palette) {
    // One texel per palette entry, 16 wide and 1 high.
    Image image(kColours, 1);
    for (int k = 0; k < kColours; ++k) image.at(k, 0) = palette[static_cast<std::size_t>(k)];
    writeWebP(path, image);
}

// A vertical gradient from the zenith (row 0) to the horizon.
void writeSkyImage(const std::filesystem::path& path, Rgba zenith, Rgba horizon) {
    writeWebP(path, bundlegen::paint(4, 128, [&](float, float v) {
                  // t = v^1.6 keeps the zenith colour longer; at v = 0.5, t is about 0.33. Row 0
                  // matches the sky mesh's v = 0 at the zenith.
                  const float t = std::pow(v, 1.6f);
                  return Rgba{zenith.r + (horizon.r - zenith.r) * t, zenith.g + (horizon.g - zenith.g) * t,
                              zenith.b + (horizon.b - zenith.b) * t, 1.0f};
              }));
}

// Bright lines between the cells of a jittered grid that wraps at the image's edges.
Image causticsImage(int size) {
    constexpr int kCells = 4;
    bundlegen::Rng rng(0xC0FFEE);
    // A 4x4 grid with one fixed-seed point per cell, each kept within 0.15 to 0.85 of its cell.
    std::array<std::array<float, 2>, kCells * kCells> points{};
    for (auto& p : points) p = {rng.range(0.15f, 0.85f), rng.range(0.15f, 0.85f)};
    return bundlegen::paint(size, size, [&](float u, float v) {
        // 9 is larger than any distance in the loop, so the first points found replace it.
        float f1 = 9.0f, f2 = 9.0f;
        // The extra ring of cells from -1 to 4 takes its points by modulo from the opposite edge,
        // so the pattern tiles seamlessly.
        for (int cy = -1; cy <= kCells; ++cy) {
            for (int cx = -1; cx <= kCells; ++cx) {
                const auto& p = points[static_cast<std::size_t>(((cy + kCells) % kCells) * kCells + (cx + kCells) % kCells)];
                const float dx = (static_cast<float>(cx) + p[0]) / kCells - u;
                const float dy = (static_cast<float>(cy) + p[1]) / kCells - v;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < f1) {
                    f2 = f1;
                    f1 = d;
                } else if (d < f2) {
                    f2 = d;
                }
            }
        }
        // f2 - f1 is near zero at the boundary between the two nearest points. The line is 1 there
        // and fades to 0 at a gap of 0.06; a gap of 0.03 gives 0.5.
        const float line = 1.0f - std::clamp((f2 - f1) / 0.06f, 0.0f, 1.0f);
        return Rgba{line, line, line, 1.0f};
    });
}

void writeTextures(const std::filesystem::path& dir, unsigned threads) {
    writePalette(dir / "palette-day.webp", dayPalette());
    writePalette(dir / "palette-night.webp", tinted({0.22f, 0.28f, 0.45f, 1}, rgb(222, 228, 238)));
    writePalette(dir / "palette-sunrise.webp", tinted({1.0f, 0.84f, 0.68f, 1}, rgb(255, 172, 82)));
    writePalette(dir / "palette-sunset.webp", tinted({0.86f, 0.64f, 0.8f, 1}, rgb(255, 118, 92)));
    writeSkyImage(dir / "sky-day.webp", rgb(72, 140, 210), rgb(204, 232, 246));
    writeSkyImage(dir / "sky-night.webp", rgb(4, 8, 28), rgb(26, 50, 86));
    writeSkyImage(dir / "sky-sunrise.webp", rgb(92, 122, 172), rgb(250, 202, 142));
    writeSkyImage(dir / "sky-sunset.webp", rgb(58, 48, 112), rgb(242, 140, 150));

    // ASTC with 4x4 blocks, encoded on the given number of threads.
    const bundlegen::AstcOptions astc{4, 4, threads};
    // Interleaved-gradient noise: a cheap dither pattern without low frequencies.
    bundlegen::writeAstc(dir, "blue-noise-16", bundlegen::paint(16, 16, [](float u, float v) {
                             // The value is constant over each of the 16x16 texels and depends
                             // only on the texel's integer coordinates.
                             const float x = std::floor(u * 16.0f), y = std::floor(v * 16.0f);
                             const float n = std::fmod(52.9829189f * std::fmod(0.06711056f * x + 0.00583715f * y, 1.0f), 1.0f);
                             return Rgba{n, n, n, 1.0f};
                         }),
                         astc);
    // A 64-texel image with 6 levels runs down to 2x2.
    bundlegen::writeAstcMips(dir, "caustics1", causticsImage(64), 6, astc);
}

}  // namespace

// Writes meshes into root/models and textures into root/textures; writeAnimals writes into both.
// Each writer is independent of the others.
void writeArctic(const std::filesystem::path& root, unsigned threads) {
    const std::filesystem::path models = root / "models";
    const std::filesystem::path textures = root / "textures";
    writeMountains(models);
    writeDistantMountains(models);
    // Both suns lie inside the dome, about 57700 and 54400 from the origin.
    writeDisc(models, "sun", {-20000, -45000, 30000}, 2600);
    writeDisc(models, "sun2", {15000, -52000, 5200}, 3600);
    writeWater(models);
    writeSky(models);
    writeStars(models);
    writeClouds(models);
    writeShip(models);
    writeAnimals(models, textures);
    writeSleeping(models);
    writeTextures(textures, threads);
}

}  // namespace further
