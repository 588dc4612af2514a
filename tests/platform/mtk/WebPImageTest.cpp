// The WebP decode helper on images that libwebp's encoder makes here, and on damaged data.

#include "platform/mtk/WebPImage.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdint>
#include <vector>

namespace {

// Encodes with a row stride of width * 4, copies libwebp's output into a vector and releases
// libwebp's buffer with WebPFree.
std::vector<std::uint8_t> encodeLossless(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
    std::vector<std::uint8_t> bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// Each pixel gets its own values so that a flipped or swapped row shows up; e.g. pixel (6,2) is R
// 180, G 140, B 0, A 135. Varying alpha would reveal premultiplication.
std::vector<std::uint8_t> pattern(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(y * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 30);
            p[1] = static_cast<std::uint8_t>(y * 70);
            p[2] = static_cast<std::uint8_t>(x == 0 && y == 0 ? 255 : 0);
            p[3] = static_cast<std::uint8_t>(255 - x * 20);  // alpha is kept, not premultiplied
        }
    return rgba;
}

TEST(WebPImage, LosslessImageDecodesExactlyWithTopRowFirst) {
    const auto rgba = pattern(7, 3);
    const auto image = mtk::decodeWebP(encodeLossless(7, 3, rgba));
    ASSERT_EQ(image.error, "");
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 3);
    // A byte-for-byte match, which includes row order, since green rises with y.
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels().begin(), image.pixels().end()), rgba);
}

TEST(WebPImage, DamagedDataIsRejectedWithAReason) {
    const auto good = encodeLossless(7, 3, pattern(7, 3));
    // The first 10 bytes only; the error message reports how many bytes were given.
    const std::vector<std::uint8_t> truncatedHeader(good.begin(), good.begin() + 10);
    // The header is intact but the last 8 bytes are gone, so only decoding the body fails.
    const std::vector<std::uint8_t> truncatedBody(good.begin(), good.end() - 8);
    // The start of a file of another format, which must be rejected as not WebP.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                           'I',  'H', 'D', 'R', 0,    0,    0,    1,    0, 0, 0, 1};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "WebP data is empty"},
        {"header cut", truncatedHeader, "WebP data is truncated (10 bytes)"},
        {"body cut", truncatedBody, "WebP image data is truncated or corrupt"},
        {"another format", png, "not a WebP image"},
    };
    for (const auto& c : cases) {
        const auto image = mtk::decodeWebP(c.bytes);
        EXPECT_EQ(image.error, c.error) << c.what;
        // On any failure there are no pixels and the width is 0.
        EXPECT_FALSE(image.rgba) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
    }
}

// An extended-format header alone: 30 bytes that declare a canvas of up to 2^24 texels a side.
std::vector<std::uint8_t> extendedHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,
                                       0,   0,   0,   0};
    // Each side is stored minus one, in three bytes, low byte first: 16385 gives 16384, written as
    // 0x00 0x40 0x00, and 16777216 gives 16777215, the largest value three bytes hold.
    for (const std::uint32_t side : {width - 1, height - 1})
        for (int i = 0; i < 3; ++i) bytes.push_back(static_cast<std::uint8_t>(side >> (8 * i)));
    return bytes;
}

// Either side alone over 16384 is enough for a refusal.
TEST(WebPImage, DeclaredSizeBeyondTheLargestTextureIsRefusedBeforeDecoding) {
    struct Case {
        std::uint32_t width, height;
        const char* error;
    };
    const Case cases[] = {
        {16385, 1, "WebP image size 16385x1 is beyond the largest texture side 16384"},
        {1, 16777216, "WebP image size 1x16777216 is beyond the largest texture side 16384"},
        {20000, 1000, "WebP image size 20000x1000 is beyond the largest texture side 16384"},
        // At the limit the header is believed; the missing image data is what fails.
        {16384, 1, "WebP image data is truncated or corrupt"},
    };
    for (const auto& c : cases) {
        const auto image = mtk::decodeWebP(extendedHeader(c.width, c.height));
        EXPECT_EQ(image.error, c.error) << c.width << "x" << c.height;
        EXPECT_FALSE(image.rgba);
    }
}

}  // namespace
