// A cube map of ASTC files, one per face: the input holds the faces in slice order.
#include <cstddef>
#include <cstdint>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/AstcTexture.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/ResourceFormats.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto files = fuzz::splitFiles(data, size);
    const auto& root = fuzz::Scratch::begin();
    std::size_t face = 0;
    for (const auto& [slice, suffix] : app::cubemapFaceSuffixes()) {
        // Fewer parts than faces leave the last faces missing, which the loader must report too.
        if (face < files.size() && !fuzz::Scratch::write("scene/sky" + suffix + ".astc", files[face])) return -1;
        ++face;
    }
    app::BundleResources::setRoot(root);
    try {
        app::AstcTexture::loadCubemap("sky", "scene", fuzz::nullDevice());
    } catch (const app::RuntimeError&) {
    }
    return 0;
}
