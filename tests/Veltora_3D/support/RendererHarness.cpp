/*
 * Supplies the pieces of a renderer test setup. These are the renderer's own shader names, a stub
 * library holding an empty vertex and fragment function for each name, and the vignette model
 * written into a TempBundle. There is also NullGpu, which installs the null device as the system
 * default while it lives, and the settings that configureView applies.
 */
#include "support/RendererHarness.h"

#include <fstream>

namespace fixtures {

std::vector<std::string> rendererShaderNames() {
    return {"Vignette", "FullscreenQuad", "GaussianBlur", "GaussianBlur4", "GaussianBlur3", "GaussianBlur2"};
}

void writeShaderLibrary(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    std::filesystem::create_directories(dir);
    for (const auto& name : names) {
        std::ofstream out(dir / (name + ".glsl"));
        // A name such as Vignette gives Vignette.glsl, which holds vertexShaderVignette and
        // fragmentShaderVignette.
        out << "void vertexShader" << name << "() {}\nvoid fragmentShader" << name << "() {}\n";
    }
}

void writeVignetteModel(const TempBundle& bundle) {
    // Four vertices of (half x, half y, pad, byte ao, pad): stride 8.
    std::vector<std::uint8_t> v;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& c : corners) {
        std::uint16_t x = toHalf(c[0]), y = toHalf(c[1]);
        v.insert(v.end(), {std::uint8_t(x), std::uint8_t(x >> 8), std::uint8_t(y), std::uint8_t(y >> 8), 0, 0, 255, 0});
    }
    // Indices 0,1,2 and 2,1,3 make two triangles that share the edge from vertex 1 to vertex 2.
    bundle.writeModel("models", "vignette-round-vntao", v, {0, 1, 2, 2, 1, 3});
}

NullGpu::NullGpu() : device(mtl::createNullDevice()) {
    auto d = device;
    // The lambda captures a copy of the device pointer rather than this.
    mtl::setSystemDefaultDeviceFactory([d] { return d; });
}

// An empty factory removes the override when the NullGpu is destroyed.
NullGpu::~NullGpu() { mtl::setSystemDefaultDeviceFactory({}); }

void configureView(mtk::MTKView& view) {
    view.setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
    view.setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
    view.setSampleCount(4);
}

}  // namespace fixtures
