// A mip chain of ASTC files, one per level: the input holds level 0, then level 1, and so on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/AstcTexture.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto files = fuzz::splitFiles(data, size);
    if (files.empty()) return -1;
    const auto& root = fuzz::Scratch::begin();
    for (std::size_t level = 0; level < files.size(); ++level) {
        if (!fuzz::Scratch::write("scene/chain_" + std::to_string(level) + ".astc", files[level])) return -1;
    }
    app::BundleResources::setRoot(root);
    try {
        app::AstcTexture::loadMipmapped("chain", "scene", static_cast<std::int32_t>(files.size() - 1),
                                        fuzz::nullDevice());
    } catch (const app::RuntimeError&) {
    }
    return 0;
}
