// The CPU ASTC decoder against blocks that libastcenc's encoder makes here, and against bad input.

#include "platform/mtl/gl/AstcDecoder.h"

#include <astcenc.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using mtl::gl::astcImageByteCount;
using mtl::gl::decodeAstcLdr;

// Encodes with libastcenc (LDR profile, medium preset, one thread) into a buffer sized by the
// decoder's own byte count, so a disagreement in size shows as a failed compression. The checks
// use `EXPECT` because `ASSERT` cannot be used in a function that returns a value.
std::vector<std::uint8_t> encode(int bw, int bh, int width, int height, std::vector<std::uint8_t> rgba) {
    astcenc_config config{};
    EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, bw, bh, 1, ASTCENC_PRE_MEDIUM, 0, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    // `astcenc_image` takes an array of slice pointers; a 2D image has one slice.
    void* slice = rgba.data();
    astcenc_image image{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<std::uint8_t> blocks(astcImageByteCount(bw, bh, width, height));
    EXPECT_EQ(astcenc_compress_image(context, &image, &identity, blocks.data(), blocks.size(), 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);
    return blocks;
}

// A distinct flat colour per block: constant blocks round-trip exactly, so any error in block order,
// row orientation or clipping of the partial edge blocks shows as a wrong pixel.
std::uint8_t blockChannel(int column, int row, int channel) {
    // Example: block column 2, row 1 gives R 90, G 70, B 65, A 195. The mask keeps larger results
    // in byte range.
    const int values[4] = {column * 40 + 10, row * 50 + 20, (column + row) * 20 + 5, 255 - row * 60};
    return static_cast<std::uint8_t>(values[channel] & 0xFF);
}

struct Footprint {
    int bw;
    int bh;
};

class AstcFootprintTest : public testing::TestWithParam<Footprint> {};

TEST_P(AstcFootprintTest, FlatBlocksDecodeExactlyInFileOrderIncludingPartialEdges) {
    // Example for 5x4 blocks: the image is 12x5, a grid of 3 by 2 blocks whose third column is 2
    // texels wide and whose second row is 1 texel high.
    const auto [bw, bh] = GetParam();
    const int width = 2 * bw + bw / 2;  // a partial third column
    const int height = bh + 1;          // a one-texel second row
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // Each texel takes the colour of the block it falls in.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) rgba[(y * width + x) * 4 + c] = blockChannel(x / bw, y / bh, c);

    const auto blocks = encode(bw, bh, width, height, rgba);
    // Six blocks of 16 bytes each.
    ASSERT_EQ(blocks.size(), 3u * 2u * 16u);
    const auto result = decodeAstcLdr(bw, bh, width, height, blocks);
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.rgba.size(), rgba.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // `i / 4` is the texel index, so `% width` gives its column and `/ width` its row.
        ASSERT_EQ(result.rgba[i], rgba[i]) << "byte " << i << " (texel " << i / 4 % width << ","
                                           << i / 4 / width << ")";
    }
}

// Fourteen LDR 2D footprints, each test named after its footprint, for example "10x6".
INSTANTIATE_TEST_SUITE_P(AllLdrFootprints, AstcFootprintTest,
                         testing::Values(Footprint{4, 4}, Footprint{5, 4}, Footprint{5, 5}, Footprint{6, 5},
                                         Footprint{6, 6}, Footprint{8, 5}, Footprint{8, 6}, Footprint{8, 8},
                                         Footprint{10, 5}, Footprint{10, 6}, Footprint{10, 8},
                                         Footprint{10, 10}, Footprint{12, 10}, Footprint{12, 12}),
                         [](const auto& info) {
                             return std::to_string(info.param.bw) + "x" + std::to_string(info.param.bh);
                         });

// The red channel ramps by 16 per column (0 to 240) and the green by 20 per row (0 to 220), so
// neighbouring blocks differ and the lossy encoder cannot round-trip exactly.
TEST(AstcDecoder, SmoothGradientDecodesCloseToTheSource) {
    const int width = 16, height = 12;
    std::vector<std::uint8_t> rgba(width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(y * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 16);
            p[1] = static_cast<std::uint8_t>(y * 20);
            p[2] = 128;
            p[3] = 255;
        }
    const auto result = decodeAstcLdr(4, 4, width, height, encode(4, 4, width, height, rgba));
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.rgba.size(), rgba.size());
    // Lossy codec: a linear ramp in 4x4 blocks stays within a few levels at medium quality.
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        ASSERT_LE(std::abs(int(result.rgba[i]) - int(rgba[i])), 6) << "byte " << i;
    }
}

