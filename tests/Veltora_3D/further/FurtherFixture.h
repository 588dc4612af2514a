// Fixtures of the further scenes' renderer tests: a fixture bundle written from a scene's own
// resource lists (every file the scene names, small and valid), a shader library holding every
// function the renderer and the scene look up, and readers of the recorded stream.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "platform/mtl/Mtl.h"
#include "support/RendererHarness.h"

namespace further {

// Writes every mesh, texture and shader function the scene names into the bundle, under the
// resource folder `root`, in the formats the loaders read. Meshes get 4 vertices of 20 bytes and
// 6 indices; images are the smallest of their kind (ASTC mip chains 2^mips texels wide, one high).
void writeSceneBundle(const fixtures::TempBundle& bundle, const engine::Scene& scene, const std::string& root);

// A lossless WebP image of one colour.
std::vector<std::uint8_t> webpFile(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The calls of one kind in a recorded pass.
std::vector<mtl::RecordedCall> callsOf(const mtl::CommandBuffer& buffer, const mtl::RecordedPass& pass,
                                       mtl::CallKind kind);

// A 32-bit integer or float read from recorded inline bytes.
std::int32_t intAt(const mtl::CommandBuffer& buffer, const mtl::RecordedCall& call, std::size_t element);
float floatAt(const mtl::CommandBuffer& buffer, const mtl::RecordedCall& call, std::size_t element);

// A null device, a headless view and a fixture bundle for one scene.
class FurtherRendererTest : public ::testing::Test {
public:
    FurtherRendererTest();

    // Fills the bundle from the scene's lists and builds renderer R around it.
    template <typename R>
    std::unique_ptr<R> build(const std::shared_ptr<engine::Scene>& scene, const std::string& root) {
        writeSceneBundle(bundle, *scene, root);
        return fixtures::makeRenderer<R>(view, scene, root);
    }

    const mtl::CommandBuffer& lastFrame(const app::SceneRenderer& renderer) const {
        return *renderer.commandQueue->lastCommittedCommandBuffer();
    }

    fixtures::TempBundle bundle;
    fixtures::NullGpu gpu;
    mtk::HeadlessMTKView view{mtk::DrawableSize{64, 48}};
};

}  // namespace further
