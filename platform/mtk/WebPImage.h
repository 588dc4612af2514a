#pragma once
// Decodes a still WebP image (lossy or lossless, with or without alpha) to RGBA8 with libwebp.
// Rows run from the top, tightly packed, which is the layer's upload orientation; alpha stays
// straight (not premultiplied). A header is believed only up to the largest texture side: the
// pixel storage is sized from it before any pixel is decoded, and left unfilled for the decoder.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace mtk {

struct WebPImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint8_t[]> rgba;  // width * height * 4 bytes; null on failure
    std::string error;                     // empty on success

    std::span<const std::uint8_t> pixels() const {
        return {rgba.get(), rgba ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0};
    }
};

WebPImage decodeWebP(std::span<const std::uint8_t> bytes);

}  // namespace mtk
