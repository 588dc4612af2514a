/*
 * Turns bundle files into GPU buffers and textures. loadBufferFromBundle and
 * loadRawTextureFromBundle go through BundleResources::read, which finds the file, applies a size
 * limit and reads it whole. The raw path hands those bytes to createLinearTexture, which copies
 * them row by row into a buffer laid out for the device's linear-texture alignment and makes a
 * texture that views that buffer. loadTextureFromBundle only finds and size-checks its file, then
 * leaves reading and decoding to the view layer's texture loader.
 */
#include "Veltora_3D/renderer/BundleLoaders.h"

#include <cstring>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/ResourceFormats.h"
#include "platform/mtl/Device.h"

namespace app {

std::shared_ptr<mtl::Buffer> loadBufferFromBundle(std::string_view name, std::string_view directory,
                                                  mtl::Device& device, const FileLimit& limit) {
    auto bytes = BundleResources::read(name, "", directory, name, limit);
    // An empty file yields a null buffer rather than a zero-length one, so callers must check the
    // result.
    if (bytes.empty()) return nullptr;
    std::string error;
    auto buffer = device.newBuffer(bytes.data(), bytes.size(), mtl::ResourceOptionsDefault, &error);
    if (!buffer) throw InvalidResourceError{{"Cannot create a buffer for " + std::string(name) + ": " + error}};
    return buffer;
}

std::shared_ptr<mtl::Texture> createLinearTexture(std::span<const std::uint8_t> bytes, std::int32_t width,
                                                  std::int32_t height, mtl::Device& device, std::string_view name) {
    // The byte count is checked against the stated size before the buffer is made or any row is
    // copied.
    validateRawImage(width, height, bytes.size(), name);
    const auto format = mtl::PixelFormat::RGBA16Float;
    // RGBA16Float takes 8 bytes a pixel; linearLayout gives the packed source row size, the
    // destination row pitch under the device's alignment, and the whole buffer size.
    LinearLayout layout = linearLayout(width, height, device.minimumLinearTextureAlignmentForPixelFormat(format));
    std::string error;
    auto buffer = device.newBuffer(layout.bufferBytes, mtl::ResourceOptionsDefault, &error);
    if (!buffer) throw InvalidResourceError{{"Cannot create a buffer for " + std::string(name) + ": " + error}};
    auto* dst = static_cast<std::uint8_t*>(buffer->contents());
    // The copy goes row by row because source rows are rowBytes apart while buffer rows are
    // rowPitch apart; any padding after a row is not written.
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row)
        std::memcpy(dst + row * layout.rowPitch, bytes.data() + row * layout.rowBytes, layout.rowBytes);
    auto descriptor = mtl::TextureDescriptor::texture2DDescriptor(format, static_cast<std::size_t>(width),
                                                                  static_cast<std::size_t>(height), false);
    // The texture views the buffer's storage at offset 0 with the same pitch, so it sees the
    // copied rows without a further upload.
    auto texture = buffer->newTexture(descriptor, 0, layout.rowPitch, &error);
    if (!texture) throw InvalidResourceError{{"Cannot create a texture for " + std::string(name) + ": " + error}};
    buffer->setLabel(name);
    texture->setLabel(name);
    return texture;
}

std::shared_ptr<mtl::Texture> loadRawTextureFromBundle(std::string_view name, std::string_view directory,
                                                       mtl::Device& device, std::int32_t width, std::int32_t height) {
    // No limit is passed, so the default BUFFER_FILE_LIMIT applies.
    auto bytes = BundleResources::read(name, "", directory, name);
    return createLinearTexture(bytes, width, height, device, name);
}

}  // namespace app

#include "platform/mtk/MTKTextureLoader.h"

namespace app {

std::shared_ptr<mtl::Texture> loadTextureFromBundle(std::string_view name, std::string_view directory,
                                                    mtl::Device& device) {
    // One loader per file, as it is cheap and holds nothing between files.
    mtk::MTKTextureLoader loader(device.shared_from_this());
    auto path = BundleResources::find(name, "", directory);
    // find only tests that something exists at the path, and the not-found text here differs from
    // the one BundleResources::read uses.
    if (!path) throw RuntimeError{"Texture file not found in bundle: " + std::string(name)};
    // The size is checked before the loader opens the file; when the size cannot be read, no check
    // happens and the loader's own failure reports it.
    validateFileSizeAt(*path, WEBP_FILE_LIMIT, BundleResources::relativePath(name, "", directory));
    mtk::MTKTextureLoaderOptions options;
    // The texture is GPU-only and shader-read, with no mipmaps generated or allocated, and without
    // sRGB its texels are sampled as stored.
    options.textureStorageMode = mtl::StorageMode::Private;
    options.textureUsage = mtl::TextureUsageShaderRead;
    options.generateMipmaps = false;
    options.allocateMipmaps = false;
    options.SRGB = false;
    std::string error;
    auto texture = loader.newTextureWithContentsOfFile(path->string(), options, &error);
    if (!texture) throw RuntimeError{"Cannot read texture " + std::string(name) + ": " + error};
    return texture;
}

}  // namespace app
