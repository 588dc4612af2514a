// One mesh as a pair of bundle files: "<path>/<file>-strides.bin" (interleaved vertices exactly as
// the draw state lays them out) and "<path>/<file>-indices.bin" (16-bit indices), below the scene's
// resource folder. Loading failures stop the process: a scene cannot be drawn without its models.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/mtl/Resources.h"

namespace mtl {
class Device;
}

namespace app {

class FullModel {
public:
    FullModel(std::string_view path, std::string resourcesRoot);

    // Stops with "Cannot create model buffers: " + filename when a file is missing, unreadable or
    // invalid (an empty index file has nothing to draw).
    void load(mtl::Device& device);

    std::string filename;
    std::string path;
    std::shared_ptr<mtl::Buffer> vertexBuffer;
    std::shared_ptr<mtl::Buffer> indexBuffer;
    const std::string resourcesRoot;
    // The largest index in the index file, so that a draw can tell whether every index names a
    // vertex of the vertex file under its layout's stride.
    std::uint32_t maxIndex = 0;
};

}  // namespace app
