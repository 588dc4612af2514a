#pragma once
// Decodes a still WebP image (lossy or lossless, with or without alpha) to RGBA8 with libwebp.
// Rows run from the top, tightly packed, which is the layer's upload orientation; alpha stays
// straight (not premultiplied).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mtk {

struct WebPImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes; empty on failure
    std::string error;               // empty on success
};

WebPImage decodeWebP(std::span<const std::uint8_t> bytes);

}  // namespace mtk
