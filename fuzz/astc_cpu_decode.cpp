// An ASTC texture file decoded on the CPU, as the GL layer does on a context without ASTC: the
// header gives the block footprint and the size, the blocks follow. Apart from astc_single
// because the codec's setup per image makes it far slower.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/ResourceFormats.h"
#include "platform/mtl/gl/AstcDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    app::AstcInfo info;
    try {
        info = app::AstcInfo::read(file, "image.astc");
    } catch (const app::RuntimeError&) {
        return -1;
    }
    const auto decoded = mtl::gl::decodeAstcLdr(info.blockWidth, info.blockHeight, info.width, info.height,
                                                file.subspan(app::kAstcHeaderSize));
    // Either an error and no pixels, or the whole image.
    const std::size_t pixels = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
    if (decoded.error.empty() ? decoded.rgba.size() != pixels * 4 : !decoded.rgba.empty()) __builtin_trap();
    return 0;
}
