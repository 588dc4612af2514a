/*
 * Encodes floats as little-endian binary for mesh files, supplies a seeded pseudo-random
 * generator, and writes the finished files. A MeshWriter grows one flat byte buffer a stride-sized
 * vertex at a time. beginVertex appends a zeroed record, and the field writers fill that newest
 * record at a byte offset through field, so each vertex's fields must be written before the next
 * beginVertex. Triangles go into a separate 16-bit index list. write checks every index against
 * the vertex count, then emits both buffers through writeFile.
 */
#include "tools/bundlegen/Output.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bundlegen {

std::uint16_t toHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Moves the float's sign bit 31 to the half's bit 15.
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    // An all-ones exponent stays all-ones; any nonzero mantissa sets 0x200 so a NaN does not turn
    // into infinity.
    if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    // Rebias from 127 to 15: 1.0f has exponent 127, giving e = 15.
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    // Subnormal result: the implicit bit is restored and shifted right by 14 - e, so e = 0 shifts
    // 14 and e = -10 shifts 24. Below -10 the result is signed zero.
    if (e <= 0) {
        if (e < -10) return static_cast<std::uint16_t>(sign);
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
        const std::uint32_t halfway = 1u << (shift - 1);
        // Round to nearest, ties to the even half.
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    // A mantissa carry from rounding spills into the exponent field, which is the correctly
    // rounded next power of two.
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into infinity
    return static_cast<std::uint16_t>(sign | half);
}

std::uint64_t Rng::next() {
    // Each call adds a fixed odd step to the state, then mixes with two xor-shift-multiply rounds,
    // so a seed always yields the same sequence.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 24 bits scaled by 2^-24 are exact in a float and top out at (2^24 - 1) / 2^24, below 1.
float Rng::uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }

// n of 1, zero or negative gives 0 without advancing the state.
int Rng::below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

std::uint16_t MeshWriter::beginVertex() {
    const std::size_t index = vertexCount();
    // 65535 is the largest index a uint16 can hold.
    if (index >= 65536) throw std::runtime_error("mesh has more than 65535 vertices");
    // Zero-filled, so fields never written stay zero bytes.
    vertices_.resize(vertices_.size() + stride_, 0);
    return static_cast<std::uint16_t>(index);
}

std::uint8_t* MeshWriter::field(std::size_t offset, std::size_t size) {
    if (vertices_.empty() || offset + size > stride_) throw std::logic_error("vertex field outside the stride");
    // Always addresses the most recently begun vertex.
    return vertices_.data() + vertices_.size() - stride_ + offset;
}

// Little-endian whatever the host's byte order.
static void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void MeshWriter::half3(std::size_t offset, float x, float y, float z) {
    std::uint8_t* p = field(offset, 6);
    putU16(p, toHalf(x));
    putU16(p + 2, toHalf(y));
    putU16(p + 4, toHalf(z));
}

void MeshWriter::half2(std::size_t offset, float x, float y) {
    std::uint8_t* p = field(offset, 4);
    putU16(p, toHalf(x));
    putU16(p + 2, toHalf(y));
}

void MeshWriter::float3(std::size_t offset, float x, float y, float z) {
    std::uint8_t* p = field(offset, 12);
    const float values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        for (int b = 0; b < 4; ++b) p[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
}

void MeshWriter::byte2(std::size_t offset, std::uint8_t a, std::uint8_t b) {
    std::uint8_t* p = field(offset, 2);
    p[0] = a;
    p[1] = b;
}

void MeshWriter::byte1(std::size_t offset, std::uint8_t a) { *field(offset, 1) = a; }

void MeshWriter::triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void MeshWriter::quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    triangle(a, b, c);
    // Splits along the a-c diagonal, keeping a b c d's winding in both triangles.
    triangle(a, c, d);
}

void MeshWriter::write(const std::filesystem::path& dir, const std::string& name) const {
    if (vertices_.empty() || indices_.empty()) throw std::runtime_error("mesh " + name + " is empty");
    for (std::uint16_t i : indices_) {
        if (i >= vertexCount()) throw std::runtime_error("mesh " + name + " has an index past its vertices");
    }
    std::vector<std::uint8_t> indexBytes(indices_.size() * 2);
    for (std::size_t i = 0; i < indices_.size(); ++i) putU16(indexBytes.data() + 2 * i, indices_[i]);
    writeFile(dir / (name + "-strides.bin"), vertices_);
    writeFile(dir / (name + "-indices.bin"), indexBytes);
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Truncation replaces any earlier file. A failed open or write leaves the stream failed, which
    // the check below reports.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace bundlegen
