#pragma once
// Helpers of the GPU layer tests: targets, read-back, a failure image dump, and the one headless
// GL device of the pixel tests (they skip with a message where EGL gives no OpenGL 4.5 context).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mtl/Mtl.h"

namespace mtltest {

inline std::shared_ptr<mtl::Device> headlessDevice() {
    static std::string why;
    static std::shared_ptr<mtl::Device> device = [] {
        auto d = mtl::createHeadlessDevice(&why);
        if (d) std::printf("GL device: %s\n", d->name().c_str());
        return d;
    }();
    return device;
}

struct Rgba {
    int r, g, b, a;
};

// An 8-bit colour render target that tests can read back.
inline std::shared_ptr<mtl::Texture> colourTarget(mtl::Device& device, std::size_t w, std::size_t h,
                                                  mtl::PixelFormat format = mtl::PixelFormat::BGRA8Unorm,
                                                  std::size_t samples = 1,
                                                  mtl::StorageMode mode = mtl::StorageMode::Private) {
    auto d = mtl::TextureDescriptor::texture2DDescriptor(format, w, h, false);
    d.usage = mtl::TextureUsageRenderTarget | mtl::TextureUsageShaderRead;
    d.storageMode = mode;
    if (samples > 1) {
        d.textureType = mtl::TextureType::Type2DMultisample;
        d.sampleCount = samples;
    }
    if (mode == mtl::StorageMode::Memoryless) d.usage = mtl::TextureUsageRenderTarget;
    std::string error;
    auto t = device.newTexture(d, &error);
    EXPECT_TRUE(t) << error;
    return t;
}

inline std::shared_ptr<mtl::Texture> depthTarget(mtl::Device& device, std::size_t w, std::size_t h,
                                                 std::size_t samples = 1,
                                                 mtl::StorageMode mode = mtl::StorageMode::Private) {
    auto d = mtl::TextureDescriptor::texture2DDescriptor(mtl::PixelFormat::Depth32Float, w, h, false);
    d.usage = mode == mtl::StorageMode::Memoryless ? mtl::TextureUsageRenderTarget
                                                   : (mtl::TextureUsageRenderTarget | mtl::TextureUsageShaderRead);
    d.storageMode = mode;
    if (samples > 1) {
        d.textureType = mtl::TextureType::Type2DMultisample;
        d.sampleCount = samples;
    }
    std::string error;
    auto t = device.newTexture(d, &error);
    EXPECT_TRUE(t) << error;
    return t;
}

// Reads an 8-bit target back as rows of 4 bytes per pixel, top row first, in its memory order.
inline std::vector<std::uint8_t> readPixels(const mtl::Texture& t) {
    std::vector<std::uint8_t> pixels(t.width() * t.height() * 4);
    std::string error;
    EXPECT_TRUE(t.getBytes(pixels.data(), t.width() * 4, mtl::Region::make2D(0, 0, t.width(), t.height()), 0, &error))
        << error;
    return pixels;
}

// The pixel at (x, y) of a BGRA8 read-back, as r, g, b, a.
inline Rgba bgraAt(const std::vector<std::uint8_t>& p, std::size_t width, std::size_t x, std::size_t y) {
    const std::size_t i = (y * width + x) * 4;
    return {p[i + 2], p[i + 1], p[i], p[i + 3]};
}

// Writes a BGRA8 read-back as a PPM next to the test binary, for a person to look at.
inline void dumpImage(const std::string& name, const std::vector<std::uint8_t>& p, std::size_t w, std::size_t h) {
    std::ofstream out(name + ".ppm", std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (std::size_t i = 0; i < w * h; ++i) {
        const char rgb[3] = {static_cast<char>(p[i * 4 + 2]), static_cast<char>(p[i * 4 + 1]),
                             static_cast<char>(p[i * 4])};
        out.write(rgb, 3);
    }
}

// Expects a pixel within tolerance of each channel; tolerance with its reason at the call.
#define EXPECT_PIXEL_NEAR(pixels, width, x, y, expected, tolerance)                                          \
    do {                                                                                                       \
        const ::mtltest::Rgba got_ = ::mtltest::bgraAt(pixels, width, x, y);                                  \
        const ::mtltest::Rgba want_ = expected;                                                                \
        EXPECT_TRUE(std::abs(got_.r - want_.r) <= (tolerance) && std::abs(got_.g - want_.g) <= (tolerance) && \
                    std::abs(got_.b - want_.b) <= (tolerance) && std::abs(got_.a - want_.a) <= (tolerance))    \
            << "pixel (" << (x) << ", " << (y) << ") is " << got_.r << "," << got_.g << "," << got_.b << ","   \
            << got_.a << " instead of " << want_.r << "," << want_.g << "," << want_.b << "," << want_.a;      \
    } while (0)

// A pass on 4-sample colour and depth that clears both, resolves the colour and drops the depth.
inline mtl::RenderPassDescriptor resolvingPass(const std::shared_ptr<mtl::Texture>& msaa,
                                               const std::shared_ptr<mtl::Texture>& resolved,
                                               const std::shared_ptr<mtl::Texture>& depth) {
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = msaa;
    pass.colorAttachments[0].resolveTexture = resolved;
    pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
    pass.colorAttachments[0].storeAction = mtl::StoreAction::MultisampleResolve;
    pass.colorAttachments[0].clearColor = {0, 0, 0, 1};
    pass.depthAttachment.texture = depth;
    pass.depthAttachment.loadAction = mtl::LoadAction::Clear;
    pass.depthAttachment.storeAction = mtl::StoreAction::DontCare;
    return pass;
}

inline mtl::RenderPassDescriptor clearingPass(const std::shared_ptr<mtl::Texture>& colour, mtl::ClearColor clear,
                                              const std::shared_ptr<mtl::Texture>& depth = nullptr) {
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = colour;
    pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
    pass.colorAttachments[0].storeAction = mtl::StoreAction::Store;
    pass.colorAttachments[0].clearColor = clear;
    if (depth) {
        pass.depthAttachment.texture = depth;
        pass.depthAttachment.loadAction = mtl::LoadAction::Clear;
        pass.depthAttachment.storeAction = mtl::StoreAction::Store;
        pass.depthAttachment.clearDepth = 1.0;
    }
    return pass;
}

}  // namespace mtltest
