// Fixture bundles for the renderer tests: a temporary resources folder the test fills with small
// files in the bundle's formats, made the current bundle while the fixture lives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

class TempBundle {
public:
    TempBundle();
    ~TempBundle();
    TempBundle(const TempBundle&) = delete;
    TempBundle& operator=(const TempBundle&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Writes a file at a bundle-relative path, making its folders.
    void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;

    // A model pair "<dir>/<name>-strides.bin" and "-indices.bin".
    void writeModel(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& vertices,
                    const std::vector<std::uint16_t>& indices) const;

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

// An ASTC file: header with the given sizes and `blockBytes` bytes of blocks (by default exactly
// what the image needs), each block filled with `fill`.
std::vector<std::uint8_t> astcFile(int blockWidth, int blockHeight, int width, int height, long blockBytes = -1,
                                   std::uint8_t fill = 0);

// A "void-extent" ASTC block of one constant colour (RGBA 8-bit), which every decoder reads as
// that colour over the whole block.
std::vector<std::uint8_t> astcSolidFile(int blockWidth, int blockHeight, int width, int height, std::uint8_t r,
                                        std::uint8_t g, std::uint8_t b, std::uint8_t a);

// Raw half-float RGBA image of one colour.
std::vector<std::uint8_t> rawHalfImage(int width, int height, float r, float g, float b, float a);

std::vector<std::uint8_t> bytesOf(const std::vector<std::uint16_t>& values);
std::vector<std::uint8_t> bytesOf(const std::vector<float>& values);

std::uint16_t toHalf(float value);

}  // namespace fixtures
