// One ASTC texture file, uploaded to a null device.
#include <cstddef>
#include <cstdint>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/AstcTexture.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "fuzz/support/FuzzInput.h"

// Writes the input as a scratch bundle's only file and loads it as a 2D ASTC texture on a null
// device. A RuntimeError counts as an orderly rejection.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& root = fuzz::Scratch::begin();
    // Returning -1 keeps unwritable inputs out of the corpus.
    if (!fuzz::Scratch::write("scene/image.astc", {reinterpret_cast<const char*>(data), size})) return -1;
    app::BundleResources::setRoot(root);
    try {
        app::AstcTexture::load2D("image", "scene", fuzz::nullDevice());
    } catch (const app::RuntimeError&) {
    }
    return 0;
}
