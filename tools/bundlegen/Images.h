// RGBA float images painted by the generators, their mip chains and cube faces, and their ASTC
// files. Row 0 of an image is texture coordinate v = 0 (the first row the GPU reads).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bundlegen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Fills every pixel from its centre's texture coordinate (u, v) in [0, 1].
Image paint(int width, int height, const std::function<Rgba(float u, float v)>& shade);
// The next mip level: each side halved (never below 1), 2x2 box average.
Image downsample(const Image& image);
// Level 0 and every level down to 1x1.
std::vector<Image> mipChain(Image base);

struct AstcOptions {
    int blockWidth = 4;
    int blockHeight = 4;
    unsigned threads = 1;
};

// The .astc file: 16-byte header, then the blocks row by row.
std::vector<std::uint8_t> encodeAstc(const Image& image, const AstcOptions& options);

// Writes <dir>/<name>.astc.
void writeAstc(const std::filesystem::path& dir, const std::string& name, const Image& image,
               const AstcOptions& options);
// Writes <dir>/<name>_0.astc to _<mipCount>.astc; the chain must reach 1x1 at exactly mipCount.
void writeAstcMips(const std::filesystem::path& dir, const std::string& name, const Image& base, int mipCount,
                   const AstcOptions& options);

// Cube faces in slice order +x, -x, +y, -y, +z, -z with their file suffixes; `direction` gives
// the cube-space direction (GL face conventions) of a face texel centre.
extern const std::array<const char*, 6> kCubeFaceSuffixes;
std::array<float, 3> cubeDirection(int face, float s, float t);

}  // namespace bundlegen
