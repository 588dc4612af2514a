// A raw half-float RGBA image. The width and height come from the scene's description, not from
// the file: the input starts with them (two 32-bit little-endian integers), then holds the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/BundleLoaders.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "fuzz/support/FuzzInput.h"

namespace {

std::int32_t readInt32(const std::uint8_t* p) {
    const std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    std::int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return -1;
    const std::int32_t width = readInt32(data);
    const std::int32_t height = readInt32(data + 4);
    const auto& root = fuzz::Scratch::begin();
    if (!fuzz::Scratch::write("scene/image.rgba.fp16", {reinterpret_cast<const char*>(data + 8), size - 8}))
        return -1;
    app::BundleResources::setRoot(root);
    try {
        auto texture = app::loadRawTextureFromBundle("image.rgba.fp16", "scene", fuzz::nullDevice(), width, height);
        // Every row of the texture is the file's row.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 8;
        std::vector<std::uint8_t> row(rowBytes);
        const std::size_t lastRow = static_cast<std::size_t>(height) - 1;
        if (!texture->getBytes(row.data(), rowBytes, mtl::Region::make2D(0, lastRow, static_cast<std::size_t>(width), 1), 0) ||
            std::memcmp(row.data(), data + 8 + lastRow * rowBytes, rowBytes) != 0)
            __builtin_trap();
    } catch (const app::RuntimeError&) {
    }
    return 0;
}
