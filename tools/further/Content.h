// Shared pieces of the further scenes' stand-in content: vectors, flat-shaded triangle writers for
// the scenes' vertex layouts, raw half-float images and lossless WebP files. Models are wound
// counter-clockwise as seen from the side they show, as every model of the bundle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/bundlegen/Images.h"
#include "tools/bundlegen/Output.h"

namespace further {

using bundlegen::Image;
using bundlegen::MeshWriter;
using bundlegen::Rgba;

constexpr float kPi = 3.14159265f;

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
V3 cross(V3 a, V3 b);
float dot(V3 a, V3 b);
V3 normalized(V3 a);
// The unit normal of a counter-clockwise triangle.
V3 faceNormal(V3 a, V3 b, V3 c);
// Rotated about z by `angle` radians.
V3 rotatedZ(V3 p, float angle);

// A smooth deterministic value in about [-1, 1] over the plane, for terrain and cover.
float ripples(float x, float y, float seed);

// One texel row of a palette holding `count` colours: the u of colour k.
float paletteU(int k, int count);

// A raw half-float RGBA image: rows of width x 8 bytes, no header.
void writeRawHalf(const std::filesystem::path& path, int width, int height, const std::vector<float>& rgba);
// A lossless WebP (bytes taken as linear colour).
void writeWebP(const std::filesystem::path& path, const Image& image);

// Vertex animation texels: vertex v of frame f is texel (v, f); w is the vertex's shade.
struct AnimationFrames {
    int width = 0;
    int height = 0;
    std::vector<float> texels;  // width x height x 4

    AnimationFrames(int w, int h) : width(w), height(h), texels(static_cast<std::size_t>(w) * h * 4, 0.0f) {}
    void set(int vertex, int frame, V3 p, float shade);
};

}  // namespace further
