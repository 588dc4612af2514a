/*
 * Turns ASTC LDR 2D block data into tightly packed RGBA8 pixels with the astcenc library. Input is
 * checked in a fixed order (footprint, image size, data length) before the codec is touched, so
 * each bad input gets its own error text. A one-thread decompress-only context is made for each
 * call and freed on every return path. On success only rgba is filled; on failure only error is.
 */
#include "platform/mtl/gl/AstcDecoder.h"

// The shared library exports C symbols; the header declares them so only with this macro.
#ifndef ASTCENC_DYNAMIC_LIBRARY
#define ASTCENC_DYNAMIC_LIBRARY
#endif
#include <astcenc.h>

#include <memory>

namespace mtl::gl {
namespace {

// Every ASTC block is 16 bytes, whatever its footprint.
constexpr std::size_t BLOCK_BYTES = 16;

// Lets a unique_ptr free the codec context on each early return after allocation.
struct ContextDeleter {
    void operator()(astcenc_context* context) const { astcenc_context_free(context); }
};

std::string sizeText(int a, int b) { return std::to_string(a) + "x" + std::to_string(b); }

// Adds the codec's own text for the status to the step that failed.
std::string codecError(const char* step, astcenc_error status) {
    return std::string("ASTC decoder ") + step + " failed: " + astcenc_get_error_string(status);
}

}  // namespace

// The same 14 footprints as ASTC_FORMATS in Types.cpp. Order matters: 5x4 is accepted, 4x5 is not.
bool isAstcBlockFootprint(int blockWidth, int blockHeight) {
    static constexpr int FOOTPRINTS[][2] = {{4, 4},  {5, 4},  {5, 5},  {6, 5},   {6, 6},
                                            {8, 5},  {8, 6},  {8, 8},  {10, 5},  {10, 6},
                                            {10, 8}, {10, 10}, {12, 10}, {12, 12}};
    for (const auto& f : FOOTPRINTS) {
        if (f[0] == blockWidth && f[1] == blockHeight) return true;
    }
    return false;
}

// Partial blocks at the right and bottom edges round up: a 100x50 image in 8x8 blocks is 13
// columns × 7 rows = 91 blocks, or 1456 bytes.
std::size_t astcImageByteCount(int blockWidth, int blockHeight, int width, int height) {
    if (!isAstcBlockFootprint(blockWidth, blockHeight) || width < 1 || height < 1) return 0;
    // At most 2^29 blocks each way, so the product and the byte count fit in 64 bits.
    const std::uint64_t columns = (static_cast<std::uint64_t>(width) + blockWidth - 1) / blockWidth;
    const std::uint64_t rows = (static_cast<std::uint64_t>(height) + blockHeight - 1) / blockHeight;
    return static_cast<std::size_t>(columns * rows * BLOCK_BYTES);
}

AstcDecodeResult decodeAstcLdr(int blockWidth, int blockHeight, int width, int height,
                               std::span<const std::uint8_t> blocks) {
    AstcDecodeResult result;
    if (!isAstcBlockFootprint(blockWidth, blockHeight)) {
        result.error = "ASTC block footprint " + sizeText(blockWidth, blockHeight) +
                       " is not a 2D LDR footprint";
        return result;
    }
    if (width < 1 || height < 1) {
        result.error = "ASTC image size " + sizeText(width, height) + " is empty or negative";
        return result;
    }
    // Both earlier checks passed, so needed is nonzero here.
    const std::size_t needed = astcImageByteCount(blockWidth, blockHeight, width, height);
    if (blocks.size() < needed) {
        result.error = "ASTC data too short for a " + sizeText(width, height) + " image in " +
                       sizeText(blockWidth, blockHeight) + " blocks: " + std::to_string(needed) +
                       " bytes needed, " + std::to_string(blocks.size()) + " given";
        return result;
    }

    // LDR profile, block depth 1 for 2D, decompress-only flag; the quality preset has no effect on
    // decoding.
    astcenc_config config{};
    astcenc_error status = astcenc_config_init(ASTCENC_PRF_LDR, static_cast<unsigned>(blockWidth),
                                               static_cast<unsigned>(blockHeight), 1,
                                               ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY,
                                               &config);
    if (status != ASTCENC_SUCCESS) {
        result.error = codecError("setup", status);
        return result;
    }
    astcenc_context* raw = nullptr;
    status = astcenc_context_alloc(&config, 1, &raw);
    // Wrapped before the status check, so whatever the call left in raw is handed to the deleter
    // on every return.
    std::unique_ptr<astcenc_context, ContextDeleter> context(raw);
    if (status != ASTCENC_SUCCESS) {
        result.error = codecError("setup", status);
        return result;
    }

    // Four bytes per pixel, computed in size_t so that width × height does not overflow int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // astcenc takes an array of slice pointers, one per z slice; with dim_z 1 a single pointer is
    // enough.
    void* slice = pixels.data();
    astcenc_image image{};
    image.dim_x = static_cast<unsigned>(width);
    image.dim_y = static_cast<unsigned>(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = &slice;
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // Passing exactly needed bytes is what ignores data beyond the image. Thread index 0 matches
    // the context's one thread.
    status = astcenc_decompress_image(context.get(), blocks.data(), needed, &image, &identity, 0);
    if (status != ASTCENC_SUCCESS) {
        result.error = codecError("decoding", status);
        return result;
    }
    result.rgba = std::move(pixels);
    return result;
}

}  // namespace mtl::gl
