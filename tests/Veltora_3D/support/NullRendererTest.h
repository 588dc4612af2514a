// Test base for renderer tests on the null device: a fixture bundle, a test scene whose lists and
// tree each test builds, and helpers to read the recorded stream of the last frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Blending.h"
#include "engine/DepthMode.h"
#include "engine/DrawMeshState.h"
#include "engine/UniformValue.h"
#include "engine/commands/BlurredPassCommand.h"
#include "engine/commands/ClearColorCommand.h"
#include "engine/commands/ClearCommand.h"
#include "engine/commands/DrawBlurredCommand.h"
#include "engine/commands/DrawMeshCommand.h"
#include "engine/commands/GroupCommand.h"
#include "engine/commands/MainPassCommand.h"
#include "engine/commands/VignetteCommand.h"
#include "support/RendererHarness.h"

namespace fixtures {

class NullRendererTest : public ::testing::Test {
public:
    NullRendererTest();

    // Adds a shader to the scene; `withFunctions` false leaves it out of the library.
    std::shared_ptr<engine::Shader> addShader(const std::string& name, bool withFunctions = true);
    // Adds a mesh with `indexCount` indices over four 12-byte vertices.
    std::shared_ptr<engine::Mesh> addMesh(const std::string& name, std::size_t indexCount = 6);
    // Adds a 2D ASTC texture (4x4 blocks, 8x8 texels) or a cube map of six such faces.
    std::shared_ptr<engine::Texture> addAstcTexture(const std::string& name,
                                                    engine::TextureType type = engine::TextureType::TEX_2D);

    std::shared_ptr<engine::DrawMeshState> makeState(const std::shared_ptr<engine::Shader>& shader,
                                                     engine::CullFace culling = engine::CullFace::BACK);
    static std::shared_ptr<engine::UniformValue> floats(std::vector<float> values);
    static std::shared_ptr<engine::UniformValue> ints(std::vector<std::int32_t> values);
    static std::shared_ptr<engine::UniformValue> texture(const std::shared_ptr<engine::Texture>& t);
    std::shared_ptr<engine::DrawMeshCommand> draw(const std::shared_ptr<engine::DrawMeshState>& state,
                                                  const std::shared_ptr<engine::Mesh>& mesh,
                                                  engine::UniformList uniforms = {});
    // A main pass holding the given commands, as the scene's only top-level command.
    std::shared_ptr<engine::MainPassCommand> setMainPass(engine::CommandList children);

    // Builds the renderer once the scene is filled.
    app::VeltoraRenderer& renderer();
    void frame();
    const mtl::CommandBuffer& last() const;
    std::vector<mtl::RecordedCall> callsOfPass(std::size_t pass) const;
    std::size_t count(std::size_t pass, mtl::CallKind kind) const;

    TempBundle bundle;
    NullGpu gpu;
    std::vector<std::string> libraryNames = rendererShaderNames();
    mtk::HeadlessMTKView view{mtk::DrawableSize{64, 48}};
    std::shared_ptr<TestScene> scene = std::make_shared<TestScene>();
    std::unique_ptr<app::VeltoraRenderer> renderer_;
};

}  // namespace fixtures
