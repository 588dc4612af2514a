// ASTC texture loaders: single images, mip chains (one file per level) and cube maps (one file per
// face). Blocks are uploaded compressed, straight from the file; every header is checked first so
// that no upload reads past the bytes read (see ResourceFormats).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/mtl/Resources.h"

namespace mtl {
class Device;
}

namespace app {

class AstcTexture {
public:
    AstcTexture() = delete;

    static std::shared_ptr<mtl::Texture> load2D(std::string_view fileName, std::string_view directory,
                                                mtl::Device& device);
    // Levels 0 to mipCount inclusive, files fileName_<level>.astc.
    static std::shared_ptr<mtl::Texture> loadMipmapped(std::string_view fileName, std::string_view directory,
                                                       std::int32_t mipCount, mtl::Device& device);
    // Faces fileName + suffix + ".astc" in the slices of cubemapFaceSuffixes.
    static std::shared_ptr<mtl::Texture> loadCubemap(std::string_view fileName, std::string_view directory,
                                                     mtl::Device& device);
};

}  // namespace app
