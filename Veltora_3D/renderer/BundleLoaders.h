// Loaders that turn bundle files into GPU buffers and linear textures, each reading its file whole
// once and copying it once into the GPU object. Failures are RuntimeErrors with the bundle's fixed
// texts; a file that exists but cannot honour its description is an InvalidResourceError.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Veltora_3D/renderer/ResourceFormats.h"
#include "platform/mtl/Resources.h"

namespace mtl {
class Device;
}

namespace app {

// A buffer holding a copy of the file; none for an empty file. A file longer than `limit` is refused
// unread.
std::shared_ptr<mtl::Buffer> loadBufferFromBundle(std::string_view name, std::string_view directory,
                                                  mtl::Device& device, const FileLimit& limit = BUFFER_FILE_LIMIT);

// A raw half-float RGBA image of the given size as a linear texture over a buffer.
std::shared_ptr<mtl::Texture> loadRawTextureFromBundle(std::string_view name, std::string_view directory,
                                                       mtl::Device& device, std::int32_t width, std::int32_t height);
std::shared_ptr<mtl::Texture> createLinearTexture(std::span<const std::uint8_t> bytes, std::int32_t width,
                                                  std::int32_t height, mtl::Device& device, std::string_view name);

// A WebP image through the view layer's texture loader.
std::shared_ptr<mtl::Texture> loadTextureFromBundle(std::string_view name, std::string_view directory,
                                                    mtl::Device& device);

}  // namespace app
