/*
 * Provides the shared helpers that the scene writers build on: vector maths on V3, a fixed ripple
 * function, palette coordinates, and two image writers that both finish with bundlegen::writeFile.
 * writeRawHalf turns each float into a half through bundlegen::toHalf and stores it low byte
 * first. writeWebP clamps each channel, rounds it to a byte and encodes the result losslessly with
 * libwebp. AnimationFrames::set fills the frame-major texel array that writeRawHalf then writes
 * out.
 */
#include "tools/further/Content.h"

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace further {

V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

V3 normalized(V3 a) {
    const float l = std::sqrt(dot(a, a));
    // A zero-length input returns +z instead of dividing by zero, so a degenerate triangle passed
    // to faceNormal gets an upward normal.
    return l > 0.0f ? a * (1.0f / l) : V3{0, 0, 1};
}

V3 faceNormal(V3 a, V3 b, V3 c) { return normalized(cross(b - a, c - a)); }

V3 rotatedZ(V3 p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

float ripples(float x, float y, float seed) {
    // The weights 0.5, 0.3 and 0.2 add up to 1, and no term exceeds 1 in size, so the result
    // always stays within [-1, 1].
    return 0.5f * std::sin(x * 1.7f + seed) * std::cos(y * 1.3f - seed * 0.7f) +
           0.3f * std::sin((x + y) * 3.1f + seed * 2.3f) + 0.2f * std::cos((x - 2.0f * y) * 5.3f + seed);
}

// Returns the centre of texel k, so sampling stays clear of neighbouring colours: with count 4, k
// = 1 gives 1.5 / 4 = 0.375.
float paletteU(int k, int count) { return (static_cast<float>(k) + 0.5f) / static_cast<float>(count); }

void writeRawHalf(const std::filesystem::path& path, int width, int height, const std::vector<float>& rgba) {
    // Exactly four floats per pixel are required; for example 362 × 19 pixels needs 27512 floats.
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) throw std::logic_error("raw image size");
    std::vector<std::uint8_t> bytes(rgba.size() * 2);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const std::uint16_t h = bundlegen::toHalf(rgba[i]);
        // Each half is stored little-endian: the low byte first, then the high byte.
        bytes[2 * i] = static_cast<std::uint8_t>(h & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(h >> 8);
    }
    bundlegen::writeFile(path, bytes);
}

void writeWebP(const std::filesystem::path& path, const Image& image) {
    std::vector<std::uint8_t> rgba(image.pixels.size() * 4);
    // Clamps to [0, 1] and then rounds to the nearest byte: 0.5 becomes 127.5, which lround makes
    // 128.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        rgba[4 * i] = byte(image.pixels[i].r);
        rgba[4 * i + 1] = byte(image.pixels[i].g);
        rgba[4 * i + 2] = byte(image.pixels[i].b);
        rgba[4 * i + 3] = byte(image.pixels[i].a);
    }
    std::uint8_t* out = nullptr;
    // The row stride is width × 4 bytes. libwebp returns 0 on failure and otherwise allocates
    // `out`, which is copied and then released with WebPFree.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), image.width, image.height, image.width * 4, &out);
    if (size == 0) throw std::runtime_error("cannot encode " + path.string());
    std::vector<std::uint8_t> file(out, out + size);
    WebPFree(out);
    bundlegen::writeFile(path, file);
}

void AnimationFrames::set(int vertex, int frame, V3 p, float shade) {
    if (vertex < 0 || vertex >= width || frame < 0 || frame >= height) throw std::logic_error("animation texel");
    // Rows are frames and columns are vertices: with width 362, vertex 5 of frame 2 starts at
    // float (2 × 362 + 5) × 4 = 2916.
    float* t = &texels[(static_cast<std::size_t>(frame) * width + vertex) * 4];
    t[0] = p.x;
    t[1] = p.y;
    t[2] = p.z;
    t[3] = shade;
}

}  // namespace further
