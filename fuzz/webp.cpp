// A WebP texture file, loaded as the bundle loads it onto a null device.
#include <cstddef>
#include <cstdint>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/BundleLoaders.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& root = fuzz::Scratch::begin();
    if (!fuzz::Scratch::write("scene/image.webp", {reinterpret_cast<const char*>(data), size})) return -1;
    app::BundleResources::setRoot(root);
    try {
        app::loadTextureFromBundle("image.webp", "scene", fuzz::nullDevice());
    } catch (const app::RuntimeError&) {
    }
    return 0;
}
