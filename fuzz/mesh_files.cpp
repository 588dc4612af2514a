// A mesh as its two bundle files: the input holds the vertex file, then the index file.
#include <cstddef>
#include <cstdint>

#include "Veltora_3D/FullModel.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto files = fuzz::splitFiles(data, size);
    // A missing or empty index file stops the process on purpose: nothing could be drawn.
    if (files.size() < 2 || files[1].empty()) return -1;
    const auto& root = fuzz::Scratch::begin();
    if (!fuzz::Scratch::write("scene/models/mesh-strides.bin", files[0]) ||
        !fuzz::Scratch::write("scene/models/mesh-indices.bin", files[1]))
        return -1;
    app::BundleResources::setRoot(root);
    app::FullModel model("mesh", "scene");
    model.load(fuzz::nullDevice());
    std::uint32_t largest = 0;
    for (std::size_t i = 0; i + 1 < files[1].size(); i += 2)
        largest = std::max<std::uint32_t>(largest, static_cast<std::uint8_t>(files[1][i]) |
                                                       static_cast<std::uint8_t>(files[1][i + 1]) << 8);
    // The draw-time bounds check relies on this bound being the file's largest index.
    if (model.maxIndex != largest || model.indexBuffer->length() != files[1].size()) __builtin_trap();
    return 0;
}
