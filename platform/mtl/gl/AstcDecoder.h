#pragma once
// CPU decoder for ASTC LDR 2D images, for GL contexts without GL_KHR_texture_compression_astc_ldr.
// The blocks are taken row by row from the top, as the texture files store them; the RGBA8 result is
// tightly packed in the same row order. Decoding uses the linear LDR profile (no sRGB), as the
// uncompressed upload it replaces is linear too.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mtl::gl {

struct AstcDecodeResult {
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes; empty on failure
    std::string error;               // empty on success
};

// True for the 14 two-dimensional block footprints of ASTC (4x4 up to 12x12).
bool isAstcBlockFootprint(int blockWidth, int blockHeight);

// Bytes of compressed data a width x height image needs: 16 per block. 0 for a bad footprint or size.
std::size_t astcImageByteCount(int blockWidth, int blockHeight, int width, int height);

// Decodes the first astcImageByteCount(...) bytes of `blocks`; bytes beyond them are ignored. A bad
// footprint, a size below 1, too few bytes or a codec failure gives an error text and no pixels.
AstcDecodeResult decodeAstcLdr(int blockWidth, int blockHeight, int width, int height,
                               std::span<const std::uint8_t> blocks);

}  // namespace mtl::gl
