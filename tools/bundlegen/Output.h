// Byte-exact writers of the bundle's model files, and the deterministic random source every
// generator draws from (a fixed-seed splitmix, so the bundle is the same bytes on every run).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bundlegen {

// Nearest 16-bit float, ties to even; overflow gives infinity.
std::uint16_t toHalf(float value);

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [0, 1).
    float uniform();
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    // Uniform integer in [0, n).
    int below(int n);
    bool chance(float p) { return uniform() < p; }

private:
    std::uint64_t state_;
};

// Interleaved vertices with 16-bit indices, built one vertex at a time.
class MeshWriter {
public:
    explicit MeshWriter(std::size_t stride) : stride_(stride) {}

    // Starts a vertex; the field writers then fill it at their offsets.
    std::uint16_t beginVertex();
    void half3(std::size_t offset, float x, float y, float z);
    void half2(std::size_t offset, float x, float y);
    void float3(std::size_t offset, float x, float y, float z);
    void byte2(std::size_t offset, std::uint8_t a, std::uint8_t b);
    void byte1(std::size_t offset, std::uint8_t a);

    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c);
    void quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d);  // a b c d counter-clockwise
    void index(std::uint16_t i) { indices_.push_back(i); }

    std::size_t vertexCount() const { return vertices_.size() / stride_; }
    std::size_t indexCount() const { return indices_.size(); }

    // Writes <dir>/<name>-strides.bin and -indices.bin; throws when the mesh is empty, has 65536
    // or more vertices, or an index points past the vertices.
    void write(const std::filesystem::path& dir, const std::string& name) const;

private:
    std::uint8_t* field(std::size_t offset, std::size_t size);
    std::size_t stride_;
    std::vector<std::uint8_t> vertices_;
    std::vector<std::uint16_t> indices_;
};

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace bundlegen
