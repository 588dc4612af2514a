/*
 * Turns image files or bytes into textures. The file is read through the bounded regular-file
 * reader, decoded as WebP into RGBA8 pixels, and uploaded to a new RGBA8Unorm texture made on the
 * loader's device. When mipmaps are requested, each further level is built on the CPU from the one
 * above by averaging 2x2 blocks and uploaded in turn. Every failure returns null, with a message
 * naming the step that failed.
 */
#include "platform/mtk/MTKTextureLoader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/mtk/FileReader.h"
#include "platform/mtk/WebPImage.h"

namespace mtk {
namespace {

void fail(std::string* error, const std::string& message) { mtl::setError(error, message); }

// One level of a mip chain from the one above: each texel averages the (up to) 2x2 texels it
// covers, rounding to nearest; odd sides let the last row or column average fewer texels.
std::vector<std::uint8_t> reduce(std::span<const std::uint8_t> src, std::size_t width, std::size_t height,
                                 std::size_t outWidth, std::size_t outHeight) {
    std::vector<std::uint8_t> out(outWidth * outHeight * 4);
    for (std::size_t y = 0; y < outHeight; ++y) {
        // Clamping to the last row or column repeats an edge texel for odd sides: with width 5,
        // output x 2 reads source column 4 twice.
        const std::size_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (std::size_t x = 0; x < outWidth; ++x) {
            const std::size_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            for (std::size_t c = 0; c < 4; ++c) {
                // Four bytes sum to at most 1020, which fits in unsigned.
                const unsigned sum = src[(y0 * width + x0) * 4 + c] + src[(y0 * width + x1) * 4 + c] +
                                     src[(y1 * width + x0) * 4 + c] + src[(y1 * width + x1) * 4 + c];
                // Adding 2 rounds to nearest: 1, 2, 2, 2 sum to 7, and 9/4 gives 2.
                out[(y * outWidth + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<mtl::Texture> MTKTextureLoader::newTextureWithContentsOfFile(const std::string& path,
                                                                             const MTKTextureLoaderOptions& options,
                                                                             std::string* error) const {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!readFile(path, MAX_IMAGE_FILE_BYTES, bytes, why)) {
        fail(error, "Cannot read image file " + path + ": " + why);
        return nullptr;
    }
    std::string problem;
    std::shared_ptr<mtl::Texture> texture = newTextureWithData(bytes, options, &problem);
    // The decoder's or device's reason, with the file path in parentheses.
    if (!texture) fail(error, problem + " (" + path + ")");
    return texture;
}

std::shared_ptr<mtl::Texture> MTKTextureLoader::newTextureWithData(std::span<const std::uint8_t> bytes,
                                                                   const MTKTextureLoaderOptions& options,
                                                                   std::string* error) const {
    if (!device_) {
        fail(error, "The texture loader has no device");
        return nullptr;
    }
    // Refused because the format is always RGBA8Unorm, which has no sRGB variant here.
    if (options.SRGB) {
        fail(error, "sRGB textures are not supported: load the image with SRGB off");
        return nullptr;
    }
    // Refused because the contents must be uploaded, which a memoryless texture cannot hold.
    if (options.textureStorageMode == mtl::StorageMode::Memoryless) {
        fail(error, "A loaded texture cannot be memoryless");
        return nullptr;
    }
    WebPImage image = decodeWebP(bytes);
    if (!image.error.empty()) {
        fail(error, "Cannot decode image: " + image.error);
        return nullptr;
    }
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    mtl::TextureDescriptor d = mtl::TextureDescriptor::texture2DDescriptor(
        mtl::PixelFormat::RGBA8Unorm, width, height, options.allocateMipmaps || options.generateMipmaps);
    d.storageMode = options.textureStorageMode;
    d.usage = options.textureUsage;
    std::string problem;
    std::shared_ptr<mtl::Texture> texture = device_->newTexture(d, &problem);
    if (!texture) {
        fail(error, "Cannot create texture for image: " + problem);
        return nullptr;
    }
    // Decoded rows are tightly packed, four bytes a pixel, so the row stride is width times 4.
    if (!texture->replaceRegion(mtl::Region::make2D(0, 0, width, height), 0, image.rgba.get(), width * 4, &problem)) {
        fail(error, "Cannot upload image: " + problem);
        return nullptr;
    }
    if (options.generateMipmaps) {
        std::vector<std::uint8_t> level;
        // Starts from the decoded image, then follows each level as it is built.
        std::span<const std::uint8_t> above = image.pixels();
        std::size_t w = width, h = height;
        for (std::size_t i = 1; i < texture->mipmapLevelCount(); ++i) {
            const std::size_t nw = texture->levelWidth(i), nh = texture->levelHeight(i);
            // reduce finishes reading `above`, which may point into `level`, before its result
            // replaces `level`. `above` then moves on to the new level.
            level = reduce(above, w, h, nw, nh);
            above = level;
            w = nw;
            h = nh;
            if (!texture->replaceRegion(mtl::Region::make2D(0, 0, w, h), i, level.data(), w * 4, &problem)) {
                fail(error, "Cannot upload mipmap level " + std::to_string(i) + ": " + problem);
                return nullptr;
            }
        }
    }
    return texture;
}

}  // namespace mtk
