#pragma once
// Makes textures from image files (WebP) for one device, with the options a caller asks for.
// Decoded images are RGBA8Unorm with rows from the top; the bytes are taken as linear, there being
// no sRGB format in the GPU layer, so an sRGB request is refused rather than silently ignored.
// Mipmaps, when generated, are 2x2 box-filter reductions made on the CPU. Files are read through
// the one reader (a regular file only, at most MAX_IMAGE_FILE_BYTES).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/mtl/Device.h"
#include "platform/mtl/Resources.h"
#include "platform/mtl/Types.h"

namespace mtk {

struct MTKTextureLoaderOptions {
    mtl::StorageMode textureStorageMode = mtl::StorageMode::Private;
    std::uint32_t textureUsage = mtl::TextureUsageShaderRead;
    bool generateMipmaps = false;  // implies allocateMipmaps
    bool allocateMipmaps = false;  // the full chain; only level 0 is filled unless generated
    bool SRGB = false;
};

class MTKTextureLoader {
public:
    // No encoder makes a WebP file longer than the RGBA pixels of the largest texture.
    static constexpr std::size_t MAX_IMAGE_FILE_BYTES = mtl::MAX_TEXTURE_SIZE * mtl::MAX_TEXTURE_SIZE * 4;

    explicit MTKTextureLoader(std::shared_ptr<mtl::Device> device) : device_(std::move(device)) {}
    const std::shared_ptr<mtl::Device>& device() const { return device_; }

    // Reads the file whole and decodes it; null with the reason in *error (else on stderr).
    std::shared_ptr<mtl::Texture> newTextureWithContentsOfFile(const std::string& path,
                                                               const MTKTextureLoaderOptions& options,
                                                               std::string* error = nullptr) const;
    // The same for image bytes in memory.
    std::shared_ptr<mtl::Texture> newTextureWithData(std::span<const std::uint8_t> bytes,
                                                     const MTKTextureLoaderOptions& options,
                                                     std::string* error = nullptr) const;

private:
    std::shared_ptr<mtl::Device> device_;
};

}  // namespace mtk
