/*
 * Writes fixture bundles to disk. TempBundle makes a uniquely named folder under the system temp
 * directory and makes it the bundle root for its own lifetime, and its write methods put files
 * into that folder. The free functions build the bytes those files hold: ASTC images made of a
 * 16-byte header and a block payload, half-float images built with toHalf, and bytesOf, which
 * turns 16-bit values into little-endian bytes and floats into host-order bytes. Code that reads
 * the bundle root must finish before the TempBundle is destroyed, because its destructor restores
 * the previous root and deletes the folder.
 */
#include "support/Fixtures.h"

#include <cstring>
#include <fstream>
#include <random>

#include "Veltora_3D/renderer/BundleResources.h"

namespace fixtures {

// The previous root is read in the initializer list, before setRoot replaces it, so the destructor
// can put it back. Two random_device draws go into the folder name so that separate runs do not
// share a folder.
TempBundle::TempBundle() : previous_(app::BundleResources::root()) {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("veltora-bundle-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    app::BundleResources::setRoot(root_);
}

TempBundle::~TempBundle() {
    app::BundleResources::setRoot(previous_);
    // The root is restored before the delete. remove_all takes an error_code, so a failed delete
    // leaves the folder behind instead of throwing from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void TempBundle::write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempBundle::writeModel(const std::string& dir, const std::string& name, const std::vector<std::uint8_t>& vertices,
                            const std::vector<std::uint16_t>& indices) const {
    write(dir + "/" + name + "-strides.bin", vertices);
    write(dir + "/" + name + "-indices.bin", bytesOf(indices));
}

std::vector<std::uint8_t> astcFile(int bw, int bh, int w, int h, long blockBytes, std::uint8_t fill) {
    std::vector<std::uint8_t> f = {0x13, 0xAB, 0xA1, 0x5C, std::uint8_t(bw), std::uint8_t(bh), 1,
                                   std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16),
                                   std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16), 1, 0, 0};
    // A negative blockBytes asks for one 16-byte block per tile, with partial tiles rounded up.
    // For example, bw=4, bh=4, w=10, h=8 gives 3 x 2 tiles and 96 bytes. A zero block side gives
    // no blocks.
    if (blockBytes < 0) {
        long bx = bw > 0 ? (w + bw - 1) / bw : 0;
        long by = bh > 0 ? (h + bh - 1) / bh : 0;
        blockBytes = bx * by * 16;
    }
    f.resize(f.size() + static_cast<std::size_t>(blockBytes), fill);
    return f;
}

std::vector<std::uint8_t> astcSolidFile(int bw, int bh, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                        std::uint8_t a) {
    std::vector<std::uint8_t> f = astcFile(bw, bh, w, h);
    // LDR void-extent block: 0xFC 0xFD marker, all-ones extent coordinates, then RGBA as UNORM16.
    const std::uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, r, r, g, g, b, b, a, a};
    // The loop starts after the 16-byte header and overwrites each whole 16-byte block. With
    // astcFile's default size, every block becomes the solid block.
    for (std::size_t at = 16; at + 16 <= f.size(); at += 16) std::memcpy(&f[at], block, 16);
    return f;
}

std::uint16_t toHalf(float value) {
    std::uint32_t x;
    std::memcpy(&x, &value, 4);
    std::uint32_t sign = (x >> 16) & 0x8000u;
    std::int32_t exp = static_cast<std::int32_t>((x >> 23) & 0xFF) - 127 + 15;
    std::uint32_t mant = x & 0x7FFFFFu;
    // Exponents below the half range become a signed zero, with no subnormals. Exponents above the
    // range become infinity and keep their sign.
    if (exp <= 0) return static_cast<std::uint16_t>(sign);
    if (exp >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    std::uint32_t h = sign | static_cast<std::uint32_t>(exp) << 10 | mant >> 13;
    // The 13 dropped mantissa bits round to nearest, with ties going to even. A carry out of the
    // mantissa raises the exponent. For example, 1.0f has exp 15 and mant 0, which gives 0x3C00.
    if ((mant & 0x1FFFu) > 0x1000u || ((mant & 0x1FFFu) == 0x1000u && (h & 1u))) ++h;
    return static_cast<std::uint16_t>(h);
}

std::vector<std::uint8_t> rawHalfImage(int w, int h, float r, float g, float b, float a) {
    std::vector<std::uint16_t> px;
    // Each texel is four halves, which is 8 bytes, so a 2x2 image is 32 bytes.
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {toHalf(r), toHalf(g), toHalf(b), toHalf(a)});
    return bytesOf(px);
}

std::vector<std::uint8_t> bytesOf(const std::vector<std::uint16_t>& values) {
    std::vector<std::uint8_t> out(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        out[2 * i] = std::uint8_t(values[i]);
        out[2 * i + 1] = std::uint8_t(values[i] >> 8);
    }
    return out;
}

std::vector<std::uint8_t> bytesOf(const std::vector<float>& values) {
    std::vector<std::uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

}  // namespace fixtures
