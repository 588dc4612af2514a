/*
 * Checks the header with WebPGetFeatures before allocating anything, refusing empty, truncated,
 * unrecognised, animated or oversized data with a message in error, then decodes straight into a
 * buffer of width*4*height bytes. Each failure returns early, leaving width and height 0 and rgba
 * null, so pixels() is empty.
 */
#include "platform/mtk/WebPImage.h"

#include <webp/decode.h>

#include "platform/mtl/Types.h"

namespace mtk {

WebPImage decodeWebP(std::span<const std::uint8_t> bytes) {
    WebPImage image;
    if (bytes.empty()) {
        image.error = "WebP data is empty";
        return image;
    }
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    // Told apart from other failures so that a short read gets its own message with the byte
    // count.
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
        image.error = "WebP data is truncated (" + std::to_string(bytes.size()) + " bytes)";
        return image;
    }
    if (status != VP8_STATUS_OK || features.width < 1 || features.height < 1) {
        image.error = "not a WebP image";
        return image;
    }
    if (features.has_animation) {
        image.error = "animated WebP images are not supported";
        return image;
    }
    // An extended header declares its canvas in 24 bits a side, far beyond any texture.
    if (static_cast<std::size_t>(features.width) > mtl::MAX_TEXTURE_SIZE ||
        static_cast<std::size_t>(features.height) > mtl::MAX_TEXTURE_SIZE) {
        image.error = "WebP image size " + std::to_string(features.width) + "x" + std::to_string(features.height) +
                      " is beyond the largest texture side " + std::to_string(mtl::MAX_TEXTURE_SIZE);
        return image;
    }
    const std::size_t stride = static_cast<std::size_t>(features.width) * 4;
    // A 1024x512 image gives a stride of 4096 and 2,097,152 bytes, the exact size passed to the
    // decoder.
    const std::size_t size = stride * static_cast<std::size_t>(features.height);
    auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    // The decoder returns null on failure; the buffer is then dropped along with its unfilled
    // bytes.
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels.get(), size, static_cast<int>(stride)) == nullptr) {
        image.error = "WebP image data is truncated or corrupt";
        return image;
    }
    image.width = features.width;
    image.height = features.height;
    image.rgba = std::move(pixels);
    return image;
}

}  // namespace mtk