// The grid rounds up on each axis. 100 / 8 becomes 13 blocks by 1 row. A 3x3 image still needs one
// 4x4 block. 2^24 / 12 rounds up to 1398102, and that squared times 16 is 31275027238464, which
// still fits a 64-bit size. An invalid footprint or an empty side gives 0.
TEST(AstcDecoder, ByteCountsFollowTheBlockGrid) {
    EXPECT_EQ(astcImageByteCount(8, 8, 100, 8), 13u * 16u);
    EXPECT_EQ(astcImageByteCount(8, 8, 64, 8), 8u * 16u);
    EXPECT_EQ(astcImageByteCount(4, 4, 3, 3), 16u);
    EXPECT_EQ(astcImageByteCount(12, 12, 1 << 24, 1 << 24), std::size_t(1398102) * 1398102 * 16);
    EXPECT_EQ(astcImageByteCount(8, 7, 8, 8), 0u);
    EXPECT_EQ(astcImageByteCount(4, 4, 0, 4), 0u);
}

TEST(AstcDecoder, TrailingBytesAreIgnored) {
    std::vector<std::uint8_t> rgba(4 * 4 * 4, 200);
    auto blocks = encode(4, 4, 4, 4, rgba);
    // Five extra bytes beyond the single block that the 4x4 image needs.
    blocks.resize(blocks.size() + 5, 0xEE);
    const auto result = decodeAstcLdr(4, 4, 4, 4, blocks);
    ASSERT_EQ(result.error, "");
    // A flat image round-trips exactly, so the padding had no effect.
    EXPECT_EQ(result.rgba, rgba);
}

TEST(AstcDecoder, GarbageBlocksDecodeWithoutReadingPastTheInput) {
    // Exactly the bytes needed, on the heap, so that the sanitizer catches any over-read.
    std::vector<std::uint8_t> blocks(astcImageByteCount(6, 6, 13, 7));
    // A fixed, non-uniform byte pattern in place of valid encoder output.
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const auto result = decodeAstcLdr(6, 6, 13, 7, blocks);
    // Only the absence of an error and the output size are checked; the decoded texel values are
    // left unchecked.
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.rgba.size(), 13u * 7u * 4u);
}

TEST(AstcDecoder, BadInputIsRejectedWithAReason) {
    const std::vector<std::uint8_t> sixteen(16, 0);
    // One byte short of the three blocks a 12x4 image needs in 4x4 blocks.
    const std::vector<std::uint8_t> threeBlocksLessOne(3 * 16 - 1, 0);
    struct Case {
        int bw, bh, width, height;
        // A span lets one case pass `{}` as input of length zero.
        std::span<const std::uint8_t> data;
        const char* error;
    };
    const Case cases[] = {
        {8, 7, 8, 7, sixteen, "ASTC block footprint 8x7 is not a 2D LDR footprint"},
        {0, 0, 4, 4, sixteen, "ASTC block footprint 0x0 is not a 2D LDR footprint"},
        {3, 3, 4, 4, sixteen, "ASTC block footprint 3x3 is not a 2D LDR footprint"},
        {4, 4, 0, 4, sixteen, "ASTC image size 0x4 is empty or negative"},
        {4, 4, 4, -1, sixteen, "ASTC image size 4x-1 is empty or negative"},
        {4, 4, 12, 4, threeBlocksLessOne,
         "ASTC data too short for a 12x4 image in 4x4 blocks: 48 bytes needed, 47 given"},
        {4, 4, 4, 4, {}, "ASTC data too short for a 4x4 image in 4x4 blocks: 16 bytes needed, 0 given"},
        {12, 12, 1 << 24, 1 << 24, sixteen,
         "ASTC data too short for a 16777216x16777216 image in 12x12 blocks: 31275027238464 bytes "
         "needed, 16 given"},
    };
    for (const auto& c : cases) {
        const auto result = decodeAstcLdr(c.bw, c.bh, c.width, c.height, c.data);
        EXPECT_EQ(result.error, c.error);
        // Every rejection returns no pixels.
        EXPECT_TRUE(result.rgba.empty()) << c.error;
    }
}

}  // namespace
